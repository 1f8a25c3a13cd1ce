/*
 * Checks a hall screen built on simulated services: its layout, player panel, windows, rank list,
 * scrolling ID, shape and drawing. The fixture sets up a player, registers window paths and gives
 * the screen a fake game list; show then sets the frame size, builds the layer and places it. The
 * tests drive the screen through taps, bus messages and advanced time, and read back nodes,
 * sounds, service calls and pixels. A test that shows the screen more than once removes the old
 * layer first, and preferences must be in place before show, which passes them as a raw pointer.
 */
#include "app/newHall/rootLayer/NewHallLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/RankWindow.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/rootLayer/UserHeadLayer.h"
#include "app/newHall/rootLayer/testsupport/HallScreenTest.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace hall::rootLayer {
namespace {

using testing::Window;

// The game list as the screen sees it: a node told whether it takes touches.
struct FakeGameList : engine::Node {
  // The panel that the screen passed to the factory, kept so that a test can check it is the right
  // one.
  engine::Node* panel = nullptr;
  // Each value given to the touch callback, in order, so a test can compare the whole history and
  // not just the last state.
  std::vector<bool> canTouch;
};

// The windows that the button cases below open, together with the rank window.
constexpr std::string_view kWindows[] = {NewHallLayer::kRankLayer,     NewHallLayer::kUserInfoLayer,
                                         NewHallLayer::kBankLayer,     NewHallLayer::kVipShop,
                                         NewHallLayer::kExchangeLayer, NewHallLayer::kRegisterGoldLayer,
                                         NewHallLayer::kChargeLayer,   NewHallLayer::kAgentLayer};

// Tests call show themselves, so they can change the player or the preferences before the layer is
// built.
class EarlierHallTest : public testing::HallScreenTest<NewHallLayer> {
 protected:
  void SetUp() override {
    HallScreenTest::SetUp();
    player.setFrameID(1);
    player.setVipLevel(4);
    player.setGoldCoinHundredths(123456);
    registerWindows(kWindows);
  }
  // The frame size goes in before create, so the layer is built for that shape. Each call makes a
  // new layer.
  void show(engine::Size frame = {1280, 720}) {
    driver.director.setFrameSize(frame);
    NewHallLayer::Services s{ctx->bus, player, &ranks, prefs.get()};
    s.gameList = [this](engine::Node& panel) {
      auto list = std::make_shared<FakeGameList>();
      list->panel = &panel;
      games = list;
      // The callback holds a raw pointer and so does not own the list; games and the returned
      // GameList do.
      return NewHallLayer::GameList{list, [raw = list.get()](bool on) { raw->canTouch.push_back(on); }};
    };
    place(NewHallLayer::create(fw(), std::move(s)));
  }

  // The list made last. Holding it here keeps its record readable whatever the layer does with its
  // own reference.
  std::shared_ptr<FakeGameList> games;
};

TEST(EarlierHallPictures, HeadsStopAtFiveAndFramesFollowTheirId) {
  // 5 is the last face with a picture of its own and 6 the first that falls back to it; 17 shows
  // that the cap holds further up too.
  const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5}, {17, 5}};
  for (auto [face, shown] : cases)
    EXPECT_EQ(NewHallLayer::headPicture(face), "platform/userData/res/head/icon_" + std::to_string(shown) + ".png")
        << face;
  EXPECT_EQ(NewHallLayer::framePicture(2), "platform/userData/res/frame/frame_2.png");
}

