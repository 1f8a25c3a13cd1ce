/*
 * Builds the home page inside a test scene, drives it with player data, bus messages, touches and
 * time steps, and compares the resulting nodes with fixed expectations. The fixture prepares the
 * context and a listener that collects requests to open a screen. show() then creates the page, so
 * whatever shapes the build, such as the server kind or a rewritten table, has to be set before
 * it. Later changes reach the page through the bus or a direct call. The game list tests flatten
 * the list into a short string, so that a whole layout can be compared in one line.
 */
#include "app/hall/main/view/HomeLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/model/RoomData.h"
#include "app/hall/main/view/ItemMenu.h"
#include "app/hall/userinfo/view/UserHeadIcon.h"
#include "app/hall/main/view/ItemGameIcon.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/testsupport/Images.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Value;

// Shared setup: a running scene, a known player and a recorder for screen requests. Tests call
// show() themselves, which lets them change the configuration first.
class HomeLayerTest : public testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    // The name matters: the carousel slides only while the running scene is called "TotalScene".
    hallScene = SceneBase::create<testing::TestScene>(fw(), "TotalScene");
    driver.director.replaceScene(hallScene);
    driver.scene = hallScene;
    driver.advance(0.01);
    ctx->player.setAccountID(70001);
    ctx->player.setNickName("欢乐玩家");
    // The amount is in hundredths, so this is 12345 gold.
    ctx->player.setGoldCoinHundredths(1234500);
    // Takes the place of real navigation: each request is kept as its first argument, or as an
    // empty value when it carries none, which still counts as one request.
    ctx->bus.addMsgCallBack(owner, MSG_GOTO_STACK_LAYER, [this](std::string_view, const MsgArgs& args) {
      opened.push_back(args.empty() ? Value() : args[0]);
    });
  }
  void TearDown() override {
    // The page holds a reference to the context, so it is taken down and released before the base
    // fixture's own teardown runs. Tests that did not build a page leave the pointer null.
    if (layer) layer->removeFromParent();
    layer.reset();
    owner.removeAll();
    hallScene.reset();
    ThemedAppUiTest::TearDown();
  }
  // The short step settles the page but stays under the crab's 0.1 s tick, so tests still find the
  // crab at its start. Tests that call this more than once first take the old page off the scene.
  void show() {
    layer = HomeLayer::create(*ctx);
    ASSERT_TRUE(layer);
    hallScene->addChild(layer);
    driver.advance(0.01);
  }
  std::string text(std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(layer->node(name));
    // The marker tells a missing or non-text node apart from a label that is merely empty.
    return t ? t->getString() : "<none>";
  }
  // Buttons carry their function node id as tag, and the dot is a named child of the button. Null
  // can mean no bar, no button or no dot, so a test for a missing dot should first assert that the
  // button exists.
  engine::Node* dotOf(engine::Node* bar, int tag) {
    engine::Node* button = bar ? bar->getChildByTag(tag) : nullptr;
    return button ? button->getChildByName(HomeLayer::kRedDotName) : nullptr;
  }

  std::shared_ptr<testing::TestScene> hallScene;
  std::shared_ptr<HomeLayer> layer;
  MsgOwner owner;
  std::vector<Value> opened;
};

