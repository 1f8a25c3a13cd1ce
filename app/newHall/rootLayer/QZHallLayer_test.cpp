/*
 * Drives the hall screen on a simulated clock with touches and bus messages, then reads back what
 * it shows, opens, plays and sends. The first fixture places the screen without an application
 * context, so the top bar, windows, carousel, badge and idle animations run while the tiles stay
 * inert. A second fixture builds on it, puts the screen on a hall scene with the context, and
 * records what entering a game sends to the relay. Player, preference and frame settings that the
 * screen reads while it is built must be in place before it is shown, and timed effects need the
 * driver's clock advanced before they are checked.
 */
#include "app/newHall/rootLayer/QZHallLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/GameController.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/ui/ZxrPageView.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/control/testsupport/FakeRelay.h"
#include "app/hall/main/model/RoomData.h"
#include "app/newHall/RankWindow.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/rootLayer/testsupport/HallScreenTest.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Preferences.h"
#include "engine/render/TextureCache.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/UiDriver.h"
#include "native/HostApi.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

namespace hall::rootLayer {
namespace {

using engine::Color4B;
using engine::testing::colorDistance;

using testing::Window;

// Passed to registerWindows so that each path opens a recording Window. The room list's path is
// left out because it opens from a tile, on the scene, and its own test registers it.
constexpr std::string_view kAllWindows[] = {
    QZHallLayer::kRankLayer,     QZHallLayer::kUserInfoLayer,      QZHallLayer::kBankLayer,
    QZHallLayer::kVipShop,       QZHallLayer::kExchangeLayer,      QZHallLayer::kRegisterGoldLayer,
    QZHallLayer::kChargeLayer,   QZHallLayer::kAgentLayer,         QZHallLayer::kMailLayer,
    QZHallLayer::kShareLayer,    QZHallLayer::kNoticeLayer};

// Works without Services::ctx, so a tile tap in these tests has nothing to act on. Tests that
// enter games need the derived fixture further down.
class HallScreenTest : public testing::HallScreenTest<QZHallLayer> {
 protected:
  // The frame size is set before the screen is created, because the screen fits itself to the
  // window's shape. A null prefs is valid and means no music.
  void show(engine::Size frame = {1280, 720}) {
    driver.director.setFrameSize(frame);
    place(QZHallLayer::create(fw(), {ctx->bus, player, &ranks, prefs.get()}));
  }
};

TEST(HallScreenHeads, FaceIdsNameTheirPictures) {
  // Ids 1 to 10 are the women and 11 to 20 the men, numbered from 1 again: 12 gives 12 - 10 = 2,
  // written 02. The cases 10 and 20 pin the two-digit end of each range, where no zero is put in
  // front.
  const std::map<int, std::string> cases = {{1, "head_mwoman_01.png"}, {3, "head_mwoman_03.png"},
                                            {10, "head_mwoman_10.png"}, {11, "head_mman_01.png"},
                                            {12, "head_mman_02.png"},   {20, "head_mman_10.png"}};
  for (const auto& [face, name] : cases) EXPECT_EQ(QZHallLayer::getHead(face), name) << face;
}

TEST_F(HallScreenTest, TopBarShowsNameGoldAndPortraitAndFollowsThePlayer) {
  // Amounts are held in hundredths and shown without trailing zeros: 505 reads 5.05, 700 reads 7,
  // and further down 0 reads 0 and 12345 reads 123.45.
  player.setGoldCoinHundredths(505);
  player.setBankGoldCoinHundredths(700);
  show();
  EXPECT_EQ(text("text_userName"), "欢乐玩家");
  EXPECT_EQ(text("bmfont_userCoinsText"), "5.05");
  EXPECT_EQ(text("bmfont_userBoxGoldText"), "7");
  EXPECT_EQ(layer->headFrame(), "head_mwoman_03.png");
  EXPECT_FLOAT_EQ(layer->node("image_portrait")->getScaleX(), QZHallLayer::kHeadScale);
  EXPECT_FALSE(layer->node("sprite_vipSpr")->isVisible());

  // Both broadcasts refresh; ids outside the sheet's show the default.
  player.setGoldCoinHundredths(0);
  // Face 12 follows face 3, so the new portrait shows that the broadcast refreshes the picture as
  // well as the gold.
  player.setFaceID(12);
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(text("bmfont_userCoinsText"), "0");
  EXPECT_EQ(layer->headFrame(), "head_mman_02.png");
  // 0 and 21 are the nearest ids on either side of the valid 1 to 20; -3 and 105 lie further out.
  // The safe-box gold changes in the same pass, so the bag broadcast is seen to refresh both.
  for (int face : {0, 21, -3, 105}) {
    player.setFaceID(face);
    player.setBankGoldCoinHundredths(12345);
    ctx->bus.sendMsg(MSG_BAG_UPDATE_SUCCESS);
    EXPECT_EQ(layer->headFrame(), QZHallLayer::kDefaultHead) << face;
    EXPECT_EQ(text("bmfont_userBoxGoldText"), "123.45");
  }

  // Once the screen has gone, nothing listens.
  layer->removeFromParent();
  // The fixture still holds the removed screen, so its label can be read. A listener left on the
  // bus would turn the text from 0 to 0.99.
  player.setGoldCoinHundredths(99);
  ctx->bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS);
  EXPECT_EQ(text("bmfont_userCoinsText"), "0");
}

TEST_F(HallScreenTest, AsksForBothRankListsAndMusicOnlyWhenItsPreferenceIsSet) {
  show();
  // Building the screen is enough to send both requests, in this order; no tap is involved.
  ASSERT_EQ(ranks.asked.size(), 2u);
  EXPECT_EQ(ranks.asked[0].first, "[0,2,1]");
  EXPECT_EQ(ranks.asked[1].first, "[0,1,1]");
  EXPECT_EQ(ranks.asked[0].second, 70001);
  EXPECT_TRUE(sounds->music.empty());
  layer->removeFromParent();

  prefs = std::make_unique<engine::Preferences>(engine::Preferences::defaultPath(ctx->files.writablePath()));
  // A stored 0 has to count as off, just like having no preferences at all. Each value is stored
  // before its own show, since the music starts as the screen is built.
  prefs->setInteger("music", 0);
  show();
  EXPECT_TRUE(sounds->music.empty());
  layer->removeFromParent();
  prefs->setInteger("music", 40);
  show();
  EXPECT_EQ(sounds->music, std::vector<std::string>{"audio/background.mp3 loop"});
}

TEST_F(HallScreenTest, RankRepliesFillOneHiddenWindowThatTheRankButtonShows) {
  // Before any reply the button has no window to show.
  show();
  // The tap still plays the button sound although there is nothing to show, so the sound does not
  // depend on a window opening.
  tap("button_rankBtn");
  EXPECT_TRUE(windows().empty());
  EXPECT_EQ(sounds->effects.back(), QZHallLayer::kButtonSound);
  registerWindows(kAllWindows);
  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(3));  // an unknown type makes the window, fills nothing
  auto* rank = dynamic_cast<Window*>(layer->rankWindowNode());
  ASSERT_TRUE(rank);
  EXPECT_FALSE(rank->isVisible());
  EXPECT_EQ(rank->getLocalZOrder(), QZHallLayer::kRankZ);
  EXPECT_TRUE(rank->calls.empty());
  // Both replies must land in the window that the first message made, hence the same pointer and a
  // single entry in made. Type 2 fills the phone list and type 1 the income list, in the order the
  // replies arrive.
  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(2));
  ctx->bus.sendMsg(MSG_TODAY_RANK_ASK, reply(1));
  EXPECT_EQ(layer->rankWindowNode(), rank);
  EXPECT_EQ(made.size(), 1u);
  ASSERT_EQ(rank->calls.size(), 2u);
  // rfind with position 0 can match only at the very start, so this is a prefix check that ignores
  // whatever arguments follow the name.
  EXPECT_EQ(rank->calls[0].rfind("phone", 0), 0u);
  EXPECT_EQ(rank->calls[1].rfind("income", 0), 0u);

  // The tap reveals the existing window instead of making one, scrolls it and starts the fade. The
  // fade takes 0.2 s, so the opacity is below 255 right after the tap and full once 0.25 s have
  // passed.
  tap("button_rankBtn");
  EXPECT_TRUE(rank->isVisible());
  EXPECT_EQ(rank->calls.back(), "scroll");
  EXPECT_LT(rank->getOpacity(), 255);
  driver.advance(0.25);
  EXPECT_EQ(rank->getOpacity(), 255);
  // The shade is a child of the screen, not of the window, and its order is below the window's
  // 999. It therefore covers the hall's controls and leaves the window in front.
  auto* shade = rank->getShade();
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->getParent(), layer.get());
  EXPECT_EQ(shade->getLocalZOrder(), 997);
}