// Follows one screen from its first build through two kinds of refresh to its removal, so later
// checks rely on values set earlier in the test.
TEST_F(EarlierHallTest, BuildsInOrderAsksForBothRankListsAndFillsThePlayerPanel) {
  show();
  // The order counts as well as the contents: the list with 2 is asked for before the one with 1,
  // each for account 70001.
  EXPECT_EQ(ranks.asked,
            (std::vector<std::pair<std::string, std::int64_t>>{{"[0,2,1]", 70001}, {"[0,1,1]", 70001}}));
  EXPECT_EQ(text("Text_nickName"), "欢乐玩家");
  EXPECT_EQ(text("Text_id"), "ID:70001");
  EXPECT_EQ(text("Text_value_0"), "4");
  // SetUp gave 123456 hundredths, and 123456 / 100 is 1234.56.
  EXPECT_EQ(text("Text_value"), "1234.56");
  EXPECT_EQ(layer->node("Text_value")->getLocalZOrder(), NewHallLayer::kGoldZ);
  EXPECT_FALSE(layer->node("Panel_lobby")->isVisible());
  EXPECT_TRUE(layer->node("Panel_games")->isVisible());
  for (auto name : {"Panel_lobby", "Panel_top", "Panel_bottom"}) EXPECT_EQ(layer->node(name)->getLocalZOrder(), 1) << name;
  for (auto name : {"Button_bank", "Button_VIP", "Button_exchange", "Button_register", "Button_notice", "Button_rank",
                    "Button_songjin"})
    EXPECT_EQ(layer->node(name)->getLocalZOrder(), 1000) << name;

  // The portrait takes the placeholder's place through the stencil, under
  // the layout's frame; the player's frame sits above both.
  GameUserHead* head = layer->portrait();
  // The pointer is used below, so a missing portrait has to end the test here.
  ASSERT_TRUE(head);
  EXPECT_FALSE(layer->node("Image_tempHead")->isVisible());
  EXPECT_EQ(layer->headShown(), "platform/userData/res/head/icon_3.png");
  auto* clip = head->clipper();
  ASSERT_TRUE(clip);
  // Positions are relative to the parent, so this check gives the next one its meaning.
  EXPECT_EQ(clip->getParent(), layer->node("Panel_top"));
  EXPECT_EQ(clip->getPosition(), layer->node("Image_tempHead")->getPosition());
  EXPECT_EQ(head->getLocalZOrder(), NewHallLayer::kPortraitZ);
  EXPECT_EQ(layer->node("Image_headFrame")->getLocalZOrder(), GameUserHead::kFrameZ);
  auto* frame = layer->frameSprite();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->getLocalZOrder(), NewHallLayer::kFrameZ);
  EXPECT_FLOAT_EQ(frame->getScaleX(), NewHallLayer::kFrameScale);
  EXPECT_EQ(frame->picture().name, "platform/userData/res/frame/frame_1.png");

  // Later refreshes change the same frame sprite and cap the head.
  player.setFaceID(17);
  player.setFrameID(2);
  player.setNickName("新名字");
  // Setting the player's fields does not touch the screen; this message makes it read them again.
  // Face 17 is above the cap, hence icon_5.
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(layer->headShown(), "platform/userData/res/head/icon_5.png");
  // The same pointer as before: a refresh changes the sprite's picture instead of stacking a
  // second sprite on it.
  EXPECT_EQ(layer->frameSprite(), frame);
  EXPECT_EQ(frame->picture().name, "platform/userData/res/frame/frame_2.png");
  EXPECT_EQ(text("Text_nickName"), "新名字");
  player.setVipLevel(7);
  ctx->bus.sendMsg(MSG_BAG_UPDATE_SUCCESS);
  EXPECT_EQ(text("Text_value_0"), "7");

  // The game list comes with the games panel, off to the right, touchable.
  ASSERT_TRUE(games);
  EXPECT_EQ(games->panel, layer->node("Panel_games"));
  EXPECT_EQ(games->getParent(), layer.get());
  EXPECT_EQ(games->getName(), "gamesLayer");
  EXPECT_EQ(games->getTag(), NewHallLayer::kTagGames);
  EXPECT_EQ(games->getLocalZOrder(), NewHallLayer::kWindowZ);
  // 1280 is the whole width of the default frame.
  EXPECT_EQ(games->getPosition().x, 1280);
  // Exactly one call, with true; a repeated or a false call would also fail here.
  EXPECT_EQ(games->canTouch, std::vector<bool>{true});

  // Gone: nothing listens.
  layer->removeFromParent();
  // The fixture still holds the removed layer, so its text can be read, and it keeps the name from
  // the last refresh.
  player.setNickName("不再");
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(text("Text_nickName"), "新名字");
}

