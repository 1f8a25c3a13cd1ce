/*
 * Drives a RoomLayer with simulated touches over the loaded hall core and checks its buttons, gold
 * label, art, help panel and the steps a tap sets off. Test controllers write their loading,
 * clearing and releasing into the one list `calls`, so a test can assert the order across registry
 * and slot, while the ids of entered rooms arrive in `entered`. A typical test registers games
 * with addGame, builds the list with show and then calls press. The slot and the registry belong
 * to the fixture, so they outlast each list that is built and removed within a test.
 */
#include "app/newHall/rootLayer/RoomLayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameController.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/control/testsupport/FakeRelay.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/render/TextureCache.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace hall::rootLayer {
namespace {

using engine::testing::UiDriver;

// Keeps the effect names in order so a test can also prove that no sound was played; the music
// calls are swallowed.
struct Sounds final : UiSound {
  std::vector<std::string> effects;
  void playSound(std::string_view file) override { effects.emplace_back(file); }
  void playBGMusic(std::string_view, bool) override {}
  void stopBGMusic() override {}
  void setMusicVolume(float) override {}
  bool getMusicStatus() const override { return true; }
};

// A sub-game's controller that writes what the hall asks of it.
struct TestGame final : GameController {
  // The log is held by reference, so the vector passed in must outlive each call made on the game.
  TestGame(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void atuoClearGameNetData() override { log_.push_back("clear " + name_); }
  void releaseInstance() override { log_.push_back("release " + name_); }
  std::vector<std::string>& log_;
  std::string name_;
};

constexpr std::string_view kFish = "src.app.game.common.FishGameController";
constexpr std::string_view kLand = "src.app.game.common.LandlordGameController";
constexpr std::string_view kBjl = "src.app.game.common.BjlGameController";

// Only the four fields set here differ from a default SwitchRow. The limit is in whole units of
// gold, while the player's gold is counted in hundredths.
SwitchRow room(std::int64_t id, std::int64_t kind, std::int64_t limit, std::string_view controller) {
  SwitchRow r;
  r.gameId = id;
  r.kindId = kind;
  r.limitMoney = limit;
  r.controllerPath = std::string(controller);
  return r;
}

class RoomLayerTest : public testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    auto s = std::make_unique<Sounds>();
    // The framework takes ownership; the raw pointer kept for the assertions is good only while
    // this sound object stays installed.
    sounds = s.get();
    fw().setSound(std::move(s));
  }
  void TearDown() override {
    // Tests that never call show leave `layer` null, and some have already detached it themselves.
    if (layer) layer->removeFromParent();
    layer.reset();
    // Members are destroyed in reverse order, so `games` would go before the slot that points into
    // it. Emptying the slot here happens while the games and their log still exist.
    slot.replace(nullptr);
    ThemedAppUiTest::TearDown();
  }
  // Registers a controller whose loads and calls go to `calls`.
  void addGame(std::string_view path, std::string name) {
    // The loader runs later, at each load, so the name is captured by copy. Each load makes a new
    // TestGame owned by `games`, which makes games.back() the latest one and lets a test tell a
    // fresh instance from a reused one.
    controllers.add(std::string(path), [this, name] {
      calls.push_back("load " + name);
      games.push_back(std::make_unique<TestGame>(calls, name));
      return games.back().get();
    });
  }
  // The frame size is set before the layer is created. A failed ASSERT in here leaves only this
  // helper, not the calling test, and the same holds for press.
  void show(std::optional<std::int64_t> kind, std::vector<SwitchRow> rows, engine::Size frame = {1280, 720}) {
    driver.director.setFrameSize(frame);
    layer = RoomLayer::create(fw(), kind, std::move(rows),
                              {ctx->player, controllers, slot, [this](std::int64_t id) { entered.push_back(id); }});
    ASSERT_TRUE(layer);
    scene->addChild(layer, RoomLayer::kZOrder);
    driver.advance(0.01);
  }
  // Down on the room button, up at `release` (its centre when unset).
  void press(std::size_t index, std::optional<engine::Vec2> release = std::nullopt) {
    auto buttons = layer->roomButtons();
    ASSERT_LT(index, buttons.size());
    engine::Vec2 at = UiDriver::centreOf(*buttons[index]);
    driver.touchDown(at);
    // A tick between down and up lets the pressed tint be checked while the finger is still on the
    // button, so each press also verifies the tint.
    driver.advance(0.01);
    EXPECT_EQ(buttons[index]->getColor().r, RoomLayer::kPressedTint);
    driver.touchUp(release.value_or(at));
    driver.advance(0.01);
  }
  std::string text(std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(layer->node(name));
    return t ? t->getString() : "<none>";
  }