TEST_F(HallScreenTest, EachControlOpensANewWindowOfItsModule) {
  registerWindows(kAllWindows);
  show();
  // One row for each control: the module it opens, the tag the window carries and whether a shade
  // goes behind it. Tags are not unique to a module: the VIP shop and the exchange share 103, and
  // the agent, mail, share and notice windows share 1015. Only the register window comes without a
  // shade.
  struct Case {
    std::string_view control, window;
    int tag;
    bool shade;
  };
  const Case cases[] = {
      {"button_safeBtn", QZHallLayer::kBankLayer, 1004, true},
      {"button_safeBox", QZHallLayer::kBankLayer, 1004, true},
      {"Button_VIP", QZHallLayer::kVipShop, 103, true},
      {"button_exchangeBtn", QZHallLayer::kExchangeLayer, 103, true},
      {"Button_register", QZHallLayer::kRegisterGoldLayer, 1013, false},
      {"button_shopBtn", QZHallLayer::kChargeLayer, 1002, true},
      {"button_buyCoin", QZHallLayer::kChargeLayer, 1002, true},
      {"Button_add", QZHallLayer::kChargeLayer, 1002, true},
      {"button_downloadEWMnew", QZHallLayer::kAgentLayer, 1015, true},
      {"button_mailBtn", QZHallLayer::kMailLayer, 1015, true},
      {"button_downloadEWM", QZHallLayer::kShareLayer, 1015, true},
      {"button_activtyNoticeBtn", QZHallLayer::kNoticeLayer, 1015, true},
  };
  for (const auto& c : cases) {
    // Both counts are read anew for each control, so the checks measure what this tap added and do
    // not depend on the rounds before it.
    const auto before = windows().size();
    const auto sounds0 = sounds->effects.size();
    tap(c.control);
    auto now = windows();
    ASSERT_EQ(now.size(), before + 1) << c.control;
    Window* w = now.back();
    EXPECT_EQ(w->path, c.window) << c.control;
    EXPECT_EQ(w->getTag(), c.tag) << c.control;
    EXPECT_EQ(w->getLocalZOrder(), QZHallLayer::kWindowZ) << c.control;
    EXPECT_EQ(bool(w->getShade()), c.shade) << c.control;
    // A fade over 0.2 s passes 40 of 255 after about 0.03 s, so this must be read straight after
    // the tap. It tells a window that fades in from one that appears at full opacity.
    EXPECT_LT(int(w->getOpacity()), 40) << c.control << ": fades in";
    ASSERT_GT(sounds->effects.size(), sounds0);
    EXPECT_EQ(sounds->effects.back(), QZHallLayer::kButtonSound);
    // The window is closed and given half a second before the next control is tapped, so that it
    // does not lie over that control.
    w->close();
    driver.advance(0.5);
  }
}