TEST_F(EarlierHallTest, MusicStartsOnlyWithANonZeroMusicPreference) {
  show();
  EXPECT_TRUE(sounds->music.empty());
  layer->removeFromParent();
  // The old layer leaves the scene before this assignment, because it was given a raw pointer to
  // whatever prefs held until now.
  prefs = std::make_unique<engine::Preferences>(engine::Preferences::defaultPath(ctx->files.writablePath()));
  prefs->setInteger("music", 0);
  show();
  EXPECT_TRUE(sounds->music.empty());
  layer->removeFromParent();
  prefs->setInteger("music", 60);
  show();
  // The list gathers entries from all three shows, so a single entry also proves that neither
  // earlier show started music.
  EXPECT_EQ(sounds->music, std::vector<std::string>{"audio/background.mp3 loop"});
}

TEST_F(EarlierHallTest, EachButtonOpensItsWindowWithItsTagAndZ) {
  show();
  struct Case {
    std::string_view control, window;
    int tag, z;
    bool shade;
  };
  // VIP and exchange share tag 103, the store and add buttons open the same window, only the
  // register window has no shade, and the user info window lies at 104 instead of 999.
  const Case cases[] = {
      {"Button_bank", NewHallLayer::kBankLayer, 1004, 999, true},
      {"Button_VIP", NewHallLayer::kVipShop, 103, 999, true},
      {"Button_exchange", NewHallLayer::kExchangeLayer, 103, 999, true},
      {"Button_register", NewHallLayer::kRegisterGoldLayer, 1013, 999, false},
      {"Button_store", NewHallLayer::kChargeLayer, 1002, 999, true},
      {"Button_add", NewHallLayer::kChargeLayer, 1002, 999, true},
      {"Button_songjin", NewHallLayer::kAgentLayer, 1015, 999, true},
      {"Image_tempHead", NewHallLayer::kUserInfoLayer, 1001, 104, true},
  };
  for (const auto& c : cases) {
    const auto effects = sounds->effects.size();
    // The placeholder itself is hidden, so its row taps the portrait that took its place.
    tap(c.control == "Image_tempHead" ? static_cast<engine::Node*>(layer->portrait()) : layer->node(c.control));
    auto now = windows();
    ASSERT_EQ(now.size(), 1u) << c.control;
    EXPECT_EQ(now[0]->path, c.window) << c.control;
    EXPECT_EQ(now[0]->getTag(), c.tag) << c.control;
    EXPECT_EQ(now[0]->getLocalZOrder(), c.z) << c.control;
    EXPECT_EQ(bool(now[0]->getShade()), c.shade) << c.control;
    EXPECT_EQ(now[0]->getPosition().x, 0) << c.control;
    // Read straight after the tap: far below 255, the window has only begun to appear.
    EXPECT_LT(int(now[0]->getOpacity()), 60) << c.control << ": fades in";
    ASSERT_GT(sounds->effects.size(), effects);
    EXPECT_EQ(sounds->effects.back(), NewHallLayer::kButtonSound);
    // Half a second lets the closed window go; if it stayed, the next row would count two windows.
    now[0]->close();
    driver.advance(0.5);
    ASSERT_TRUE(windows().empty()) << c.control;
  }
  // The notice button only clicks; a second portrait tap opens no second window.
  const auto before = sounds->effects.size();
  tap("Button_notice");
  EXPECT_TRUE(windows().empty());
  ASSERT_EQ(sounds->effects.size(), before + 1);
  EXPECT_EQ(sounds->effects.back(), "audio/click_audio.mp3");
  tap(layer->portrait());
  // The window's shade takes taps; the screen itself refuses a second one.
  layer->onPortraitTouched();
  EXPECT_EQ(windows().size(), 1u);
}

