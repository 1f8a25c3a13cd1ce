// Page view, table view, notice bar, counters, badge, round clipper and
// the hall background, on a running scene base.
#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/SmallWidgets.h"
#include "app/hall/base/ui/TableViewEx.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/ZxrPageView.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Vec2;

class WidgetsTest : public testing::UiFrameworkTest {
 protected:
  // A plain solid panel, so that pixel checks can compare one exact colour.
  static std::shared_ptr<engine::Layout> panel(engine::UiContext& ui, engine::Size size, engine::Color3B colour) {
    auto p = engine::Layout::create(ui);
    p->setContentSize(size);
    p->setBackGroundColorType(engine::BackGroundColorType::Solid);
    p->setBackGroundColor(colour);
    return p;
  }
};

// --- page view -------------------------------------------------------------------

class PageViewTest : public WidgetsTest {
 protected:
  std::shared_ptr<ZxrPageView> view(int pages, ZxrPageView::Params p = {}) {
    // The default rectangle spans x 100 to 700 and y 100 to 500; its centre x of 400 and lower
    // edge of 100 are the base of the dot positions expected below. A test that sets only images
    // still gets it.
    if (!p.viewRect) p.viewRect = engine::Rect{{100, 100}, {600, 400}};
    auto v = ZxrPageView::create(driver.ui, fw.winSize(), p);
    for (int i = 0; i < pages; ++i) v->getSuper().addItem(panel(driver.ui, {600, 400}, {40, 60, 200}));
    // Reload follows the additions, because the dots are made for the pages present at that
    // moment.
    v->getSuper().reload();
    return v;
  }
};

// The row of dots is centred on x 400 at the rectangle's lower edge. With the default spacing of
// 50, one dot sits at 400 and three sit at 350, 400 and 450.
TEST_F(PageViewTest, DotsAreCentredOnTheRectangle) {
  auto one = view(1);
  ASSERT_EQ(one->dots().size(), 1u);
  EXPECT_EQ(one->dots()[0]->getPosition(), (Vec2{400, 100}));
  auto three = view(3);
  ASSERT_EQ(three->dots().size(), 3u);
  EXPECT_EQ(three->dots()[0]->getPosition().x, 350);
  EXPECT_EQ(three->dots()[1]->getPosition().x, 400);
  EXPECT_EQ(three->dots()[2]->getPosition().x, 450);
  EXPECT_EQ(three->marker()->getPosition(), (Vec2{350, 100})) << "on the current page's dot";
  three->setSpace(80);
  three->setPageIndexPosY(20);
  // The new spacing and height are checked after a reload. The first of three dots is one space
  // left of the centre, 400 - 80 = 320, and the height is added to the lower edge, 100 + 20 = 120.
  three->getSuper().reload();
  EXPECT_EQ(three->dots()[0]->getPosition(), (Vec2{320, 120}));
}

TEST_F(PageViewTest, CirclesUnlessBothImagesAreGiven) {
  // Only one image is given, which must not produce a mix: both the dots and the marker fall back
  // to drawn circles.
  auto half = view(2, {.normal = "res/ui/dt_bg3.jpg"});
  auto* dot = dynamic_cast<engine::DrawNode*>(half->dots()[0]);
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->shapes()[0].radius, ZxrPageView::kDotRadius);
  EXPECT_EQ(dot->shapes()[0].color, (engine::Color4B{11, 77, 108, 255}));
  auto* marker = dynamic_cast<engine::DrawNode*>(half->marker());
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->shapes()[0].color, (engine::Color4B{5, 173, 167, 255}));
  auto both = view(2, {.normal = "res/ui/dt_bg3.jpg", .selected = "res/ui/dt_bg3.jpg"});
  EXPECT_TRUE(dynamic_cast<engine::Sprite*>(both->dots()[0]));
  EXPECT_TRUE(dynamic_cast<engine::Sprite*>(both->marker()));
}