TEST_F(HallScreenTest, ThePortraitOpensOnePersonalWindowAndMissingModulesLogOnce) {
  show();
  // Every window is in this build: take one out to see its line.
  fw().registry().registerWindow(QZHallLayer::kChargeLayer, nullptr);
  tap("button_shopBtn");
  tap("button_shopBtn");
  int missing = 0;
  // Each matching line adds one, so two taps on the missing module must leave a total of 1.
  for (const auto& line : log.lines()) missing += line.find(QZHallLayer::kChargeLayer) != std::string::npos;
  EXPECT_EQ(missing, 1);
  EXPECT_TRUE(windows().empty());

  registerWindows(kAllWindows);
  tap("image_portraitFrame");
  auto now = windows();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->path, QZHallLayer::kUserInfoLayer);
  EXPECT_EQ(now[0]->getTag(), QZHallLayer::kTagUserInfo);
  EXPECT_EQ(now[0]->getLocalZOrder(), QZHallLayer::kUserInfoZ);
  // The first window is still open here. The second tap must find it and leave it alone, where a
  // second window would raise the count to 2.
  tap("image_portraitFrame");
  EXPECT_EQ(windows().size(), 1u);
}

// Windows wider than 1.78:1 squeeze the design's height into the window;
// 16:9 ones are the design itself. The background covers the window either way.
TEST_F(HallScreenTest, WideWindowsScaleTheScreenAndOpenWindowsAtZero) {
  // The expected vertical scale for a frame; 1 also stands for not wide. 2160x1080 has the aspect
  // 2.0, above 1.78, so the design's width of 1280 leaves 1280 / 2 = 640 points of height, and 640
  // / 720 is the scale. 1920x1080 has 1.7778, just below the limit, and must stay unscaled.
  struct Case {
    engine::Size frame;
    float sy;
  };
  for (Case c : {Case{{2160, 1080}, 640.0f / 720}, Case{{1920, 1080}, 1}, Case{{1280, 720}, 1}}) {
    show(c.frame);
    EXPECT_EQ(layer->isWide(), c.sy != 1) << c.frame.width;
    EXPECT_FLOAT_EQ(layer->getScaleX(), 1) << c.frame.width;
    EXPECT_NEAR(layer->getScaleY(), c.sy, 1e-4) << c.frame.width;
    // With a horizontal scale of 1, (W / sx - W) / 2 is 0 for every shape, so windows open at the
    // left edge even when the height is squeezed.
    EXPECT_EQ(layer->windowPosition().x, 0);
    auto* bg = layer->node("image_bg");
    // The background's own corners are taken to world space, which includes the layer's scale.
    // They have to meet the visible area's corners within half a point, or a strip of the window
    // would stay uncovered.
    engine::Vec2 lo = bg->convertToWorldSpace({0, 0});
    engine::Vec2 hi = bg->convertToWorldSpace({bg->getContentSize().width, bg->getContentSize().height});
    engine::Size visible = driver.director.getVisibleSize();
    EXPECT_NEAR(lo.x, 0, 0.5);
    EXPECT_NEAR(lo.y, 0, 0.5);
    EXPECT_NEAR(hi.x, visible.width, 0.5);
    EXPECT_NEAR(hi.y, visible.height, 0.5) << c.frame.width;
    layer->removeFromParent();
  }
}

TEST_F(HallScreenTest, TheCarouselShowsBannerTwoFirstAndKeepsItsRhythmAfterASwipe) {
  show();
  auto* pv = layer->carousel();
  ASSERT_TRUE(pv);
  auto& pages = pv->getSuper();
  ASSERT_EQ(pages.getPageCount(), 2);
  auto* first = dynamic_cast<engine::Sprite*>(pages.getItems()[0]->getChildren()[0].get());
  ASSERT_TRUE(first);
  // Compares texture objects, not names: the cache is expected to hand back the object the page
  // already uses for the same path.
  EXPECT_EQ(first->getTexture(), ctx->ui->textures.addImage(QZHallLayer::kBanner2));
  ASSERT_EQ(pv->dots().size(), 2u);
  auto* panel = layer->node("panel_adPanel");
  const float mid = panel->getContentSize().width / 2;
  // The dots are 40 points apart and centred on the panel, so two of them sit 20 points to either
  // side of the middle.
  EXPECT_NEAR(pv->dots()[0]->getPosition().x, mid - 20, 0.01);
  EXPECT_NEAR(pv->dots()[1]->getPosition().x, mid + 20, 0.01);
  EXPECT_NEAR(pv->dots()[0]->getPosition().y, panel->getContentSize().height / 12, 0.01);

  auto pageAt = [&](double t) {
    driver.advance(t);
    return pages.getCurrentPage();
  };
  // Each 4 s step shows the page at counter mod 2 and then raises the counter. At 4 s the counter
  // 0 gives the page already shown, at 8 s 1 gives the second, and at 12 s 2 gives the first again
  // and leaves the counter at 3. getCurrentPage counts from 1 while selectedDot counts from 0.
  EXPECT_EQ(pageAt(4.0), 1);  // the first step stays
  EXPECT_EQ(pageAt(3.9), 1);
  EXPECT_EQ(pageAt(0.5), 2);  // 8 s: banner 1
  EXPECT_EQ(layer->selectedDot(), 1);
  EXPECT_EQ(pageAt(3.6), 1);  // 12 s: back
  EXPECT_EQ(layer->carouselCounter(), 3);

  // A swipe moves the dots at once and leaves the counter alone.
  engine::Vec2 c = engine::testing::UiDriver::centreOf(*panel);
  // Forty points to the left is well beyond the 10 that turn a page. The half second lets the turn
  // finish before the page is read.
  driver.drag(c, {c.x - 40, c.y});
  driver.advance(0.5);
  EXPECT_EQ(pages.getCurrentPage(), 2);
  EXPECT_EQ(layer->selectedDot(), 1);
  EXPECT_EQ(layer->carouselCounter(), 3);
  EXPECT_EQ(pageAt(3.6), 2);  // 16 s: page (3 mod 2) = 1, the second
}