// The first answer makes the window and later ones reuse it; the button only shows what is already
// there.
TEST_F(EarlierHallTest, RankAnswersMakeOneHiddenWindowThatTheRankButtonShows) {
  show();
  // Before any answer the button only plays its sound.
  tap("Button_rank");
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(sounds->effects.back(), NewHallLayer::kButtonSound);

  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(3));
  auto* rank = dynamic_cast<Window*>(layer->rankWindowNode());
  ASSERT_TRUE(rank);
  EXPECT_FALSE(rank->isVisible());
  EXPECT_EQ(rank->getLocalZOrder(), 999);
  // The first answer leaves no recorded call; after the other two, the record is phone and then
  // income.
  EXPECT_TRUE(rank->calls.empty());
  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(2));
  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(1));
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(rank->calls, (std::vector<std::string>{"phone", "income"}));

  tap("Button_rank");
  EXPECT_TRUE(rank->isVisible());
  EXPECT_EQ(rank->calls.back(), "scroll");
  // Straight after the tap the fade is still under way; a quarter of a second is enough for it to
  // reach 255.
  EXPECT_LT(rank->getOpacity(), 255);
  driver.advance(0.25);
  EXPECT_EQ(rank->getOpacity(), 255);
  ASSERT_TRUE(rank->getShade());
  EXPECT_EQ(rank->getShade()->getParent(), layer.get());
  // 997 is below the window's 999, so the shade does not cover the window it belongs to.
  EXPECT_EQ(rank->getShade()->getLocalZOrder(), 997);
}

TEST_F(EarlierHallTest, ALongIdScrollsAndComesBackWhileTheShortOneStays) {
  show();
  auto* user = dynamic_cast<engine::Widget*>(layer->node("Panel_user"));
  auto* id = layer->node("Text_id");
  // The resting place, read before any touch; both the short and the long ID must end here.
  const float x0 = id->getPosition().x;
  // "ID:70001" fits: a touch moves nothing and the panel keeps taking touches.
  tap(user);
  driver.advance(0.5);
  EXPECT_FLOAT_EQ(id->getPosition().x, x0);
  EXPECT_TRUE(user->isTouchEnabled());

  player.setAccountID(1234567890123456789);
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  // The text's width less the room to the right of x0, plus 5. A 300 wide text at 20 in a 200 wide
  // panel would overflow by 300 - 180 + 5 = 125.
  const float overflow = id->getContentSize().width - (user->getContentSize().width - x0) + 5;
  ASSERT_GT(overflow, 0);
  tap(user);
  // Touches stay off during the scroll, so a second tap cannot start another one from a shifted
  // position.
  EXPECT_FALSE(user->isTouchEnabled());
  // The scroll takes a hundredth of a second per unit, so an overflow of 125 needs 1.25 seconds
  // each way.
  driver.advance(overflow * 0.01);
  EXPECT_NEAR(id->getPosition().x, x0 - overflow, 1);
  driver.advance(overflow * 0.01 + 0.05);
  EXPECT_NEAR(id->getPosition().x, x0, 0.01);
  EXPECT_TRUE(user->isTouchEnabled());
}

