/*
 * Checks the rank window through the nodes, texts and positions it produces, with the test
 * standing in for the hall screen and the rank controller. The fixture keeps the two stored
 * answers itself, and the window reads them back through callbacks, so an answer has to be stored
 * before it is handed over. A test that needs the window calls make() first and then deliver().
 * The tests of the own row follow with showScrollView() or selectTab(), because the current type
 * decides which answer that row shows. Delayed work, such as the request or a table reload, is
 * brought about by advancing the driver.
 */
#include "app/newHall/childLayer/RankLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {
namespace {

using engine::Value;

// The amount is in hundredths, so 12345 reads "123.45" in a row. The level 3 set here is what the
// paged cell test expects in its level label.
Value entry(std::string nick, std::int64_t val) {
  return Value::record({{"m_strNick", std::move(nick)}, {"m_nVal", val}, {"m_nVipLevel", 3}, {"m_nAvatarId", 1},
                        {"m_nFrameId", 0}});
}

// Names count from 1 and amounts fall by 1000 per place: 100000, 99000, 98000. Keep count at 100
// or less for positive amounts. A myRank of 0 means not ranked, and the default own amount of 150
// reads "1.5".
Value answer(int type, std::size_t count, std::int64_t myRank, std::int64_t myAmount = 150) {
  Value::List users;
  for (std::size_t i = 0; i < count; ++i) users.push_back(entry("玩家" + std::to_string(i + 1), 1000 * (100 - i)));
  return Value::record({{"m_userList", Value(std::move(users))},
                        {"m_myRank", myRank},
                        {"m_myRankResNum", myAmount},
                        {"m_cType", Value::record({{"m_nParam1", 0}, {"m_nRankType", type}, {"m_nParam2", 1}})}});
}

// Records the name of each effect so that a test can compare the count before and after a touch.
struct Sounds final : UiSound {
  std::vector<std::string> effects;
  void playSound(std::string_view file) override { effects.emplace_back(file); }
  void playBGMusic(std::string_view, bool) override {}
  void stopBGMusic() override {}
  void setMusicVolume(float) override {}
  bool getMusicStatus() const override { return true; }
};

// Keeps the rank type argument and answers nothing, so a wait stays open until the test itself
// posts an answer on the bus.
struct Asks final : RankController {
  std::vector<Value> asked;
  void reqTdRankList(const Value& rankType, std::int64_t) override { asked.push_back(rankType); }
};

class RankLayerTest : public testing::UiFrameworkTest {
 protected:
  // The own nickname differs from the "玩家N" names of the entries, which lets a test tell the
  // player's row from a ranked one.
  void SetUp() override {
    UiFrameworkTest::SetUp();
    player.setNickName("我自己");
    auto owned = std::make_unique<Sounds>();
    // The plain pointer is taken before the move, since owned is empty afterwards; it stays usable
    // only while fw keeps this sound object.
    sounds = owned.get();
    fw.setSound(std::move(owned));
    hall = engine::Node::create();
    scene->addChild(hall);
  }
  // The frame size is set before the window is created, so that the window is set up for the
  // requested aspect.
  void make(engine::Size frame = {1280, 720}) {
    driver.director.setFrameSize(frame);
    RankLayer::Services s{bus, player};
    // Returns a reference to the fixture's own values, so the window sees each later change. A
    // type other than INCOME reads the single-game answer.
    s.stored = [this](int type) -> const Value& { return type == FUNC_TYPE::INCOME ? income : phone; };
    s.clearStored = [this] { income = phone = Value::record(); };
    s.ranks = &asks;
    window = RankLayer::create(fw, s);
    ASSERT_TRUE(window);
    hall->addChild(window, 999);
  }
  // What the hall screen does with an answer: keep it, then hand it on.
  void deliver(const Value& a) {
    // The answer names its own type in the nested m_cType record. It is stored before the window
    // is told, so a read through s.stored during the call already gives this answer.
    if (a["m_cType"].getInt("m_nRankType") == 1) {
      income = a;
      window->showIncomeRankInfo(a);
    } else {
      phone = a;
      window->showPhoneRankInfo(a);
    }
  }
  // The index starts at 0, so rank 4 is index 3. The list item is a wrapper whose first child is
  // the row; an index past the end gives null.
  engine::Node* rowOf(int type, std::size_t i) const {
    auto& items = window->listView(type)->getItems();
    return i < items.size() ? items[i]->getChildren()[0].get() : nullptr;
  }
  static std::string textOf(engine::Node* n) {
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    if (auto* a = dynamic_cast<engine::LabelAtlas*>(n)) return a->getString();
    return "<none>";
  }
  // Null counts as not shown, so a false result does not prove that the node exists.
  static bool shown(engine::Node* n) { return n && n->isVisible(); }
  // The search starts at the own row because the list rows use the same node names.
  engine::Node* mine(std::string_view name) const { return window->myRow()->findDescendant(name); }
  engine::Node* layoutNode(std::string_view name) const { return window->node(name); }