TEST_F(PageViewTest, MarkerSlidesOnPageChangeAndTheOwnerHearsEveryEvent) {
  auto v = view(3);
  scene->addChild(v);
  std::vector<std::string> heard;
  v->onTouch([&](engine::PagedItemView&, const engine::PagedItemEvent& e) { heard.push_back(e.name); });
  // The jump is made without page animation, yet the marker still slides, from 350 to 450. The
  // event is expected at once, before time advances.
  v->getSuper().gotoPage(3, false);
  ASSERT_EQ(heard, (std::vector<std::string>{"pageChange"}));
  driver.advance(0.1);
  EXPECT_NEAR(v->marker()->getPosition().x, 400, 3) << "half way at 0.1 s";
  // Brings the total to 0.21 s, just past the end of the 0.2 s slide, so the final position can be
  // compared exactly.
  driver.advance(0.11);
  EXPECT_EQ(v->marker()->getPosition().x, 450);
  v->getSuper().reload();
  EXPECT_EQ(heard.back(), "reload");
  v->setPageIndexVisible(false);
  EXPECT_FALSE(v->marker()->isVisible());
}

TEST_F(PageViewTest, RendersPagesWithDots) {
  auto v = view(3);
  scene->addChild(v);
  ASSERT_FALSE(driver.renderPNG("page_view_dots").empty());
  // The middle dot is read because the marker covers the first one while page 1 is current.
  EXPECT_EQ(driver.readPixel({400, 100}), (engine::Color4B{11, 77, 108, 255})) << "the middle dot";
  EXPECT_EQ(driver.readPixel({350, 100}), (engine::Color4B{5, 173, 167, 255})) << "the marker on page 1";
  EXPECT_EQ(driver.readPixel({400, 300}), (engine::Color4B{40, 60, 200, 255})) << "the page";
}

// --- table view ------------------------------------------------------------------

struct CountingCell : TabCellBase {
  // Shared by all cells, so it counts initialisations across a whole table; the fixture resets it
  // before each test.
  static inline int inits = 0;
  std::vector<int> refreshed;
  void init(TableViewEx& t) override {
    // The base call comes first and must stay: it gives the cell its table, which tableView()
    // later returns.
    TabCellBase::init(t);
    ++inits;
  }
  void refresh(int index, const engine::Value& item) override {
    refreshed.push_back(index);
    lastItem = item;
  }
  engine::Value lastItem;
};

class TableTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The counter is static and would otherwise carry over from the test before.
    CountingCell::inits = 0;
  }
  static engine::Value items(int n) {
    engine::Value list = engine::Value::list();
    for (int i = 1; i <= n; ++i) list.asList().push_back(engine::Value::record({{"n", i}}));
    return list;
  }
  // A view 100 high with rows of 50 shows two full rows, so longer lists have to scroll and
  // recycle cells.
  std::shared_ptr<TableViewEx> table(engine::Value data, engine::Size view = {200, 100}) {
    return ToolKit::createTableView(driver.ui, view, {200, 50}, std::move(data), [this](int index) {
      auto cell = std::make_shared<CountingCell>();
      // Odd rows are red and even rows green, so a rendered pixel tells which row it belongs to.
      // The face is 48 high in a row of 50.
      auto face = panel(driver.ui, {200, 48}, index % 2 ? engine::Color3B{200, 60, 40} : engine::Color3B{40, 160, 60});
      cell->addChild(face);
      // Records each call of the maker, as opposed to refreshes, which the cell records itself.
      made.push_back(index);
      return cell;
    });
  }
  std::vector<int> made;
};

TEST_F(TableTest, CreateTableViewDefaultsAndLoads) {
  auto t = table(items(5));
  EXPECT_EQ(t->getDirection(), engine::ScrollDirection::Vertical);
  EXPECT_EQ(t->getVerticalFillOrder(), engine::VerticalFillOrder::TopDown);
  EXPECT_EQ(t->numberOfCells(), 5u);
  EXPECT_GE(t->visibleCellCount(), 2u);
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made[0], 1) << "1-based handler index";
  // Two index bases meet here: cellAtIndex counts from 0, while the maker and refresh count from
  // 1. Cell 0 therefore holds the item whose n is 1.
  auto* first = dynamic_cast<CountingCell*>(t->cellAtIndex(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tableView(), t.get());
  EXPECT_EQ(first->lastItem.getInt("n"), 1);
}