TEST_F(HomeLayerTest, OpensFromItsModulePathWithEveryNamedNode) {
  // Goes through the registry rather than create(), which also proves that the module path is
  // registered. The page is not added to a scene here.
  auto view = fw().registry().createView(HomeLayer::kModule, {});
  ASSERT_TRUE(std::dynamic_pointer_cast<HomeLayer>(view));
  layer = std::dynamic_pointer_cast<HomeLayer>(view);
  for (auto name : {"Sprite_5", "ListView_game_icon", "layout_title_bar", "layout_bar", "layout_right", "layout_left",
                    "btn_2", "btn_5", "btn_6", "btn_7", "layout_head_icon", "txt_userName", "text_Id", "txt_goldcoin",
                    "txt_user_fangka", "img_icon_bg", "img_fangka_bg", "noticeLayout"})
    EXPECT_TRUE(layer->node(name)) << name;
  EXPECT_FALSE(layer->node("Sprite_5")->isVisible());
  // Placed as the page asks, whatever the layout says.
  const engine::Size win = layer->getContentSize();
  // The position follows the window: at 1280 x 720 the list would stand at (320, 324).
  EXPECT_EQ(layer->node("ListView_game_icon")->getPosition(), (engine::Vec2{0.25f * win.width, 0.45f * win.height}));
  EXPECT_EQ(layer->node("layout_bar")->getPosition(), (engine::Vec2{0, 0}));
  EXPECT_EQ(layer->node("btn_2")->getPosition(), (engine::Vec2{win.width, 0}));
  // With the anchor in its lower right corner, the button touches the window's lower right corner
  // whatever its size.
  EXPECT_EQ(layer->node("btn_2")->getAnchorPoint(), (engine::Vec2{1, 0}));
  auto* left = layer->node("layout_left");
  // A quarter of the window plus 0.16 of the panel's own width, so the expected x changes when the
  // panel is resized in the layout.
  EXPECT_FLOAT_EQ(left->getPosition().x, 0.25f * win.width + 0.16f * left->getContentSize().width);
  EXPECT_FLOAT_EQ(left->getPosition().y, 0.5f * win.height);
  EXPECT_EQ(layer->carousel().rowCount(), 3u);
}

TEST_F(HomeLayerTest, PlayerBarShortensNicknamesAndFollowsThePlayer) {
  // The limit counts characters, not bytes: seven fit although they take 21 bytes in UTF-8, while
  // eight are cut to six plus three dots.
  const std::pair<std::string, std::string> names[] = {{"一二三四五六七", "一二三四五六七"},
                                                       {"一二三四五六七八", "一二三四五六..."}};
  show();
  EXPECT_EQ(text("txt_userName"), "欢乐玩家");
  EXPECT_EQ(text("text_Id"), "ID:70001");
  EXPECT_EQ(text("txt_user_fangka"), "0");
  const std::string gold = text("txt_goldcoin");
  for (const auto& [name, shown] : names) {
    ctx->player.setNickName(name);
    ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
    EXPECT_EQ(text("txt_userName"), shown);
  }
  ctx->player.setAccountID(8);
  ctx->player.setGoldCoinHundredths(10000);
  // The bag message has to refresh the id and the gold as well, not just the room cards. The gold
  // is only checked for change, which leaves its exact format out of this test.
  ctx->bus.sendMsg(MSG_BAG_UPDATE_SUCCESS);
  EXPECT_EQ(text("text_Id"), "ID:8");
  EXPECT_NE(text("txt_goldcoin"), gold);
  ASSERT_TRUE(layer->headIcon());
  EXPECT_EQ(layer->headIcon()->getParent(), layer->node("layout_head_icon"));
  EXPECT_FLOAT_EQ(layer->headIcon()->getScale(), 0.88f);
}

TEST_F(HomeLayerTest, ServerLabelNamesTestServersOnly) {
  const std::pair<GlobalConf::ServerType, std::string> kinds[] = {
      {GlobalConf::NC, "内测"}, {GlobalConf::WC, "外测"}, {GlobalConf::WW, ""}};
  for (const auto& [kind, label] : kinds) {
    // Set before show(), since the label is expected on the freshly built page. A production
    // server gets no label node at all, which the comparison below treats as an empty text.
    ctx->conf.CurServerType = kind;
    show();
    auto* l = dynamic_cast<engine::Label*>(layer->getChildByName(HomeLayer::kServerLabelName));
    EXPECT_EQ(l ? l->getString() : "", label) << kind;
    if (l) {
      EXPECT_EQ(l->getPosition(), (engine::Vec2{0, layer->getContentSize().height - 100}));
    }
    layer->removeFromParent();
  }
}