  Sounds* sounds = nullptr;
  GameControllerRegistry controllers;
  GameControllerSlot slot;
  // Owns the controllers that the registry's loaders hand out as raw pointers; entries stay until
  // the fixture goes, even after a release, so old pointers remain comparable.
  std::vector<std::unique_ptr<TestGame>> games;
  std::vector<std::string> calls;
  // Game ids passed to the layer's enter callback, in order; empty means that no room was entered.
  std::vector<std::int64_t> entered;
  std::shared_ptr<RoomLayer> layer;
};

TEST_F(RoomLayerTest, RoomsStandInOneRowOnOnePage) {
  struct Case {
    std::size_t rooms;
    std::vector<float> x;  // fractions of the page width
  };
  // One to three rooms fill the same places from the left, starting at 0.23 with a step of 0.28,
  // so a single room is not centred. Four rooms close up to a step of 0.23 from 0.155. On a page
  // 1000 wide the third of three stands at 790, the third of four at 615.
  const std::vector<Case> cases = {
      {1, {0.23f}}, {2, {0.23f, 0.51f}}, {3, {0.23f, 0.51f, 0.79f}}, {4, {0.155f, 0.385f, 0.615f, 0.845f}}};
  for (const Case& c : cases) {
    std::vector<SwitchRow> rows;
    for (std::size_t i = 0; i < c.rooms; ++i) rows.push_back(room(101101 + std::int64_t(i), 15, 100, kLand));
    show(15, rows);
    auto* pages = dynamic_cast<engine::PageView*>(layer->node("PageView_rooms"));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->getPageCount(), 1u);
    EXPECT_TRUE(pages->isUsingCustomScrollThreshold());
    EXPECT_FLOAT_EQ(pages->getCustomScrollThreshold(), 15);
    engine::Layout* page = pages->getPage(0);
    EXPECT_EQ(page->getName(), "page");
    const engine::Size size = page->getContentSize();
    auto buttons = layer->roomButtons();
    ASSERT_EQ(buttons.size(), c.rooms);
    for (std::size_t i = 0; i < c.rooms; ++i) {
      EXPECT_EQ(buttons[i]->getParent(), page);
      EXPECT_EQ(buttons[i]->getLocalZOrder(), RoomLayer::kButtonZ);
      EXPECT_NEAR(buttons[i]->getPosition().x, c.x[i] * size.width, 0.5) << c.rooms << " rooms, #" << i;
      EXPECT_NEAR(buttons[i]->getPosition().y, 0.544f * size.height, 0.5);
    }
    EXPECT_FALSE(layer->node("Panel_Bjl")->isVisible());
    // The scene holds its own reference, and show merely overwrites `layer`. Without this the
    // previous list would stay in the scene under the next one and could take its touches.
    layer->removeFromParent();
  }
}

TEST_F(RoomLayerTest, EmptyKindsAndNoKind) {
  // A kind without rooms: an empty page and nothing else in the way.
  show(9, {});
  auto* pages = dynamic_cast<engine::PageView*>(layer->node("PageView_rooms"));
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->getPageCount(), 1u);
  EXPECT_TRUE(pages->getPage(0)->getChildren().empty());
  EXPECT_FALSE(layer->node("Panel_Bjl")->isVisible());
  layer->removeFromParent();
  // Without a kind id nothing is built.
  show(std::nullopt, {room(106001, 10, 1000, kFish)});
  // A row was handed in, yet it has no effect: the missing kind id decides, which sets this apart
  // from a kind whose list is empty.
  EXPECT_FALSE(layer->node("Panel_rooms"));
  EXPECT_TRUE(layer->roomButtons().empty());
}