TEST_F(TableTest, NoItemsOrNoListShowNoCells) {
  EXPECT_EQ(table(engine::Value::list())->visibleCellCount(), 0u);
  // A table created directly, with no item list given, must accept a reload and stay empty.
  auto never = TableViewEx::create(driver.ui, {200, 100});
  never->reloadData();
  EXPECT_EQ(never->numberOfCells(), 0u);
  EXPECT_EQ(never->visibleCellCount(), 0u);
}

// An item may bring its own cell size as a list of two numbers. A missing size, or one of the
// wrong kind such as the text "big", falls back to the table's 200 by 50.
TEST_F(TableTest, ItemsWithTheirOwnSizeAndTheDefault) {
  engine::Value list = engine::Value::list();
  list.asList().push_back(engine::Value::record({{"size", engine::Value::list({120, 80})}}));
  list.asList().push_back(engine::Value::record({{"n", 2}}));
  list.asList().push_back(engine::Value::record({{"size", "big"}}));
  auto t = table(list);
  auto* source = t->getDataSource();
  EXPECT_EQ(source->tableCellSizeForIndex(*t, 0), (engine::Size{120, 80}));
  EXPECT_EQ(source->tableCellSizeForIndex(*t, 1), (engine::Size{200, 50}));
  EXPECT_EQ(source->tableCellSizeForIndex(*t, 2), (engine::Size{200, 50}));
}