  MsgEvent bus;
  Player player;
  Value income = Value::record(), phone = Value::record();
  Asks asks;
  Sounds* sounds = nullptr;
  std::shared_ptr<engine::Node> hall;
  std::shared_ptr<RankLayer> window;
};

// Covers a dropped last zero (150), a dropped fraction (100), a padded fraction (7 gives "0.07"),
// a negative amount and the largest signed 32-bit value.
TEST_F(RankLayerTest, AmountsAreHundredthsWithoutTrailingZeros) {
  const std::pair<std::int64_t, const char*> cases[] = {{12345, "123.45"}, {150, "1.5"}, {100, "1"}, {-250, "-2.5"},
                                                        {0, "0"},          {7, "0.07"},  {2147483647, "21474836.47"}};
  for (auto [v, text] : cases) EXPECT_EQ(rankAmountText(v), text) << v;
}

TEST_F(RankLayerTest, RowsShowPicturesForTheFirstThreeAndNumbersAfter) {
  make();
  deliver(answer(2, 5, 0));
  ASSERT_EQ(window->listView(2)->getItems().size(), 5u);
  for (int rank = 1; rank <= 5; ++rank) {
    engine::Node* row = rowOf(2, rank - 1);
    ASSERT_TRUE(row) << rank;
    EXPECT_TRUE(row->isVisible());
    const bool picture = rank <= 3;
    EXPECT_EQ(shown(row->findDescendant("image_rankSpr")), picture) << rank;
    EXPECT_EQ(shown(row->findDescendant("image_numBgImg")), !picture) << rank;
    EXPECT_EQ(shown(row->findDescendant("bmfont_rankLabel")), !picture) << rank;
    if (picture) {
      auto* spr = dynamic_cast<engine::ImageView*>(row->findDescendant("image_rankSpr"));
      // Compares textures by asking the texture store for the same path, which relies on it
      // returning an equal texture for a repeated name.
      EXPECT_EQ(spr->picture().texture, driver.ui.textures.addImage("dt/image/rank/movra_phb_vq" + std::to_string(rank) + ".png"));
    } else {
      EXPECT_EQ(textOf(row->findDescendant("bmfont_rankLabel")), std::to_string(rank));
    }
    EXPECT_EQ(textOf(row->findDescendant("text_name")), "玩家" + std::to_string(rank)) << "the ranked player, not me";
    EXPECT_FALSE(shown(row->findDescendant("text_time")));
    EXPECT_FALSE(shown(row->findDescendant("text_gameName")));
  }
  // The first entry holds 100000 hundredths, hence "1000".
  EXPECT_EQ(textOf(rowOf(2, 0)->findDescendant("text_goldBmf")), "1000");
}

// The single-game list is filled first and the income list second. If the income shift moved the
// template instead of the copied row, the single-game rows would no longer match the template.
TEST_F(RankLayerTest, IncomeRowsAreShiftedAndSingleGameRowsKeepTheTemplate) {
  make();
  deliver(answer(2, 4, 0));
  deliver(answer(1, 4, 2));
  engine::Node* tpl = layoutNode("button_cellBtn");
  auto x = [](engine::Node* n) { return n->getPosition().x; };
  const float timeX = x(tpl->findDescendant("text_time"));
  for (std::string_view n : {"text_name", "image_rankSpr", "image_numBgImg"}) {
    EXPECT_FLOAT_EQ(x(rowOf(1, 3)->findDescendant(n)), x(tpl->findDescendant(n)) + 60) << n;
    EXPECT_FLOAT_EQ(x(rowOf(2, 3)->findDescendant(n)), x(tpl->findDescendant(n))) << n;
  }
  // The income gold icon takes its place from the time text, 60 to its left, not from its own
  // place in the template.
  EXPECT_FLOAT_EQ(x(rowOf(1, 0)->findDescendant("image_imgGold")), timeX - 60);
  EXPECT_FLOAT_EQ(x(rowOf(2, 0)->findDescendant("image_imgGold")), x(tpl->findDescendant("image_imgGold")));
  // The dark band spans four times its template's width.
  EXPECT_FLOAT_EQ(rowOf(2, 0)->findDescendant("image_darkImg")->getContentSize().width,
                  4 * tpl->findDescendant("image_darkImg")->getContentSize().width);
}

// The offsets must be counted from the layout's places, not from the current ones. Adding 60 at
// each of the ten income fillings would leave the name 600 off, and switching tabs would add to
// the drift.
TEST_F(RankLayerTest, TheOwnRowKeepsItsPlacesThroughFillingsAndTabs) {
  make();
  const float timeX = mine("text_time")->getPosition().x;
  const float nameX = mine("text_name")->getPosition().x;
  const float markX = mine("image_noRank")->getPosition().x;
  deliver(answer(2, 3, 0));
  for (int i = 0; i < 10; ++i) deliver(answer(1, 3, 10));
  window->showScrollView();
  for (int round = 0; round < 3; ++round) {
    window->selectTab(1);
    EXPECT_FLOAT_EQ(mine("image_imgGold")->getPosition().x, timeX - 60);
    EXPECT_FLOAT_EQ(mine("text_name")->getPosition().x, nameX + 60);
    EXPECT_FLOAT_EQ(mine("image_noRank")->getPosition().x, markX + 60);
    EXPECT_EQ(textOf(mine("bmfont_rankLabel")), "10");
    EXPECT_FALSE(shown(mine("image_noRank")));
    window->selectTab(2);
    EXPECT_FLOAT_EQ(mine("image_imgGold")->getPosition().x, timeX - 385);
    EXPECT_FLOAT_EQ(mine("text_name")->getPosition().x, nameX);
    EXPECT_FLOAT_EQ(mine("image_noRank")->getPosition().x, markX);
    EXPECT_TRUE(shown(mine("image_noRank")));
  }
}

TEST_F(RankLayerTest, TheOwnRowByRank) {
  make();
  struct Case {
    std::int64_t rank;
    bool picture, number, background, mark;
    const char* label;
  };
  // Ranks 1 and 3 are the ends of the picture range and 4 is the first number. For rank 0 the
  // number label stays visible but empty, while the "no rank" mark is shown.
  const Case cases[] = {{1, true, false, false, false, ""}, {3, true, false, false, false, ""},
                        {4, false, true, true, false, "4"}, {0, false, true, false, true, ""}};
  // One window serves all cases, so each filling has to undo the last: going from rank 4 to 0 must
  // hide the number background again.
  for (const auto& c : cases) {
    deliver(answer(1, 2, c.rank, 150));
    window->showScrollView();
    EXPECT_EQ(shown(mine("image_rankSpr")), c.picture) << c.rank;
    EXPECT_EQ(shown(mine("bmfont_rankLabel")), c.number) << c.rank;
    EXPECT_EQ(shown(mine("image_numBgImg")), c.background) << c.rank;
    EXPECT_EQ(shown(mine("image_noRank")), c.mark) << c.rank;
    if (c.number) {
      EXPECT_EQ(textOf(mine("bmfont_rankLabel")), c.label) << c.rank;
    }
    EXPECT_EQ(textOf(mine("text_name")), "我自己");
    EXPECT_EQ(textOf(mine("text_goldBmf")), "1.5") << "the player's amount, ranked or not";
    EXPECT_TRUE(shown(mine("image_imgGold")));
  }
}

// The other list's answer carries rank 5 and an amount of 150, so either one appearing in the own
// row would show that the types had been mixed.
TEST_F(RankLayerTest, BeforeItsAnswerTheOwnRowIsNotRankedWithoutAnAmount) {
  make();
  deliver(answer(2, 3, 5));  // only the single-game list came; income is current
  window->setCurrentType(1);
  window->showScrollView();
  EXPECT_TRUE(shown(mine("image_noRank")));
  EXPECT_EQ(textOf(mine("text_name")), "我自己");
  EXPECT_FALSE(shown(mine("image_imgGold")));
  EXPECT_EQ(textOf(mine("text_goldBmf")), "");
}

// The two answers differ in own rank, 0 and 10, so the own row reveals which one is in use after
// each tap.
TEST_F(RankLayerTest, ATabSwitchesListTitleTipAndOwnRow) {
  make();
  deliver(answer(2, 3, 0));
  deliver(answer(1, 5, 10));
  window->showScrollView();
  auto* tips = dynamic_cast<engine::Text*>(layoutNode("text_rankTips"));
  EXPECT_TRUE(window->listView(1)->isVisible());
  EXPECT_FALSE(window->listView(2)->isVisible());
  EXPECT_TRUE(shown(layoutNode("image_ylbTitle")));
  EXPECT_EQ(tips->getString(), RankLayer::kIncomeTips);
  driver.tapAt(engine::testing::UiDriver::centreOf(*layoutNode("panel_tab2")));
  EXPECT_EQ(window->currentType(), 2);
  EXPECT_FALSE(window->listView(1)->isVisible());
  EXPECT_TRUE(window->listView(2)->isVisible());
  EXPECT_TRUE(shown(layoutNode("image_xybTitle")));
  EXPECT_FALSE(shown(layoutNode("image_ylbTitle")));
  EXPECT_EQ(tips->getString(), RankLayer::kTimeTips);
  EXPECT_TRUE(shown(mine("image_noRank")));
  EXPECT_TRUE(shown(layoutNode("panel_tab2")->findDescendant("light")));
  EXPECT_FALSE(shown(layoutNode("panel_tab1")->findDescendant("light")));
  driver.tapAt(engine::testing::UiDriver::centreOf(*layoutNode("panel_tab1")));
  EXPECT_EQ(textOf(mine("bmfont_rankLabel")), "10");
  EXPECT_EQ(tips->getString(), RankLayer::kIncomeTips);
}

TEST_F(RankLayerTest, CloseHidesAtTheFirstTouchSilentlyAndTakesTheShade) {
  make();
  window->startShade(*hall, 998, 150);
  ASSERT_TRUE(window->getShade());
  const std::size_t played = sounds->effects.size();
  // The checks come between touch down and touch up, since the window must close on the press and
  // not wait for the release.
  driver.touchDown(engine::testing::UiDriver::centreOf(*layoutNode("button_close")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->getShade());
  EXPECT_EQ(sounds->effects.size(), played);
  driver.touchUp(engine::testing::UiDriver::centreOf(*layoutNode("button_close")));
  EXPECT_EQ(window->getParent(), hall.get()) << "hidden, not removed";
}

TEST_F(RankLayerTest, WideWindowsScaleTheFrameAndShiftNothing) {
  // 1560/720 is about 2.17, above the limit of 1.78, so the frame shrinks to 0.9. 1280/720 is
  // about 1.778, just below it, and keeps full size.
  for (auto [frame, scale] : {std::pair{engine::Size{1560, 720}, 0.9f}, std::pair{engine::Size{1280, 720}, 1.0f}}) {
    make(frame);
    EXPECT_FLOAT_EQ(window->root()->getPosition().x, 0) << frame.width;
    EXPECT_FLOAT_EQ(layoutNode("image_Bg")->getScaleX(), scale) << frame.width;
    window->removeFromParent();
  }
}

// The window is both detached and released, after which the stored answers must have been replaced
// by empty records through clearStored.
TEST_F(RankLayerTest, CleanupEmptiesBothKeptLists) {
  make();
  deliver(answer(1, 3, 1));
  deliver(answer(2, 3, 1));
  window->removeFromParent();
  window.reset();
  EXPECT_FALSE(income.contains("m_userList"));
  EXPECT_FALSE(phone.contains("m_userList"));
}

// The wait appears at once but the request follows after kAskDelay, so nothing has been asked
// until time advances.
TEST_F(RankLayerTest, AskingShowsTheWaitUntilAnAnswerOfItsType) {
  make();
  window->setCurrentType(2);
  window->getRankListData();
  EXPECT_TRUE(fw.hasLoadingDialog());
  EXPECT_TRUE(asks.asked.empty());
  driver.advance(0.02, 0.01);
  ASSERT_EQ(asks.asked.size(), 1u);
  // The request holds the same three values, in the same order, as answer() puts into m_cType: 0,
  // the type, 1.
  EXPECT_EQ(asks.asked[0], Value::list({0, 2, 1}));
  bus.sendMsg(MSG_TODAY_RANK_ASK, {answer(1, 1, 0)});
  EXPECT_TRUE(fw.hasLoadingDialog()) << "an answer of the other type";
  bus.sendMsg(MSG_TODAY_RANK_ASK, {answer(2, 1, 0)});
  EXPECT_FALSE(fw.hasLoadingDialog());
}

TEST_F(RankLayerTest, PagedListGrowsByPagesAndHidesPastTheEnd) {
  const Value entries = answer(1, 25, 0)["m_userList"];
  // With 25 entries, page 1 gives 10 + 1 records and page 2 gives 20 + 1. Page 3 would reach 30
  // but stops at 25 + 1.
  for (auto [page, records] : {std::pair{1, 11u}, std::pair{2, 21u}, std::pair{3, 26u}}) {
    Value data = RankLayer::getTableViewData(entries, page);
    ASSERT_EQ(data.size(), records) << page;
    EXPECT_EQ(data.at(records - 1).size(), 0u) << "the last record is empty";
    EXPECT_EQ(data.at(0)["size"], Value::list({960, 90}));
  }
  make();
  deliver(answer(1, 25, 0));
  auto table = TableViewEx::create(driver.ui, {960, 450});
  window->setTableView(1, table);
  window->addChild(table);
  window->refreshScrollView();
  EXPECT_EQ(table->getViewData().size(), 11u);

  auto cell = std::dynamic_pointer_cast<RankCell>(window->createItem(4));
  ASSERT_TRUE(cell);
  // Cell indexes start at 1 here. The item passed in is empty, so the name cannot come from that
  // argument.
  cell->refresh(4, Value::record());
  EXPECT_TRUE(cell->isVisible());
  EXPECT_EQ(textOf(cell->node("Text_nicheng")), "玩家4");

  // Showing cell 11 asks for page 2: the table reloads on the next frame,
  // centred on cell 5.
  cell->refresh(11, Value::record());
  EXPECT_EQ(window->page(), 2);
  driver.advance(0.02, 0.01);
  EXPECT_EQ(table->getViewData().size(), 21u);
  // The expected offset comes from a second table of equal size taken through the same steps, so
  // the test does not depend on the table's own scroll arithmetic.
  auto expected = TableViewEx::create(driver.ui, {960, 450});
  expected->setCellSize({960, 90});
  expected->setViewData(RankLayer::getTableViewData(entries, 2));
  expected->reloadData();
  expected->setItemMiddle(5);
  EXPECT_EQ(table->getContentOffset(), expected->getContentOffset());

  // Index 26 is the empty record after the 25 entries: it has nothing to show, yet it still moves
  // the page from 2 to 3.
  cell->refresh(26, Value::record());
  EXPECT_FALSE(cell->isVisible()) << "past the last entry";
  EXPECT_EQ(window->page(), 3);
}

// Unlike the window's list rows, which use pictures up to rank 3, a paged cell switches to the
// number at rank 3. One cell is reused, so the step from 2 to 3 also checks that the picture is
// hidden again.
TEST_F(RankLayerTest, PagedCellsShowPicturesForTheFirstTwoOnly) {
  make();
  RankCell cell(fw);
  for (int rank : {1, 2, 3, 12}) {
    cell.initData(entry("甲", 12345), rank);
    EXPECT_EQ(shown(cell.node("Sprite_rank")), rank <= 2) << rank;
    EXPECT_EQ(shown(cell.node("AtlasLabel_rank")), rank > 2) << rank;
    if (rank > 2) {
      EXPECT_EQ(textOf(cell.node("AtlasLabel_rank")), std::to_string(rank));
    }
  }
  EXPECT_EQ(textOf(cell.node("Text_jinbi")), "123.45");
  EXPECT_EQ(textOf(cell.node("AtlasLabel_vip")), "3");
  EXPECT_FLOAT_EQ(cell.node("Image_head")->getScaleX(), 0.7f);
}

}  // namespace
}  // namespace hall::childLayer