TEST_F(RoomLayerTest, PlatesComeFromTheRowsArtAndMissingArtLeavesThePlaceEmpty) {
  // Both rows have the same game id and differ only in the threshold, which is part of the
  // picture's file name. That makes one button with art and one without.
  show(10, {room(106001, 10, 1000, kFish), room(106001, 10, 777, kFish)});
  auto buttons = layer->roomButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(RoomLayer::bgArt(room(106001, 10, 1000, kFish)), "platform/lobbyUi/res/rooms/106001_bg1000.png");
  EXPECT_EQ(RoomLayer::passArt(room(106001, 10, 1000, kFish)), "platform/lobbyUi/res/rooms/106001_pass1000.png");
  // The layout's own images are hidden on both buttons, so missing art shows nothing rather than a
  // leftover placeholder.
  for (auto* b : buttons) {
    EXPECT_FALSE(b->findDescendant("Image_bg")->isVisible());
    EXPECT_FALSE(b->findDescendant("Image_type")->isVisible());
  }
  auto* bg = buttons[0]->findDescendant("Image_bg_art");
  auto* pass = buttons[0]->findDescendant("Image_type_art");
  ASSERT_TRUE(bg && pass);
  // The pass picture must lie above the background, since both are placed on the same button.
  EXPECT_EQ(bg->getLocalZOrder(), 1);
  EXPECT_EQ(pass->getLocalZOrder(), 2);
  EXPECT_EQ(bg->getPosition(), buttons[0]->findDescendant("Image_bg")->getPosition());
  EXPECT_EQ(pass->getPosition(), buttons[0]->findDescendant("Image_type")->getPosition());
  // No art for threshold 777: an empty place, and the room still enters.
  EXPECT_FALSE(buttons[1]->findDescendant("Image_bg_art"));
  EXPECT_FALSE(buttons[1]->findDescendant("Image_type_art"));
  addGame(kFish, "fish");
  press(1);
  EXPECT_EQ(entered, (std::vector<std::int64_t>{106001}));
}

TEST_F(RoomLayerTest, GoldIsReadOnceAndAWideLabelIsShrunkTo189) {
  // Gold is counted in hundredths: 12345 reads as "123.45".
  ctx->player.setGoldCoinHundredths(12345);
  show(10, {room(106001, 10, 1000, kFish)});
  EXPECT_EQ(text("AtlasLabel_value"), "123.45");
  EXPECT_EQ(text("AtlasLabel_money"), "123.45");
  EXPECT_FLOAT_EQ(layer->node("AtlasLabel_value")->getScaleX(), 1);
  // A later update (a game played meanwhile) leaves the list's gold alone.
  ctx->player.setGoldCoinHundredths(700);
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(text("AtlasLabel_value"), "123.45");
  layer->removeFromParent();

  // The new amount appears only because a second list is created; the gold is read when a layer is
  // built.
  ctx->player.setGoldCoinHundredths(98765432109876543);
  show(10, {room(106001, 10, 1000, kFish)});
  auto* value = layer->node("AtlasLabel_value");
  EXPECT_EQ(text("AtlasLabel_value"), goldText(98765432109876543));
  const float width = value->getContentSize().width;
  // Guards the next check: if the text were not wider than the limit, no shrinking would be needed
  // and the test would prove nothing.
  ASSERT_GT(width, RoomLayer::kGoldMaxWidth);
  // The scale is the limit divided by the natural width, so a label 378 wide would get 0.5 to come
  // down to 189.
  EXPECT_FLOAT_EQ(value->getScaleX() * width, RoomLayer::kGoldMaxWidth);
}

TEST_F(RoomLayerTest, ReleasingOutsideTurnsTheTintBackAndSendsNothing) {
  addGame(kFish, "fish");
  show(10, {room(106001, 10, 1000, kFish)});
  // The point near the corner of the screen lies off the button, so the touch ends outside the
  // widget it began on.
  press(0, engine::Vec2{5, 5});
  EXPECT_EQ(layer->roomButtons()[0]->getColor().r, 255);
  EXPECT_TRUE(entered.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(sounds->effects.empty());
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw()));
  // The room remains selected although the tap was given up; a selection therefore does not mean
  // that a room was entered.
  ASSERT_TRUE(layer->selectedRoom());
  EXPECT_EQ(layer->selectedRoom()->gameId, 106001);
}