TEST_F(TableTest, CellScrolledOutAndBackIsRefreshedWithoutASecondInit) {
  auto t = table(items(20));
  scene->addChild(t);
  const int initsAtStart = CountingCell::inits;
  // Puts row 15 at the top, which takes row 1 out of the 100-high view and frees its cell for
  // reuse.
  t->setItemTop(15);
  EXPECT_EQ(t->cellAtIndex(0), nullptr) << "the first cell scrolled out";
  t->setItemTop(1);
  auto* back = dynamic_cast<CountingCell*>(t->cellAtIndex(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->refreshed.back(), 1);
  // Some cells may still be created while scrolling, so a margin of three is allowed; initialising
  // a cell for each of the rows passed would go well beyond it.
  EXPECT_LE(CountingCell::inits, initsAtStart + 3) << "reused cells are not initialised again";
  int before = int(back->refreshed.size());
  t->refreshData();
  // Exactly one more refresh: refreshData updates a visible cell in place, once.
  EXPECT_EQ(int(back->refreshed.size()), before + 1);
}

// Twenty rows of 50 make 1000 of content in a view of 100, so the vertical offset runs from 100 -
// 1000 = -900 at the top of the list to 0 at its end.
TEST_F(TableTest, ItemMiddleAndTopClampToTheContent) {
  auto t = table(items(20));
  t->setItemMiddle(10);
  // Row 10 for the caller is index 9 for the table.
  EXPECT_EQ(t->getContentOffset(), t->offsetCentering(9));
  t->setItemTop(1);
  EXPECT_EQ(t->getContentOffset().y, t->minContainerPosition().y) << "top of the list";
  // Row 20's upper edge is 50 above the content's bottom, so bringing it to the view's top would
  // take an offset of 50, which is clamped to 0.
  t->setItemTop(20);
  EXPECT_EQ(t->getContentOffset().y, 0) << "clamped at the end";
  t->setItemMiddle(99);
  EXPECT_EQ(t->getContentOffset().y, 0) << "out of range changes nothing";
}

TEST_F(TableTest, RendersItsCells) {
  // A view of 200 shows four of the six rows. Placed at y 100, row 1 covers 250 to 300 and row 2
  // covers 200 to 250, so the pixels at 275 and 225 fall mid-row.
  auto t = table(items(6), {200, 200});
  t->setPosition(100, 100);
  scene->addChild(t);
  ASSERT_FALSE(driver.renderPNG("table_view").empty());
  EXPECT_EQ(driver.readPixel({200, 275}), (engine::Color4B{200, 60, 40, 255})) << "cell 1 at the top";
  EXPECT_EQ(driver.readPixel({200, 225}), (engine::Color4B{40, 160, 60, 255})) << "cell 2 below it";
}

// --- notice bar ------------------------------------------------------------------

class RollNoticeTest : public WidgetsTest {
 protected:
  const std::string text = "系统公告：欢迎来到大厅，祝您游戏愉快！";
  // Measures the text on a throwaway bar, so the tests below state their limits relative to the
  // real width and don't depend on font metrics.
  float width() { return RollNotice::create(fw, text)->text()->getContentSize().width; }
};

// The boundary case: text exactly as wide as the space counts as fitting. It stays at 1280 / 2 =
// 640 and runs no action, even after 3 s.
TEST_F(RollNoticeTest, ExactWidthStaysCentred) {
  auto bar = RollNotice::create(fw, text, width());
  scene->addChild(bar);
  EXPECT_EQ(bar->getNoticeSize(), (engine::Size{1280, 60})) << "one slot of the match-start area";
  driver.advance(3);
  EXPECT_EQ(bar->text()->getPosition().x, 640);
  EXPECT_EQ(bar->text()->getNumberOfRunningActions(), 0u);
}

TEST_F(RollNoticeTest, WiderTextScrollsBackAndForth) {
  // The text is 200 too wide, so it travels 100 either side of the centre: from 740, where its
  // start shows, to 540, where its end shows.
  auto bar = RollNotice::create(fw, text, width() - 200);
  scene->addChild(bar);
  auto x = [&] { return bar->text()->getPosition().x; };
  EXPECT_FLOAT_EQ(x(), 740);
  // One cycle, as the checks below step through it: 1 s of rest, 2 s to the left, 1 s of rest, 2 s
  // back.
  driver.advance(1);
  EXPECT_NEAR(x(), 740, 0.5);
  // Changed in mid-cycle. The scroll keeps the distance worked out at creation, so the end
  // positions stay 540 and 740 although the text is now larger.
  bar->setFontSize(40);
  driver.advance(2);
  EXPECT_NEAR(x(), 540, 0.5) << "a later font size keeps the scroll";
  driver.advance(1);
  EXPECT_NEAR(x(), 540, 0.5);
  driver.advance(2);
  EXPECT_NEAR(x(), 740, 0.5);
  EXPECT_EQ(bar->text()->getFontSize(), 40);
}

TEST_F(RollNoticeTest, TapsReachTheButtonBelowAndTheBarDraws) {
  auto button = engine::Button::create(driver.ui);
  button->setScale9Enabled(true);
  button->setContentSize({1280, 56});
  button->setPosition(640, 28);
  int taps = 0;
  button->addClickEventListener([&](engine::Widget&) { ++taps; });
  scene->addChild(button);
  auto bar = RollNotice::create(fw, text);
  bar->setBgColor({20, 90, 160});
  bar->setFontColor({255, 220, 0});
  scene->addChild(bar);
  // The bar was added last and lies over the button, so the click arrives only if the bar lets
  // touches through.
  driver.tapAt({100, 28});
  EXPECT_EQ(taps, 1);
  ASSERT_FALSE(driver.renderPNG("roll_notice").empty());
  // Read near the lower left corner, away from the text, so that the background colour is what
  // gets compared.
  engine::Color4B bg = driver.readPixel({20, 5});
  EXPECT_GT(bg.b, bg.r) << "the bar's colour";
}

// --- counters and badge --------------------------------------------------------------

class BarsTest : public WidgetsTest {
 protected:
  engine::testing::TempDir dir;
  // Needs dir to be constructed already, as config needs files and open, so the order of these
  // members matters.
  engine::FileUtils files{dir.path(), dir / "w/"};
  FuncOpenList open = std::set<int>{};
  ConfigUtil config{files, open, 102};
  Player player;
  MsgEvent bus;

  void SetUp() override {
    WidgetsTest::SetUp();
    files.setSearchPaths({dir.path()});
    // The first table leads from 102, the number config was built with, to the table that holds
    // the switches. Tests then rewrite only that second table.
    write("VjoAppShowNodeCfg", R"({"102": {"fileName": "VjoNodeTest"}})");
    switchMode(1);
  }
  void write(const std::string& table, const std::string& json) {
    engine::FileUtils::createDirectories(dir / "app/hall/config/design");
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / ("app/hall/config/design/" + table + ".json"), json));
  }
  void switchMode(int mode) {
    // Entry 67 is the switch the gold bar follows and varies with the test; entry 69 stays 0.
    write("VjoNodeTest", R"({"67": {"switchMode": )" + std::to_string(mode) + R"(}, "69": {"switchMode": 0}})");
    // Drops the table config has already loaded, so the next read takes the rewritten file.
    config.removeDesign("VjoNodeTest");
  }
};