TEST_F(HomeLayerTest, BottomControlsOpenTheirNodesScreensButUserCentreButtonAndRoomCardsDoNothing) {
  show();
  struct Case {
    const char* control;
    int funcId;  // 0: nothing opens
  };
  // A button and the panel of the same number can differ: btn_5 opens nothing while layout_5 opens
  // function 5. Both controls numbered 7 stay silent.
  const Case cases[] = {{"btn_2", 2}, {"layout_2", 2}, {"btn_6", 6}, {"layout_6", 6},
                        {"btn_5", 0}, {"layout_5", 5}, {"btn_7", 0}, {"layout_7", 0}};
  for (const auto& c : cases) {
    opened.clear();
    auto* w = dynamic_cast<engine::Widget*>(layer->node(c.control));
    ASSERT_TRUE(w) << c.control;
    // Calls the handler directly, so a failure here points at the mapping from control to function
    // and not at touch handling.
    layer->onTouchCallback(*w);
    if (!c.funcId) {
      EXPECT_TRUE(opened.empty()) << c.control;
      continue;
    }
    ASSERT_EQ(opened.size(), 1u) << c.control;
    // The expected screen and name are read from the function table, so editing that table does
    // not break the test.
    const Value* row = ctx->design->fromFunction(c.funcId);
    EXPECT_EQ(opened[0].getString("layer"), row->getString("mobileFunction")) << c.control;
    EXPECT_EQ(opened[0].getString("name"), row->getString("name")) << c.control;
    EXPECT_EQ(opened[0].getInt("funcId"), c.funcId) << c.control;
  }
  // Through the real touch dispatch as well.
  opened.clear();
  // One tap must give exactly one request; two would mean that overlapping controls both handled
  // it.
  driver.tapAt(engine::testing::UiDriver::centreOf(*layer->node("layout_2")));
  driver.advance(0.01);
  EXPECT_EQ(opened.size(), 1u);
}

// The message carries no wanted state, it just toggles: sending it twice restores the bar.
TEST_F(HomeLayerTest, ShowHideLobbyFlipsTheBottomBar) {
  show();
  ASSERT_TRUE(layer->bottomBar()->isVisible());
  ctx->bus.sendMsg(MSG_SHOW_HIDE_LOBBY);
  EXPECT_FALSE(layer->bottomBar()->isVisible());
  ctx->bus.sendMsg(MSG_SHOW_HIDE_LOBBY);
  EXPECT_TRUE(layer->bottomBar()->isVisible());
}

TEST_F(HomeLayerTest, TheMailDotIsMadeOnceThenShownAndHidden) {
  show();
  ASSERT_TRUE(layer->rightBar()->getChildByTag(HomeLayer::kMailNode)) << "the mail button";
  // The page reads the number of open mails from this field. The test walks through 0, 3, 0 and 1:
  // no dot yet, dot made, dot hidden, same dot shown again.
  const auto notice = [](int n) { return Value::record({{"m_unDoneNum", n}}); };
  ctx->bus.sendMsg(MSG_SHOW_MAIL_RED, notice(0));
  EXPECT_FALSE(dotOf(layer->rightBar(), 9));
  ctx->bus.sendMsg(MSG_SHOW_MAIL_RED, notice(3));
  engine::Node* dot = dotOf(layer->rightBar(), 9);
  ASSERT_TRUE(dot);
  EXPECT_TRUE(dot->isVisible());
  EXPECT_EQ(dot->getPosition(), HomeLayer::kMailDotOffset);
  ctx->bus.sendMsg(MSG_SHOW_MAIL_RED, notice(0));
  EXPECT_FALSE(dot->isVisible());
  ctx->bus.sendMsg(MSG_SHOW_MAIL_RED, notice(1));
  // Comparing pointers shows that the old dot was reused; a second one on top would look the same
  // on screen.
  EXPECT_EQ(dotOf(layer->rightBar(), 9), dot) << "one dot a button";
  EXPECT_TRUE(dot->isVisible());
  // Rebuilt bars carry no dot until the next notice.
  ctx->bus.sendMsg(MSG_FUNCSWITCH_UPDATE);
  // The dot is looked up afresh because the rebuild drops the button that the old pointer's node
  // hung on.
  EXPECT_FALSE(dotOf(layer->rightBar(), 9));
}