TEST_F(RoomLayerTest, TapReleasesTheHeldGameBeforeLoadingTheRoomsAndEnters) {
  addGame(kFish, "fish");
  addGame(kLand, "land");
  show(15, {room(101101, 15, 100, kLand), room(101102, 15, 1000, kLand)});
  // Puts a game in the slot as if one had been played before. The log is cleared afterwards so
  // that "load fish" does not show up in the expected list.
  slot.replace(controllers.load(kFish));
  calls.clear();

  press(1);
  // The held game has to be cleared and released before the next one is loaded, so that two games
  // never live side by side. Both rooms use the same controller, and the second one's id in
  // `entered` shows that the pressed row was used.
  EXPECT_EQ(calls, (std::vector<std::string>{"clear fish", "release fish", "load land"}));
  EXPECT_EQ(slot.get(), games.back().get());
  EXPECT_EQ(entered, (std::vector<std::int64_t>{101102}));
  EXPECT_EQ(sounds->effects, (std::vector<std::string>{std::string(GAME_SOUND_BUTTON)}));
  EXPECT_EQ(layer->roomButtons()[1]->getColor().r, 255);
  // On success the loading dialog stays up after the enter callback, unlike in the case of an
  // unregistered game, where it is gone at once.
  auto loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
  ASSERT_TRUE(loading);
  EXPECT_EQ(loading->text(), RoomLayer::kLoadingText);
  // The list stays open under the game, and is there on the way back.
  EXPECT_EQ(layer->getParent(), scene.get());
  EXPECT_TRUE(toasts().empty());

  // Back from the game (its scene took the loading dialog away), the same
  // room again takes a fresh instance of its own game.
  ToolKitScreens::removeLoadingDialog(fw());
  driver.advance(0.01);
  calls.clear();
  press(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"clear land", "release land", "load land"}));
}

TEST_F(RoomLayerTest, AnUnregisteredGameToastsAndLeavesEverythingAsItWas) {
  addGame(kFish, "fish");
  // Two ways to have no controller: a path that nobody registered, and an empty path.
  show(15, {room(101101, 15, 100, kLand), room(101102, 15, 1000, "")});
  slot.replace(controllers.load(kFish));
  calls.clear();
  for (std::size_t i : {0u, 1u}) {
    press(i);
    EXPECT_TRUE(entered.empty()) << i;
    // An empty log proves that the fish game was neither cleared nor released, so the layer must
    // find out that the game is missing before it touches the slot.
    EXPECT_TRUE(calls.empty()) << i;
    EXPECT_EQ(slot.get(), games.front().get());
    // The loading dialog goes with the toast: nothing says "加载超时" later.
    EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw())) << i;
    EXPECT_EQ(toasts().back(), RoomLayer::kComingSoon);
  }
  // Lets plenty of time pass so that a timer left behind by the failed attempts would get its
  // chance to run.
  driver.advance(6);
  EXPECT_FALSE(ToolKitScreens::hasLoadingDialog(fw()));
}

TEST_F(RoomLayerTest, TheBaccaratRoomSendsItsEnterRequestThroughTheSceneRelay) {
  testing::RecordingRoomLink link;
  testing::FakeRoomCatalogue catalogue;
  // The relay takes the place of the fixture's recording callback, which is why this test builds
  // its layer without show. The callback refers to this local by reference while the layer lives
  // on until TearDown, so no room may be entered after the test body ends.
  RoomTotalController relay({ctx->bus, driver.director.scheduler(), ctx->network->dispatcher(), link, catalogue,
                             ctx->roomControllers, {}});
  addGame(kBjl, "bjl");
  driver.director.setFrameSize({1280, 720});
  // The rows come from the hall's own table instead of room(), so the id and the controller path
  // checked below are the real ones.
  layer = RoomLayer::create(fw(), 16, ctx->gameSwitch->getRoomList(16),
                            {ctx->player, controllers, slot, [&](std::int64_t id) { relay.reqEnterScene(id); }});
  ASSERT_TRUE(layer);
  scene->addChild(layer, RoomLayer::kZOrder);
  driver.advance(0.01);
  ASSERT_EQ(layer->roomButtons().size(), 1u);
  press(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"load bjl"}));
  ASSERT_EQ(link.scene.size(), 1u);
  EXPECT_EQ(link.scene[0].id, 161001);
  EXPECT_EQ(link.scene[0].name, "CS_C2M_Enter_Req");
  // Comparing the dumps checks the number, order and types of the request's values in one go: the
  // room id followed by an empty string.
  EXPECT_EQ(engine::Value(link.scene[0].values).dump(), engine::Value::list({161001, ""}).dump());
}