// Trailing zeros go, and the point with them when nothing is left behind it: 12340 gives "123.4"
// and 12300 gives "123". Amounts below one keep a leading zero, and the sign stays in front.
TEST(GoldText, HundredthsAsPlainDecimals) {
  struct Case {
    std::int64_t hundredths;
    const char* text;
  } cases[] = {{12345, "123.45"}, {12300, "123"}, {12340, "123.4"}, {5, "0.05"}, {0, "0"}, {-250, "-2.5"}};
  for (auto c : cases) EXPECT_EQ(goldText(c.hundredths), c.text) << c.hundredths;
}

TEST_F(BarsTest, GoldBarFollowsItsSwitchAndThePlayer) {
  player.setGoldCoinHundredths(12345);
  auto hidden = std::make_shared<GoldBar>(fw, bus, player, config);
  EXPECT_FALSE(hidden->isVisible()) << "switch 1 hides";
  ASSERT_TRUE(hidden->text());
  EXPECT_EQ(hidden->text()->getString(), "123.45");
  // A new bar is built after the change, because the test looks at the visibility a bar takes from
  // its switch at construction.
  switchMode(2);
  auto bar = std::make_shared<GoldBar>(fw, bus, player, config);
  EXPECT_TRUE(bar->isVisible()) << "switch 2 (grey) shows";
  scene->addChild(bar);
  player.setGoldCoinHundredths(12300);
  // Setting the player's gold does not reach the bar by itself; this message makes it read the
  // player again.
  bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(bar->text()->getString(), "123");
  bar->setPosition(500, 500);
  ASSERT_FALSE(driver.renderPNG("gold_bar").empty());
  engine::Color4B coin = driver.readPixel({530, 514});  // below the coin's square hole
  // Loose bounds instead of an exact colour, since the coin is a shaded picture.
  EXPECT_GT(coin.r, 150) << "the gold coin";
  EXPECT_GT(coin.g, coin.b + 60);

  // The local shared_ptr still holds the bar, so its silence afterwards comes from the clean-up
  // and not from its destruction.
  bar->removeFromParent(true);
  player.setGoldCoinHundredths(1);
  bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(bar->text()->getString(), "123") << "silent after its clean-up";
}

// The player is fresh, so the count is zero, and a zero must be shown as "0" and not hide the bar.
TEST_F(BarsTest, DiamondBarShowsZero) {
  auto bar = std::make_shared<DiamondBar>(fw, bus, player, config);
  ASSERT_TRUE(bar->text());
  EXPECT_EQ(bar->text()->getString(), "0");
  EXPECT_TRUE(bar->isVisible());
}