// The daily share's shortcut on the bottom bar, as a product may place it.
TEST_F(HomeLayerTest, TheShareDotShowsWhileTheDailyShareCanStillBeRewarded) {
  // Creates the share helper that the answers below are fed into.
  makeLoginServices();
  ASSERT_TRUE(ctx->shareUtil);
  const std::string nodes = ctx->files.readText("app/hall/config/design/VjoShowNodeCfg.json").value_or("");
  Value table = Value::parseJson(nodes).value_or(Value());
  ASSERT_TRUE(table.isRecord());
  // Entry type 3 places the node on the bottom bar. The changed table is written back and the
  // loaded copy dropped, all before show(), because the bars are built from this table.
  table["55"]["entryType"] = 3;
  writeTable("VjoShowNodeCfg", table.dump());
  ctx->design->removeDesign("VjoShowNodeCfg");
  show();
  ASSERT_TRUE(layer->bottomBar()->getChildByTag(HomeLayer::kDailyShareNode));
  // Before the daily share's record: nothing.
  ctx->bus.sendMsg(MSG_SHOW_SHARE_RED);
  EXPECT_FALSE(dotOf(layer->bottomBar(), 55));
  // Feeds in a server answer with the given number of completed shares. One still leaves a reward
  // open, two do not. No bus message is sent by hand afterwards, so handling the answer must
  // itself make the page update its dot.
  const auto answer = [&](int completed) {
    ctx->shareUtil->netMsgHandler(
        "CS_LoadShareDetail_Ack",
        Value::record({{"m_nShareId", 1}, {"m_result", 0}, {"m_shareInfo", Value::record({{"m_completeCount", completed}})}}));
  };
  answer(1);
  engine::Node* dot = dotOf(layer->bottomBar(), 55);
  ASSERT_TRUE(dot);
  EXPECT_TRUE(dot->isVisible());
  EXPECT_EQ(dot->getPosition(), HomeLayer::kShareDotOffset);
  answer(2);
  EXPECT_FALSE(dot->isVisible());
}

TEST_F(HomeLayerTest, TheCrabWalksFiftyPointsASecondAndTurnsBeyondEitherSide) {
  show();
  engine::Node* crab = layer->crab();
  ASSERT_TRUE(crab);
  const float w = layer->getContentSize().width, h = layer->getContentSize().height;
  EXPECT_EQ(crab->getPosition(), (engine::Vec2{0, 0.3f * h}));
  EXPECT_FLOAT_EQ(crab->getRotation(), 90);
  const float x0 = crab->getPosition().x;
  driver.advance(1.0);
  // Ten ticks of 5 points make 50. The tolerance allows one step more or less, depending on where
  // the ticks fall, plus rounding.
  EXPECT_NEAR(crab->getPosition().x - x0, 50, 5.1);
  // From W + 44 the first step reaches W + 49 and the second W + 54, which is past the 50 point
  // margin and turns the crab. Calling the step directly keeps time out of it.
  crab->setPosition(w + 44, 0.3f * h);
  layer->playGrbEffect();
  EXPECT_EQ(layer->crabDirection(), 1) << "W + 49 is not yet beyond W + 50";
  layer->playGrbEffect();
  EXPECT_EQ(layer->crabDirection(), 2);
  EXPECT_FLOAT_EQ(crab->getPosition().y, 0.4f * h);
  EXPECT_FLOAT_EQ(crab->getRotation(), -90);
  // The mirror case: -49 is still inside the margin and -54 is beyond it.
  crab->setPosition(-44, 0.4f * h);
  layer->playGrbEffect();
  EXPECT_EQ(layer->crabDirection(), 2);
  layer->playGrbEffect();
  EXPECT_EQ(layer->crabDirection(), 1);
  EXPECT_FLOAT_EQ(crab->getPosition().y, 0.3f * h);
  EXPECT_FLOAT_EQ(crab->getRotation(), 90);
}

TEST_F(HomeLayerTest, TeardownStopsTheCrabAndTheCarousel) {
  show();
  engine::Node* crab = layer->crab();
  ASSERT_TRUE(crab);
  // Holds the crab itself, so its position can still be read even if the page lets go of its
  // children.
  auto keep = crab->shared_from_this();
  layer->removeFromParent();
  const engine::Vec2 at = crab->getPosition();
  // Long enough for 35 crab ticks and one carousel period. The hall scene is still running, so the
  // carousel's scene check cannot hide a timer left on.
  driver.advance(3.5);
  EXPECT_EQ(crab->getPosition(), at);
  EXPECT_EQ(layer->carousel().noticeIndex(), 1);
  EXPECT_FALSE(layer->timersRunning());
  // Its broadcasts went with it.
  ctx->bus.sendMsg(MSG_SHOW_HIDE_LOBBY);
  // A page still subscribed would have hidden its bar on this message.
  EXPECT_TRUE(layer->bottomBar()->isVisible());
}