TEST_F(RoomLayerTest, ReturnClosesTheListOnce) {
  show(17, {room(171001, 17, 1, "")});
  // The point is taken before the first tap because the button may be gone with the layer
  // afterwards. The second tap then hits the same place and must do no harm.
  const engine::Vec2 at = UiDriver::centreOf(*layer->node("Button_return"));
  driver.tapAt(at);
  driver.tapAt(at);
  driver.advance(0.1);
  EXPECT_FALSE(layer->getParent());
}

TEST_F(RoomLayerTest, TheHelpPanelSwitchesItsListsAndCloses) {
  show(16, {room(161001, 16, 0, kBjl)});
  ASSERT_FALSE(layer->helpNode("Panel_help")->isVisible());
  // The baccarat panel's own controls, were it shown.
  layer->node("Panel_Bjl")->setVisible(true);
  driver.tap("Button_help");
  ASSERT_TRUE(layer->helpNode("Panel_help")->isVisible());
  auto* rule0 = dynamic_cast<engine::Widget*>(layer->helpNode("Button_rule0"));
  auto* rule1 = dynamic_cast<engine::Widget*>(layer->helpNode("Button_rule1"));
  EXPECT_TRUE(layer->helpNode("ListView_rule")->isVisible());
  // The button of the list on show is disabled and the other one enabled, so the enabled state
  // tells which list is open.
  EXPECT_FALSE(rule0->isEnabled());
  driver.tapAt(UiDriver::centreOf(*rule1));
  EXPECT_FALSE(layer->helpNode("ListView_rule")->isVisible());
  EXPECT_TRUE(layer->helpNode("ListView_ludan")->isVisible());
  EXPECT_TRUE(rule0->isEnabled());
  EXPECT_FALSE(rule1->isEnabled());
  driver.tapAt(UiDriver::centreOf(*layer->helpNode("Button_close")));
  EXPECT_FALSE(layer->helpNode("Panel_help")->isVisible());
  // Closing the help leaves the baccarat panel open; that one has its own back button.
  driver.tap("Button_back");
  EXPECT_FALSE(layer->node("Panel_Bjl")->isVisible());
}

TEST_F(RoomLayerTest, OpensByItsModulePathWithTheKindsRooms) {
  struct Case {
    engine::Value params;
    std::size_t rooms;
  };
  // The kind may come as a bare number or as a record with "kindId". A kind without rooms still
  // gives a window, just without buttons.
  const std::vector<Case> cases = {{engine::Value(10), 3}, {engine::Value(15), 3},
                                   {engine::Value::record({{"kindId", 17}}), 1}, {engine::Value(9), 0}};
  for (const Case& c : cases) {
    auto made = std::dynamic_pointer_cast<RoomLayer>(fw().registry().createWindow(RoomLayer::kModule, c.params));
    ASSERT_TRUE(made) << c.params.dump();
    EXPECT_EQ(made->roomButtons().size(), c.rooms) << c.params.dump();
  }
  // Opening without parameters is allowed too and ends in the state without a kind, where no panel
  // is built.
  auto empty = std::dynamic_pointer_cast<RoomLayer>(fw().registry().createWindow(RoomLayer::kModule));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->kindId());
  EXPECT_FALSE(empty->node("Panel_rooms"));
}