TEST_F(HallScreenTest, BadgeBurstsComeEveryFiveSecondsAndGoWhenTheyEnd) {
  show();
  auto* badge = layer->badgeNode();
  ASSERT_TRUE(badge);
  // Counts only children with the burst's name, because the badge also has four permanent
  // children.
  auto bursts = [&] {
    int n = 0;
    for (auto& c : badge->getChildren()) n += c->getName() == "badge_effect";
    return n;
  };
  EXPECT_EQ(badge->getChildren().size(), 4u);
  driver.advance(4.9);
  EXPECT_EQ(bursts(), 0);
  driver.advance(0.2);
  EXPECT_EQ(bursts(), 1);
  int most = 0;
  for (int i = 0; i < 600; ++i) {
    driver.advance(0.1);
    // The loop covers 60 s, about twelve more bursts. The highest count must stay at 1, since
    // bursts that were not removed at their end would pile up; the four permanent children plus
    // one burst give the limit of 5 below.
    most = std::max(most, bursts());
  }
  EXPECT_EQ(most, 1);
  EXPECT_LE(badge->getChildren().size(), 5u);
}

// The idle rows loop without drift; tiles 2, 3 and 5 keep still.
TEST_F(HallScreenTest, IdleAnimationsReturnTheirPartsAtTheEndOfEachLoop) {
  show();
  // Each row's length in twentieths of a second.
  const std::map<std::string, int> period = {
      {"hlby_4_104", 22}, {"hlby_5_105", 59}, {"hlby_6_106", 58}, {"hlby_7_107", 54}, {"brnn_5_5", 50},
      {"brnn_3_3", 26},   {"brnn_3_3_0", 26}, {"brnn_2_2", 50},   {"brnn_4_4", 54},   {"lhd_4_4", 44},
      {"lhd_3_3", 54},    {"lhd_2_2", 58},    {"bjl_4_4", 58},    {"bjl_5_5", 66},    {"bjl_6_6", 78},
      {"bjl_7_7", 84},    {"bjl_2_2", 84},    {"zjh_3_3", 90},    {"zjh_2_2", 72}};
  // A part's pose as it stood before the clock ran, with its loop length in steps of 0.05 s. The
  // node pointer is borrowed from the screen, which has to stay alive while the list is used.
  struct Start {
    engine::Node* n;
    int period;
    engine::Vec2 pos;
    float rot, sx, sy;
    int opacity;
  };
  std::vector<Start> parts;
  for (const char* t : {"fileNode_fishBtn", "fileNode_brnnBtn", "fileNode_lhdBtn", "fileNode_baijialeBtn", "fileNode_zjhBtn"})
    for (auto& c : layer->node(t)->findDescendant("button_gameBtn")->getChildren()) {
      ASSERT_TRUE(period.contains(c->getName())) << c->getName();
      parts.push_back({c.get(), period.at(c->getName()), c->getPosition(), c->getRotation(), c->getScaleX(),
                       c->getScaleY(), c->getOpacity()});
    }
  // Equals the number of rows in the period table. Together with the name check above, it catches
  // a part missing from the layout as well as one that has no row.
  EXPECT_EQ(parts.size(), 19u);
  for (const char* still : {"fileNode_shzBtn", "fileNode_tbnnBtn", "fileNode_superFruitBtn"})
    EXPECT_TRUE(layer->node(still)->findDescendant("button_gameBtn")->getChildren().empty()) << still;
  // Moves, turns and fades come back; scales are absolute, so a loop that
  // ends on another scale than it began (two rows do) still ends each time
  // on the same one.
  std::set<std::string> moved;
  std::map<std::string, std::pair<float, float>> endScale;
  // 270 steps of 0.05 s are 13.5 s. The longest loop, 90 steps or 4.5 s, therefore ends three
  // times, and the shortest, 22 steps, twelve times, which gives drift room to add up.
  for (int step = 1; step <= 3 * 90; ++step) {
    driver.advance(0.05);
    for (const auto& s : parts) {
      // The margins absorb rounding in a single loop; an error that grew with each loop would
      // leave them. Scale is kept out of this test because it is compared separately, against the
      // end of the first loop.
      const bool home = std::abs(s.n->getPosition().x - s.pos.x) < 0.6f && std::abs(s.n->getPosition().y - s.pos.y) < 0.6f &&
                        std::abs(s.n->getRotation() - s.rot) < 0.6f && std::abs(s.n->getOpacity() - s.opacity) < 8;
      if (!home || std::abs(s.n->getScaleX() - s.sx) > 0.01f || std::abs(s.n->getScaleY() - s.sy) > 0.01f)
        moved.insert(s.n->getName());
      if (step % s.period != 0) continue;
      EXPECT_TRUE(home) << s.n->getName() << " after " << step / 20.0 << " s";
      // The first loop's end stores the scale and later ends are compared with it. Here first is
      // the inserted flag of try_emplace, true only when the name was new.
      auto [it, first] = endScale.try_emplace(s.n->getName(), s.n->getScaleX(), s.n->getScaleY());
      if (!first) {
        EXPECT_NEAR(s.n->getScaleX(), it->second.first, 0.01f) << s.n->getName();
        EXPECT_NEAR(s.n->getScaleY(), it->second.second, 0.01f) << s.n->getName();
      }
    }
  }
  // moved holds names, so equal sizes mean that every part left its starting pose at some time and
  // that no two parts share a name.
  EXPECT_EQ(moved.size(), parts.size());
}