TEST_F(EarlierHallTest, WideWindowsSqueezeTheScreenAndKeepTheBarControlsInShape) {
  struct Case {
    engine::Size frame;
    bool wide;
  };
  // The width to height ratios are about 1.78, 2.17 and 1.33; only the middle one counts as wide.
  for (Case c : {Case{{1280, 720}, false}, Case{{2340, 1080}, true}, Case{{1024, 768}, false}}) {
    show(c.frame);
    const engine::Size visible = driver.director.getVisibleSize();
    const float sy = visible.height / 720;
    EXPECT_EQ(layer->isWide(), c.wide) << c.frame.width;
    EXPECT_EQ(layer->windowPosition().x, 0) << c.frame.width;
    // The background fills the window either way.
    auto* bg = layer->node("Image_bg");
    // Two opposite corners in world space show the drawn size after every parent's scale has been
    // applied.
    engine::Vec2 lo = bg->convertToWorldSpace({0, 0});
    engine::Vec2 hi = bg->convertToWorldSpace({bg->getContentSize().width, bg->getContentSize().height});
    EXPECT_NEAR(lo.y, 0, 0.5) << c.frame.width;
    EXPECT_NEAR(hi.y, visible.height, 0.5) << c.frame.width;
    EXPECT_NEAR(hi.x - lo.x, visible.width, 0.5) << c.frame.width;
    // A bar button keeps its own height and stays inside the window.
    auto* rank = layer->node("Button_rank");
    engine::Vec2 b0 = rank->convertToWorldSpace({0, 0});
    engine::Vec2 b1 = rank->convertToWorldSpace({rank->getContentSize().width, rank->getContentSize().height});
    // 0.85 of the button's own height is expected at each shape, so the layer's squeeze must not
    // reach the button's drawn height.
    EXPECT_NEAR(b1.y - b0.y, rank->getContentSize().height * 0.85f, 0.5) << c.frame.width;
    EXPECT_GE(b0.y, -0.5);
    auto* vip = layer->node("Button_VIP");
    EXPECT_LE(vip->convertToWorldSpace({0, vip->getContentSize().height}).y, visible.height + 0.5) << c.frame.width;
    // Only the wide shape scales the layer itself; otherwise its scale stays 1.
    EXPECT_NEAR(layer->getScaleY(), c.wide ? sy : 1, 1e-4) << c.frame.width;
    // The touch catcher covers the window.
    EXPECT_NEAR(layer->node("Panel_touch")->getScaleY(), sy, 1e-4);
    layer->removeFromParent();
  }
}

TEST_F(EarlierHallTest, TheCoinAnimationTakesTheGoldIconsPlace) {
  show();
  auto* icon = layer->node("icon");
  // The test starts the swap itself, so the icon looked up before it can be compared with the
  // coin.
  layer->addSpine();
  auto* coin = dynamic_cast<engine::Armature*>(layer->coinAnimation());
  ASSERT_TRUE(coin);
  EXPECT_FALSE(icon->isVisible());
  EXPECT_EQ(coin->getParent(), icon->getParent());
  EXPECT_EQ(coin->getPosition(), icon->getPosition());
  EXPECT_FLOAT_EQ(coin->getScaleX(), 1.5f);
  EXPECT_GT(coin->animationCount(), 0u);
}

TEST_F(EarlierHallTest, DrawsThePortraitRoundAtBothShapes) {
  for (engine::Size frame : {engine::Size{1280, 720}, engine::Size{2340, 1080}}) {
    show(frame);
    driver.advance(0.5);
    // The frame has to be drawn before pixels are read from it; the width in the name keeps the
    // two pictures apart.
    ASSERT_FALSE(driver.renderPNG("earlier_hall_" + std::to_string(int(frame.width)), frame).empty());
    GameUserHead* head = layer->portrait();
    const engine::Size s = head->getContentSize();
    // The head's middle shows its picture; its box's corner shows the bar.
    auto mid = driver.readPixel(head->convertToWorldSpace({s.width / 2, s.height * 0.2f}));
    auto corner = driver.readPixel(head->convertToWorldSpace({2, 2}));
    // 48 is the middle of a 96 wide picture. The row is 96 * 0.8 = 76.8, cut to 76, counted from
    // the top, which matches the point 0.2 of the height above the bottom.
    auto texel = head->picture().texture->pixel(48, int(96 * 0.8f));
    // The three channel differences are added up: under 40 counts as the same colour, over 40 as
    // another.
    EXPECT_LT(std::abs(mid.r - texel.r) + std::abs(mid.g - texel.g) + std::abs(mid.b - texel.b), 40) << frame.width;
    EXPECT_GT(std::abs(corner.r - texel.r) + std::abs(corner.g - texel.g) + std::abs(corner.b - texel.b), 40)
        << frame.width;
    layer->removeFromParent();
  }
}

}  // namespace
}  // namespace hall::rootLayer