TEST_F(RoomLayerTest, EveryRoomOfTheTableHasItsPlatesWithTheThresholdTheHallWrites) {
  for (const SwitchRow& row : ctx->gameSwitch->rows()) {
    for (const std::string& art : {RoomLayer::bgArt(row), RoomLayer::passArt(row)})
      EXPECT_TRUE(ctx->ui->textures.addImage(art)) << art;
    // The threshold is drawn into the picture itself, so the text can be read only from the SVG
    // source, for example 106001_pass1000.svg for a limit of 1000.
    const std::string source = std::string(HALL_PACKAGE_DIR) + "/res-src/rooms/" + std::to_string(row.gameId) +
                               "_pass" + std::to_string(row.limitMoney) + ".svg";
    std::ifstream in(source);
    ASSERT_TRUE(in) << source;
    std::stringstream svg;
    svg << in.rdbuf();
    // goldText expects hundredths, hence the factor 100. The ">" and "<" pin the whole text
    // element; without the closing one, a plate for 1000 could pass as one for 100.
    EXPECT_NE(svg.str().find(">准入 " + goldText(row.limitMoney * 100) + "<"), std::string::npos) << source;
  }
}

// Off-screen pictures of three rooms and of one, at 16:9 and at 2:1.
TEST_F(RoomLayerTest, RendersWithEveryNamedNodeOnScreen) {
  ctx->player.setGoldCoinHundredths(12345);
  // Each kind with the number of buttons its table rows must give.
  const std::vector<std::pair<std::int64_t, std::size_t>> kinds = {{10, 3}, {17, 1}};
  for (engine::Size frame : {engine::Size{1280, 720}, engine::Size{2160, 1080}}) {
    for (auto [kind, count] : kinds) {
      show(kind, ctx->gameSwitch->getRoomList(kind), frame);
      ASSERT_EQ(layer->roomButtons().size(), count);
      const std::string name = "room_list_" + std::to_string(kind) + "_" + std::to_string(int(frame.width));
      ASSERT_FALSE(driver.renderPNG(name, frame).empty());
      const engine::Size visible = driver.director.getVisibleSize();
      std::vector<engine::Node*> named = {layer->node("Panel_rooms"), layer->node("Image_top"),
                                          layer->node("Button_return"), layer->node("Image_gold"),
                                          layer->node("AtlasLabel_value"), layer->node("Button_add"),
                                          layer->node("PageView_rooms")};
      for (auto* b : layer->roomButtons()) named.push_back(b);
      for (auto* n : named) {
        ASSERT_TRUE(engine::testing::shownOnScreen(n)) << (n ? n->getName() : "null");
        // The node's two opposite corners are taken to world space, so scaling by its parents is
        // included; half a unit of slack absorbs rounding.
        engine::Vec2 lo = n->convertToWorldSpace({0, 0});
        engine::Vec2 hi = n->convertToWorldSpace({n->getContentSize().width, n->getContentSize().height});
        EXPECT_TRUE(lo.x >= -0.5f && lo.y >= -0.5f && hi.x <= visible.width + 0.5f && hi.y <= visible.height + 0.5f)
            << n->getName() << " in " << name;
      }
      // The plate's own art shows at its button.
      auto* plate = layer->roomButtons()[0]->findDescendant("Image_bg_art");
      ASSERT_TRUE(plate);
      auto tex = ctx->ui->textures.addImage(RoomLayer::bgArt(ctx->gameSwitch->getRoomList(kind)[0]));
      ASSERT_TRUE(tex);
      // The two samples have to meet at one spot: in a plate 400 high, a height of 350 from the
      // bottom is row 50 from the top. The middle column is used for both.
      engine::Vec2 at = plate->convertToWorldSpace({plate->getContentSize().width / 2, 350});
      // Any colour distance below 40 passes, so small rendering differences are accepted while a
      // missing or wrong plate should stand out.
      EXPECT_LT(engine::testing::colorDistance(driver.readPixel(at),
                                               tex->pixel(tex->pixelWidth() / 2, 50)),
                40)
          << name;
      layer->removeFromParent();
    }
  }
}

}  // namespace
}  // namespace hall::rootLayer