// Nodes that must be visible with their centre inside the window at both shapes. Renaming one in
// the layout makes the drawing test fail with that name.
constexpr const char* kNamed[] = {
    "image_bg", "image_topBar", "panel_userInfoPanel", "node_portrait", "image_portraitFrame", "image_portrait",
    "text_userName", "button_buyCoin", "bmfont_userCoinsText", "Button_add", "button_safeBox",
    "bmfont_userBoxGoldText", "panel_upRightPanel", "node_activity1", "panel_adPanel", "scrollView_littlegamescroll",
    "button_rankBtn", "button_safeBtn", "Button_VIP", "button_exchangeBtn", "Button_register", "button_shopBtn",
    "button_downloadEWMnew", "button_mailBtn", "button_downloadEWM", "button_activtyNoticeBtn", "fileNode_fishBtn",
    "fileNode_brnnBtn", "fileNode_shzBtn", "fileNode_tbnnBtn", "fileNode_lhdBtn", "fileNode_superFruitBtn",
    "fileNode_baijialeBtn", "fileNode_zjhBtn"};

// The pictures a player sees at both window shapes: the skins' own pixels
// at a button and at the background.
TEST_F(HallScreenTest, DrawsTheHallArtAtBothShapes) {
  player.setGoldCoinHundredths(12345);
  for (engine::Size frame : {engine::Size{1280, 720}, engine::Size{2160, 1080}}) {
    show(frame);
    driver.advance(0.5);
    ASSERT_FALSE(driver.renderPNG("hall_screen_" + std::to_string(int(frame.width)), frame).empty());
    EXPECT_EQ(text("bmfont_userCoinsText"), "123.45");
    // Every named node of the screen is shown and lies inside the window.
    const engine::Size visible = driver.director.getVisibleSize();
    for (const char* name : kNamed) {
      auto* n = layer->node(name);
      ASSERT_TRUE(engine::testing::shownOnScreen(n)) << name;
      engine::Vec2 mid = engine::testing::UiDriver::centreOf(*n);
      EXPECT_TRUE(mid.x >= 0 && mid.x <= visible.width && mid.y >= 0 && mid.y <= visible.height)
          << name << " at " << mid.x << "," << mid.y << " in a window of " << frame.width;
    }
    // Reads the source picture at a fraction of its size, with fy counted from the top. Fractions
    // must stay below 1, because 1 would index one past the last pixel.
    auto pixelOf = [&](std::string_view file, float fx, float fy) {
      auto tex = ctx->ui->textures.addImage(file);
      EXPECT_TRUE(tex) << file;
      return tex ? tex->pixel(int(fx * tex->pixelWidth()), int(fy * tex->pixelHeight())) : Color4B{};
    };
    auto* shop = layer->node("button_shopBtn");
    engine::Vec2 at = shop->convertToWorldSpace({shop->getContentSize().width * 0.85f, shop->getContentSize().height / 2});
    EXPECT_LT(colorDistance(driver.readPixel(at), pixelOf("dt/image/btn/dt_shop.png", 0.85f, 0.5f)), 40) << frame.width;
    auto* bg = layer->node("image_bg");
    // The point lies 20 points above the background's bottom edge, at half its width of 1280.
    // Nodes count y from the bottom and pictures from the top, so the matching fraction is 1 - 20
    // / 720. The distance of 40 leaves room for filtering and scaling.
    engine::Vec2 ground = bg->convertToWorldSpace({640, 20});
    EXPECT_LT(colorDistance(driver.readPixel(ground), pixelOf("dt/image/dt_hall_bg.jpg", 0.5f, 1 - 20.0f / 720)), 40);
    layer->removeFromParent();
  }
}


// ---- Game tiles ----------------------------------------------------------

struct TestGame final : GameController {
  // A borrowed list that both test controllers write to, so the order of calls is kept across the
  // two.
  std::vector<std::string>* calls;
  explicit TestGame(std::vector<std::string>* c) : calls(c) {}
  void atuoClearGameNetData() override { calls->push_back("clear"); }
  void releaseInstance() override { calls->push_back("release"); }
};