// A badge starts at 1. A count of 0 or more replaces its number, -1 takes one off, other negative
// counts are ignored, and a missing count clears it. At 0 it hides.
TEST_F(BarsTest, RedDotCountsByItsType) {
  auto dot = RedDot::create(driver.ui, bus, engine::Value("mail"));
  EXPECT_EQ(dot->label()->getString(), "1");
  // 1 - 1 = 0, which hides the badge but leaves it listening: the next message brings it back with
  // 3.
  bus.sendMsg(MSG_RED_DOT, "mail", -1);
  EXPECT_FALSE(dot->isVisible());
  EXPECT_EQ(dot->redDotCount(), 0);
  bus.sendMsg(MSG_RED_DOT, "mail", 3);
  EXPECT_TRUE(dot->isVisible());
  EXPECT_EQ(dot->label()->getString(), "3");
  bus.sendMsg(MSG_RED_DOT, "rebate", 0);
  EXPECT_TRUE(dot->isVisible()) << "another type changes nothing";
  bus.sendMsg(MSG_RED_DOT, "mail", -5);
  EXPECT_EQ(dot->redDotCount(), 3) << "other negative counts are ignored";
  bus.sendMsg(MSG_RED_DOT, "mail", -1);
  EXPECT_EQ(dot->label()->getString(), "2");
  bus.sendMsg(MSG_RED_DOT, "mail");
  EXPECT_FALSE(dot->isVisible()) << "absent count hides";
  auto untyped = RedDot::create(driver.ui, bus);
  // A badge without a type ignores typed messages and keeps its 1; it answers to the empty type
  // alone.
  bus.sendMsg(MSG_RED_DOT, "mail", 7);
  EXPECT_EQ(untyped->redDotCount(), 1);
  bus.sendMsg(MSG_RED_DOT, engine::Value(), 7);
  EXPECT_EQ(untyped->redDotCount(), 7);

  // The badge was cleared above, so it needs a count again to be visible in the picture.
  bus.sendMsg(MSG_RED_DOT, "mail", 3);
  dot->setPosition(300, 300);
  scene->addChild(dot);
  ASSERT_FALSE(driver.renderPNG("red_dot").empty());
  // Read 18 left of the centre to hit the red disc beside the digit.
  EXPECT_EQ(driver.readPixel({300 - 18, 300}), (engine::Color4B{255, 75, 75, 255}));
  dot->removeFromParent(true);
  // The one listener left is the untyped badge. Both objects are still alive here, so it is the
  // clean-up that unsubscribes.
  EXPECT_EQ(bus.listenerCount(MSG_RED_DOT), 1u) << "the badge left the bus with its clean-up";
}

TEST_F(WidgetsTest, RoundHeadHasTransparentCorners) {
  engine::testing::TempDir images;
  const std::string disc = images / "disc.png", face = images / "face.png";
  ASSERT_TRUE(engine::testing::writeDiscImage(disc, 100));
  ASSERT_TRUE(engine::testing::writeSolidImage(face, 100, 100, {250, 250, 250, 255}));
  // Without a head the clipper is still complete, with its stencil set and no child to show.
  auto empty = ClipperRound::clipperHead(driver.ui, disc);
  EXPECT_TRUE(empty->getStencil());
  EXPECT_EQ(empty->getChildrenCount(), 0u);
  EXPECT_FLOAT_EQ(empty->getAlphaThreshold(), 0.1f);
  EXPECT_FALSE(empty->isInverted());

  auto head = ClipperRound::clipperHead(driver.ui, disc, engine::Sprite::create(driver.ui, face));
  head->setPosition(640, 360);
  scene->addChild(head);
  ASSERT_FALSE(driver.renderPNG("round_head", {1280, 720}, {0, 0, 255, 255}).empty());
  EXPECT_EQ(driver.readPixel({640, 360}), (engine::Color4B{250, 250, 250, 255}));
  // The 100-wide head is centred on (640, 360), so this point is 47 off on both axes. That is
  // about 66 from the centre, outside the disc's radius of 50 but inside the square face, and the
  // blue clear colour must show.
  EXPECT_EQ(driver.readPixel({593, 313}), (engine::Color4B{0, 0, 255, 255})) << "a corner shows through";
  EXPECT_EQ(driver.readPixel({687, 407}), (engine::Color4B{0, 0, 255, 255}));
}