TEST_F(HomeLayerTest, DrawsThePageAtBothShapes) {
  ctx->conf.CurServerType = GlobalConf::NC;
  // A 16:9 window and a much wider one, to catch nodes pushed off the screen by a change of shape.
  // The size is set before show() because nodes are placed from it.
  for (engine::Size frame : {engine::Size{1280, 720}, engine::Size{2340, 1080}}) {
    driver.director.setFrameSize(frame);
    show();
    // Well under the carousel's 3 s period, so the first picture is still in the window.
    driver.advance(0.5);
    ASSERT_FALSE(driver.renderPNG("home_page_" + std::to_string(int(frame.width)), frame).empty());
    const engine::Size visible = driver.director.getVisibleSize();
    for (auto name : {"txt_userName", "text_Id", "txt_goldcoin", "noticeLayout", "ListView_game_icon", "btn_2"}) {
      auto* n = layer->node(name);
      ASSERT_TRUE(engine::testing::shownOnScreen(n)) << name;
      const engine::Vec2 mid = engine::testing::UiDriver::centreOf(*n);
      EXPECT_TRUE(mid.x >= 0 && mid.x <= visible.width && mid.y >= 0 && mid.y <= visible.height)
          << name << " at " << mid.x << "," << mid.y << " in a window of " << frame.width;
    }
    // The first picture shows through the carousel's window.
    auto tex = ctx->ui->textures.addImage("ui/dt_huodongtu_1.jpg");
    ASSERT_TRUE(tex);
    auto* panel = layer->node("noticeLayout");
    // The point lies in the middle of the 232 wide window, 40 above its bottom. Image rows count
    // from the top, so the matching row is (408 - 40) / 408 of the picture's height.
    const engine::Vec2 at = panel->convertToWorldSpace({116, 40});
    EXPECT_LT(engine::testing::colorDistance(driver.readPixel(at),
                                             tex->pixel(tex->pixelWidth() / 2, tex->pixelHeight() * 368 / 408)),
              40)
        << frame.width;
    layer->removeFromParent();
  }
}

// ---- Game list -------------------------------------------------------------

// The cells of the list as "<width>:<game><B big><n narrowed>@x,y ..." with
// the tiles of a cell in game order, cells split by "|".
std::string describe(const HomeLayer& home, const RoomData& rooms) {
  std::string out;
  const auto& games = rooms.GameList();
  for (const auto& cell : home.gameListView()->getItems()) {
    if (!out.empty()) out += "|";
    EXPECT_EQ(cell->getContentSize().height, 410);
    out += std::to_string(static_cast<int>(cell->getContentSize().width)) + ":";
    std::vector<std::pair<int, std::string>> tiles;
    for (const auto& child : cell->getChildren()) {
      auto* tile = dynamic_cast<ItemGameIcon*>(child.get());
      if (!tile) continue;
      int k = 0;
      // Finds the game's place in the room data, counted from 1; a 0 in the output means that the
      // tile shows a game outside the list.
      for (std::size_t i = 0; i < games.size(); ++i)
        if (games[i]->getInt("id") == tile->gameKindType()) k = static_cast<int>(i + 1);
      std::string t = std::to_string(k);
      if (tile->type() == ItemGameIcon::kBig) t += "B";
      auto* main = tile->node("layout_main");
      auto* icon = tile->node("btn_icon");
      // A tile counts as narrowed only when both its panel and its icon are 205 square.
      const bool narrow = main && icon && main->getContentSize() == engine::Size{205, 205} &&
                          icon->getContentSize() == engine::Size{205, 205};
      if (narrow) t += "n";
      t += "@" + std::to_string(static_cast<int>(tile->getPosition().x)) + "," +
           std::to_string(static_cast<int>(tile->getPosition().y));
      tiles.emplace_back(k, t);
    }
    // Children need not be stored in game order, so sorting keeps the string stable.
    std::sort(tiles.begin(), tiles.end());
    for (std::size_t i = 0; i < tiles.size(); ++i) out += (i ? " " : "") + tiles[i].second;
  }
  return out;
}