// On a hall scene, every tile's game open, game updates off (every game
// installed and current) and the scene relay recorded.
class HallTilesTest : public HallScreenTest {
 protected:
  void SetUp() override {
    HallScreenTest::SetUp();
    hall = SceneBase::create<hall::testing::TestScene>(fw(), "TotalScene");
    driver.director.replaceScene(hall);
    driver.scene = hall;
    // Lets the director take up the replaced scene before anything is added to it.
    driver.advance(0.01);
    std::set<int> open;
    // Kinds 10 to 17 belong to tiles 0 to 7 in order: the kind is the tile number plus 10.
    for (int k = 10; k <= 17; ++k) open.insert(k);
    ctx->funcOpenList = open;
    ctx->conf.UPDATE_GAME = false;
    // The tiles' tests register their own controllers in place of the
    // compiled-in games.
    ctx->gameControllers = GameControllerRegistry();
    // Cleared first so that the old controller is gone before its successor is built. Assigning
    // alone would construct the new one while the old one still existed beside it on the same bus.
    ctx->roomTotal.reset();
    ctx->roomTotal = std::make_unique<RoomTotalController>(RoomTotalController::Deps{
        ctx->bus, driver.director.scheduler(), ctx->network->dispatcher(), relay, *ctx->roomCatalogue,
        ctx->roomControllers, RoomServices{}});
  }
  // The order matters: the screen goes first, then the slot lets go of a controller that is a
  // member of this fixture, then the room controller is dropped while the relay still exists. The
  // base teardown comes last because these steps still use ctx.
  void TearDown() override {
    if (layer) layer->removeFromParent();
    layer.reset();
    ctx->gameController.replace(nullptr);
    ctx->roomTotal.reset();
    hall.reset();
    HallScreenTest::TearDown();
  }
  // Unlike show, this passes the context, which is what makes the tiles work, and adds the screen
  // to the hall scene.
  void showTiles() {
    driver.director.setFrameSize({1280, 720});
    layer = QZHallLayer::create(fw(), {ctx->bus, player, &ranks, nullptr, ctx.get()});
    ASSERT_TRUE(layer);
    hall->addChild(layer);
    driver.advance(0.01);
  }
  engine::Widget* button(int tile) {
    static constexpr const char* names[] = {"fileNode_fishBtn", "fileNode_brnnBtn", "fileNode_shzBtn", "fileNode_tbnnBtn",
                                            "fileNode_lhdBtn", "fileNode_superFruitBtn", "fileNode_baijialeBtn", "fileNode_zjhBtn"};
    return dynamic_cast<engine::Widget*>(layer->node(names[tile])->findDescendant("button_gameBtn"));
  }
  // A touch on the tile during which the list scrolls it by dx.
  void touch(int tile, float dx = 0) {
    auto* b = button(tile);
    layer->enterRoomEventCallBack(tile, *b, static_cast<int>(engine::TouchEventType::Began));
    // Moving the container between the two phases shifts the tile as a scrolling list would. It is
    // moved back afterwards so that the next touch starts from the same place.
    auto* list = layer->node("node_containerNode");
    list->setPosition(list->getPosition().x + dx, list->getPosition().y);
    layer->enterRoomEventCallBack(tile, *b, static_cast<int>(engine::TouchEventType::Ended));
    list->setPosition(list->getPosition().x - dx, list->getPosition().y);
    driver.advance(0.01);
  }
  std::string loadingText() {
    auto d = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
    return d ? d->text() : "";
  }

  std::shared_ptr<hall::testing::TestScene> hall;
  hall::testing::RecordingRoomLink relay;
  std::vector<std::string> gameCalls;
  // Outlive the slot that holds one of them until TearDown.
  TestGame previous{&gameCalls}, game{&gameCalls};
};

TEST_F(HallTilesTest, ATouchScrolledMoreThanTwentyFivePointsIsNoTap) {
  showTiles();
  // 26 is past the limit of 25 and selects nothing, while -25 sits exactly on it and still counts
  // as a tap. The sign shows that the distance matters and not the direction.
  touch(2, 26);
  EXPECT_FALSE(layer->selectedTile());
  touch(2, -25);
  EXPECT_EQ(layer->selectedTile(), 2);
  EXPECT_EQ(sounds->effects.back(), QZHallLayer::kButtonSound);
  // A real tap reaches the tile through the list.
  driver.tapAt(engine::testing::UiDriver::centreOf(*button(3)));
  driver.advance(0.01);
  EXPECT_EQ(layer->selectedTile(), 3);
}

TEST_F(HallTilesTest, TheBaccaratTileEntersItsFirstRoomThroughTheRelay) {
  auto rows = ctx->gameSwitch->getRoomList(16);
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows.front().gameId, 161001);
  ASSERT_TRUE(ctx->gameControllers.add(rows.front().controllerPath, [&] { return &game; }));
  ctx->gameController.replace(&previous);
  // Putting the previous controller into the slot may already have logged calls; from here the
  // list holds only what entering the game causes.
  gameCalls.clear();
  showTiles();
  touch(6);
  EXPECT_EQ(loadingText(), QZHallLayer::kEnterLoadingText);
  // Entering clears the previous controller's net data before releasing it, and only the new one
  // is left in the slot.
  EXPECT_EQ(gameCalls, (std::vector<std::string>{"clear", "release"}));
  EXPECT_EQ(ctx->gameController.get(), &game);
  ASSERT_EQ(relay.scene.size(), 1u);
  EXPECT_EQ(relay.scene[0].id, 161001);
  EXPECT_EQ(relay.scene[0].name, "CS_C2M_Enter_Req");
  ASSERT_EQ(relay.scene[0].values.size(), 2u);
  EXPECT_EQ(relay.scene[0].values[0].asInt(), 161001);
  EXPECT_EQ(relay.scene[0].values[1].asString(), "");
}