// --- hall background ---------------------------------------------------------------

TEST_F(WidgetsTest, BackgroundIsMadeOnceAndFillsATallWindow) {
  // Set before the layer is made, so the background is fitted to this window's visible size.
  driver.director.setFrameSize({1560, 720});
  auto layer = AutoSwitchBgLayer::create(fw);
  ASSERT_TRUE(layer->lobbyBg());
  auto* first = layer->lobbyBg();
  // Asking again, even for another number, keeps the same node: no second child appears and the
  // index stays 1.
  layer->setLobbyBg(1);
  layer->setLobbyBg(2);
  EXPECT_EQ(layer->lobbyBg(), first);
  EXPECT_EQ(layer->getChildrenCount(), 1u);
  EXPECT_EQ(layer->currentBgIndex(), 1);
  EXPECT_EQ(first->getLocalZOrder(), -10);
  const engine::Size visible = driver.director.getVisibleSize();
  // Size times scale must equal the visible area on both axes, so the picture is stretched to fit
  // and not cropped.
  EXPECT_FLOAT_EQ(first->getContentSize().width * first->getScaleX(), visible.width);
  EXPECT_FLOAT_EQ(first->getContentSize().height * first->getScaleY(), visible.height);
  scene->addChild(layer);
  ASSERT_FALSE(driver.renderPNG("hall_background_19_5x9", {1560, 720}, {0, 0, 255, 255}).empty());
  // Points just inside the four corners, where a background that is too small would show first.
  for (Vec2 p : {Vec2{1, 1}, Vec2{1278, 1}, Vec2{1, visible.height - 2}, Vec2{1278, visible.height - 2}}) {
    engine::Color4B c = driver.readPixel(p);
    // The clear colour is pure blue, so a pixel with much blue and little red means that the
    // background does not reach that corner.
    EXPECT_FALSE(c.b > 200 && c.r < 50) << "the clear colour shows at " << p.x << "," << p.y;
  }
  layer->removeFromParent(true);
  // Clean-up has to release both scheduled callbacks, or they could still run for a layer that has
  // left the scene.
  EXPECT_FALSE(layer->_sch_changeLB);
  EXPECT_FALSE(layer->_sch_setupBg);
}

// Guards the names by which nodes are looked up in the layouts. The vertical and horizontal page
// frames must offer the same three, so that one class can use either.
TEST_F(WidgetsTest, LayoutsHoldTheirNamedNodes) {
  struct Case {
    const char* layout;
    std::vector<const char*> names;
  } cases[] = {
      {"csb/common/layer_rollNotice", {"layer_bg", "txt_notice"}},
      {"csb/bag/gold_bar", {"gold_txt"}},
      {"csb/bag/diamond_bar", {"diamond_txt"}},
      {"csb/vertical/base_bg_layer", {"layout_content", "btn", "layout_bg"}},
      {"csb/horizontal/base_bg_layer", {"layout_content", "btn", "layout_bg"}},
      {"csb/lobby_function/layer_base_function", {"layout_main", "btn_back", "txt_layer_name", "img_topbar", "bg"}},
  };
  for (const auto& c : cases) {
    auto root = fw.adapter().createNode(c.layout);
    ASSERT_TRUE(root) << c.layout;
    // The adaptation runs before the lookup, so the check also shows that the named nodes are
    // still in the tree after it.
    fw.adapter().adapter(root.get());
    for (const char* name : c.names) EXPECT_TRUE(root->findDescendant(name)) << c.layout << " " << name;
  }
}

}  // namespace
}  // namespace hall