TEST_F(HomeLayerTest, CellsAndTilesForEachShowTypeAndGameCount) {
  std::vector<std::int64_t> portals;
  // Takes portals that have an entry scene and game data; the largest case needs four.
  for (const auto& p : ctx->roomData->portals())
    if (p.enterScene && !p.enterScene->empty() && ctx->roomData->getGameDataById(p.portalId))
      portals.push_back(p.portalId);
  ASSERT_GE(portals.size(), 4u);
  // Each row is indexed by the number of games. For type 1 with three games, the first fills a 307
  // wide cell as a big tile, and the next two share a 310 wide cell at y 221 and 0. Type 6 has no
  // layout and stays empty.
  const std::map<int, std::vector<std::string>> expected = {
      {1, {"", "307:1B@0,0", "307:1B@0,0|310:2@0,221", "307:1B@0,0|310:2@0,221 3@0,0",
           "307:1B@0,0|310:2@0,221 3@0,0|310:4@0,221"}},
      {2, {"", "310:1@0,221", "310:1@0,221 2@0,0", "310:1@0,221 2@0,0|310:3@0,221",
           "310:1@0,221 2@0,0|310:3@0,221 4@0,0"}},
      {3, {"", "307:1B@0,0", "307:1B@0,0|310:2@0,221", "307:1B@0,0|310:2@0,221 3@0,0",
           "307:1B@0,0|310:2@0,221 3@0,0|310:4@0,221"}},
      {4, {"", "205:1n@0,220", "205:1n@0,220 2n@0,0", "205:1n@0,220 2n@0,0|205:3n@0,220",
           "205:1n@0,220 2n@0,0|205:3n@0,220 4n@0,0"}},
      {5, {"", "307:1B@0,0", "307:1B@0,0|205:2n@0,0", "307:1B@0,0|205:2n@0,0 3n@110,221",
           "307:1B@0,0|205:2n@0,0 3n@110,221|205:4n@0,0"}},
      {6, {"", "", "", "", ""}},
  };
  show();
  for (const auto& [type, rows] : expected) {
    // The show type is changed on a page already built, so each list update must read it again.
    ctx->g_ProdAndEntry = Value::record({{"facetype", type}});
    for (int n = 0; n <= 4; ++n) {
      std::vector<RoomData::GameZone> zones;
      for (int k = 0; k < n; ++k) zones.push_back({portals[k], k + 1});
      ctx->roomData->initGameZoneList(zones);
      layer->onGameListUpdated();
      EXPECT_EQ(describe(*layer, *ctx->roomData), rows[n]) << "type " << type << ", " << n << " games";
    }
  }
  // Type 3 does not scroll: its inner area is the list's own.
  ctx->g_ProdAndEntry = Value::record({{"facetype", 3}});
  layer->onGameListUpdated();
  auto* list = layer->gameListView();
  EXPECT_EQ(list->getInnerContainerSize(), list->getContentSize());
  EXPECT_FALSE(list->isBounceEnabled());
  EXPECT_EQ(list->getItemsMargin(), 25);
}

TEST_F(HomeLayerTest, TwoListUpdatesLeaveOneSetOfCells) {
  show();
  const std::size_t cells = layer->gameListView()->getItems().size();
  ASSERT_GT(cells, 0u) << "the page fills the catalogue's list when built";
  ctx->bus.sendMsg(MSG_GAMELIST_UPDATE);
  // An update that appended instead of refilling would double the cells here.
  ctx->bus.sendMsg(MSG_GAMELIST_UPDATE);
  EXPECT_EQ(layer->gameListView()->getItems().size(), cells);
}

}  // namespace
}  // namespace hall

namespace hall {
namespace {

TEST_F(HomeLayerTest, BottomBarButtonsStayAboveTheWindowEdge) {
  show();
  auto* bar = layer->bottomBar();
  ASSERT_TRUE(bar);
  int menus = 0;
  for (const auto& c : bar->getChildren()) {
    auto* menu = dynamic_cast<ItemMenu*>(c.get());
    if (!menu) continue;
    ++menus;
    // The menu's origin is its middle, so half its height is taken off: a menu 100 high needs its
    // origin at least 50 above the window's edge.
    const float lowest = menu->convertToWorldSpace({0, 0}).y - menu->getMenuSize().height / 2;
    EXPECT_GE(lowest, -0.01f) << menu->getTag();
    EXPECT_GE(menu->getPosition().y, 0.35f * bar->getContentSize().height);
  }
  // Without this the test would pass on a bar that holds no menus.
  EXPECT_GT(menus, 0);
}

}  // namespace
}  // namespace hall