TEST_F(HallTilesTest, AGameWithoutItsControllerToastsComingSoonAndSendsNothing) {
  showTiles();
  // The fixture emptied the controller registry and nothing is added here, so the baccarat room
  // exists but has no controller. The tap must then leave neither a request nor a loading dialog
  // behind.
  touch(6);
  EXPECT_TRUE(relay.scene.empty());
  EXPECT_EQ(loadingText(), "");
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), QZHallLayer::kComingSoon);
}

TEST_F(HallTilesTest, RoomListKindsOpenTheRoomListOnTheHallScene) {
  std::vector<std::int64_t> kinds;
  fw().registry().registerWindow(QZHallLayer::kRoomLayer, [&](const engine::Value& kind) {
    kinds.push_back(kind.asInt());
    return std::make_shared<Window>(fw(), std::string(QZHallLayer::kRoomLayer));
  });
  showTiles();
  touch(0);
  ASSERT_EQ(kinds, std::vector<std::int64_t>{10});
  Window* rooms = nullptr;
  // Searches the scene's own children, not the screen's: the room list is hung beside the hall
  // screen, with an order that puts it on top.
  for (auto& c : hall->getChildren())
    if (auto* w = dynamic_cast<Window*>(c.get())) rooms = w;
  ASSERT_TRUE(rooms);
  EXPECT_EQ(rooms->getLocalZOrder(), QZHallLayer::kRoomLayerZ);
  EXPECT_TRUE(relay.scene.empty());
}

TEST_F(HallTilesTest, ProgressMovesOnlyItsTilesBarAndTheSelectedGameEntersAtTheEnd) {
  auto rows = ctx->gameSwitch->getRoomList(14);
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(ctx->gameControllers.add(rows.front().controllerPath, [&] { return &game; }));
  showTiles();
  layer->enterRoomEventCallBack(4, *button(4), static_cast<int>(engine::TouchEventType::Began));
  layer->enterRoomEventCallBack(4, *button(4), static_cast<int>(engine::TouchEventType::Canceled));
  EXPECT_FALSE(layer->selectedTile());

  // Select the dragon-tiger tile without entering: its game is closed.
  ctx->funcOpenList = std::set<int>{};
  // The tile is selected even though its game is closed, so the selection must happen before the
  // open check. Later steps rely on this to have a selected tile that has not been entered.
  touch(4);
  ASSERT_EQ(layer->selectedTile(), 4);
  EXPECT_TRUE(relay.scene.empty());

  // 37.6 is cut down to 37%, not rounded up to 38%.
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, 37.6);
  auto* bar = layer->tileBar(4);
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(layer->isDownloading(4));
  EXPECT_EQ(bar->label(), "37%");
  // Values outside the running range leave the bar as it was. 1000 marks the end and -1 a failure,
  // so 1001 must not be taken for a completion.
  for (double ignored : {0.0, 1001.0}) {
    ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, ignored);
    EXPECT_EQ(bar->label(), "37%") << ignored;
  }
  // Another game's end enters nothing; a package without a tile is ignored.
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::BJL, 50);
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::BJL, 1000);
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::TEXAS, 50);
  EXPECT_FALSE(layer->isDownloading(6));
  EXPECT_TRUE(relay.scene.empty());

  // The open list is still empty here, yet the game is entered: that list stops a tap, not the
  // entry that follows a finished download.
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, 1000);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(layer->isDownloading(4));
  EXPECT_TRUE(ctx->g_entry);
  ASSERT_EQ(relay.scene.size(), 1u);
  EXPECT_EQ(relay.scene[0].id, rows.front().gameId);
  // Only the first completion enters.
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, 1000);
  EXPECT_EQ(relay.scene.size(), 1u);
}

TEST_F(HallTilesTest, AFailedDownloadToastsAndReturnsTheTileToIdle) {
  showTiles();
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, 60);
  ASSERT_TRUE(layer->isDownloading(4));
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, -1);
  EXPECT_FALSE(layer->isDownloading(4));
  EXPECT_FALSE(layer->tileBar(4)->isVisible());
  // The label goes back to 0%, so the next download of this tile does not start from the old 60%.
  EXPECT_EQ(layer->tileBar(4)->label(), "0%");
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), QZHallLayer::kUpdateFailed);
}

TEST_F(HallTilesTest, ADownloadingTileIgnoresTapsWhileAnotherTileStillEnters) {
  auto rows = ctx->gameSwitch->getRoomList(16);
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(ctx->gameControllers.add(rows.front().controllerPath, [&] { return &game; }));
  auto dvst = ctx->gameSwitch->getRoomList(14);
  ASSERT_FALSE(dvst.empty());
  // Dragon-tiger gets a working controller too, so the silent tap on its tile can only come from
  // the running download and not from a missing controller.
  ASSERT_TRUE(ctx->gameControllers.add(dvst.front().controllerPath, [&] { return &previous; }));
  showTiles();
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::DVST, 10);
  touch(4);
  EXPECT_TRUE(relay.scene.empty());
  touch(6);
  ASSERT_EQ(relay.scene.size(), 1u);
  EXPECT_EQ(relay.scene[0].id, 161001);
}

TEST_F(HallTilesTest, TheShortcutEntryWaitsForDownloadsAndNeedsTheSelectedGame) {
  auto rows = ctx->gameSwitch->getRoomList(16);
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(ctx->gameControllers.add(rows.front().controllerPath, [&] { return &game; }));
  showTiles();
  const auto request = [](std::int64_t node) { return engine::Value::record({{"nodeId", node}, {"option", 0}}); };
  // Nothing selected yet: nothing happens.
  ctx->bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, request(RoomData::BJL));
  EXPECT_TRUE(relay.scene.empty());
  ctx->funcOpenList = std::set<int>{};
  touch(6);  // selects baccarat; its game is closed, so it is not entered
  ASSERT_EQ(layer->selectedTile(), 6);
  // Asks for a package other than the selected tile's, which must not enter either game.
  ctx->bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, request(RoomData::DVST));
  EXPECT_TRUE(relay.scene.empty());
  ctx->bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, request(RoomData::BJL));
  ASSERT_EQ(relay.scene.size(), 1u);
  EXPECT_EQ(relay.scene[0].id, 161001);

  // The running download is of another package than the one requested, and it still holds the
  // shortcut back: the player gets the toast and the relay count stays at 1.
  ctx->bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, RoomData::GOLD, 10);
  ctx->bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, request(RoomData::BJL));
  EXPECT_EQ(relay.scene.size(), 1u);
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), QZHallLayer::kDownloading);
}

// The shortcut entry of a game that is not installed (game updates on, no
// description stored: nothing installed, and a run has nothing to fetch, so
// it enters at once) by the phone's reachability.
TEST_F(HallTilesTest, TheShortcutEntryAsksBeforeAFirstDownloadOverMobileData) {
  auto rows = ctx->gameSwitch->getRoomList(16);
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(ctx->gameControllers.add(rows.front().controllerPath, [&] { return &game; }));
  // Switched on before the screen is built; the fixture's default treats every game as installed,
  // and the question would then not come up.
  ctx->conf.UPDATE_GAME = true;
  showTiles();
  ctx->funcOpenList = std::set<int>{};
  touch(6);  // selects baccarat without entering
  ASSERT_EQ(layer->selectedTile(), 6);
  ASSERT_FALSE(ctx->roomData->isGameExist(RoomData::BJL));
  const auto shortcut = [&] {
    ctx->bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, engine::Value::record({{"nodeId", RoomData::BJL}, {"option", 0}}));
    driver.advance(0.01);
  };
  const auto boxes = [&] {
    std::vector<std::shared_ptr<DlgAlert>> out;
    // Closed boxes are filtered out because the scene's list may still hold one that has just been
    // dismissed. The shared pointers keep a box alive for the checks made after it closes.
    for (auto& d : hall->getDialogs())
      if (auto a = std::dynamic_pointer_cast<DlgAlert>(d); a && !a->isClosed()) out.push_back(a);
    return out;
  };
  const auto tapButton = [&](DlgAlert& box, std::string_view name) {
    driver.tapAt(engine::testing::UiDriver::centreOf(*box.node(name)));
    driver.advance(0.01);
  };
  const auto netType = [&](std::string type) {
    bridge->answerValue(native::host::android::PalvoPublicUtil, native::host::method::getNetType, std::move(type));
  };
  bridge->setTargetPlatform(native::TargetPlatform::Android);

  netType("");
  shortcut();
  EXPECT_TRUE(boxes().empty());
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), QZHallLayer::kNoNetwork);
  EXPECT_TRUE(relay.scene.empty());

  netType("4g");
  shortcut();
  auto asked = boxes();
  ASSERT_EQ(asked.size(), 1u);
  DlgAlert& box = *asked[0];
  EXPECT_EQ(dynamic_cast<engine::Text*>(box.node("label_title"))->getString(), "提示");
  EXPECT_EQ(dynamic_cast<engine::Text*>(box.node("txt_tips"))->getString(), "百家乐尚未安装，是否下载安装游戏？");
  // The box's left button is its "btn_confirm", the right one "btn_cancle".
  EXPECT_EQ(dynamic_cast<engine::Button*>(box.node("btn_confirm"))->getTitleText(), "取消");
  EXPECT_EQ(dynamic_cast<engine::Button*>(box.node("btn_cancle"))->getTitleText(), "下载");
  // A point in the window's corner, away from the box. The 0.2 s gives a close, if one were
  // started, time to show.
  driver.tapAt({4, 4});
  driver.advance(0.2);
  EXPECT_FALSE(box.isClosed()) << "a tap outside leaves it up";
  tapButton(box, "btn_confirm");
  EXPECT_TRUE(box.isClosed());
  EXPECT_TRUE(relay.scene.empty()) << "取消 fetches and enters nothing";

  shortcut();
  asked = boxes();
  ASSERT_EQ(asked.size(), 1u);
  tapButton(*asked[0], "btn_cancle");
  EXPECT_TRUE(asked[0]->isClosed());
  ASSERT_EQ(relay.scene.size(), 1u) << "下载 runs the update, which enters";
  EXPECT_EQ(relay.scene[0].id, 161001);

  // On Wi-Fi, and always on the desktop, nobody is asked.
  for (int platform : {native::TargetPlatform::Android, native::TargetPlatform::Linux}) {
    bridge->setTargetPlatform(platform);
    netType("wifi");
    shortcut();
    EXPECT_TRUE(boxes().empty()) << platform;
  }
  // One entry from the confirmed download plus one for each of the two platforms in the loop makes
  // 3.
  EXPECT_EQ(relay.scene.size(), 3u);
}

}  // namespace
}  // namespace hall::rootLayer
