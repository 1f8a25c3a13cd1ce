/*
 * Runs the rolling-notice scheduler, the banner view and the match-start bars on simulated time
 * and checks counts, texts, timing and pixels. The marquee tests enter a scene, put notices in the
 * bulletin controller's list, start the scheduler and let run() advance time and record new
 * banners. The scheduler works on that same list, so the tests read used-up counts and removals
 * straight from it. The scene's name matters: it decides whether a notice is shown, used up unseen
 * or left waiting.
 */
#include "app/hall/horseLamp/control/RNoticeController.h"

#include <gtest/gtest.h>


#include "app/hall/base/ui/RollNotice.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/horseLamp/view/horseLampUI.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/AppUiFixture.h"

namespace hall {
namespace {

using engine::Value;

// A scene whose class name is a row of the scene table (or none).
class NamedScene : public SceneBase {
 public:
  NamedScene(UiFramework& fw, std::string cls) : SceneBase(fw), cls_(std::move(cls)) {}
  std::string_view className() const override { return cls_; }
  std::string getSceneName() const override { return cls_; }

 private:
  std::string cls_;
};

class Marquee : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    ctx->globals.GlobalBulletinController = std::make_shared<BulletinController>(*ctx);
    notices = dynamic_cast<RollNoticeController*>(ctx->rollNotices.get());
    ASSERT_TRUE(notices) << "the hall core makes the real scheduler";
  }
  BulletinController::List& list() { return ctx->globals.GlobalBulletinController->getRollNoticeList(); }
  void enter(std::string cls) {
    running = SceneBase::create<NamedScene>(fw(), std::move(cls));
    driver.director.replaceScene(running);
    driver.scene = running;
    driver.advance(0.01);
  }
  // The default game list {0} is shown in TotalScene but not in FishingScene. An empty text leaves
  // a width of just the 30 px padding.
  void add(std::string guid, int count, std::string content = "", Value games = Value::list({0})) {
    list().push_back(Bulletin::create(Value::record(
        {{"guid", guid}, {"playFrequence", count}, {"gameList", games}, {"content", std::move(content)}})));
  }
  HorseLampUI* banner() const { return dynamic_cast<HorseLampUI*>(running->getChildByTag(555555)); }
  // Steps of 0.05 s; each new banner's text is recorded.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      driver.advance(0.05, 0.05);
      HorseLampUI* b = banner();
      // A banner seen on several steps is recorded once. The weak pointer also tells a new banner
      // from a dead one at the same address, since lock() gives null once the old one is gone.
      if (!b || last.lock().get() == b) continue;
      last = b->shared_from_this();
      shown.push_back(b->content());
    }
  }

  RollNoticeController* notices = nullptr;
  std::shared_ptr<NamedScene> running;
  std::weak_ptr<engine::Node> last;
  std::vector<std::string> shown;
};

TEST_F(Marquee, ACountOfThreeGivesThreeBannersAndTheNoticeGoesWithTheThird) {
  enter("TotalScene");
  add("a", 3, "A");
  notices->start();
  run(2.0);
  ASSERT_TRUE(banner());
  // The count drops when a banner starts, not when it ends: 3 is already 2 while the first is
  // still up.
  EXPECT_EQ(list().at(0)->getPlayFrequence(), Value(2));
  run(12);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(list().at(0)->getPlayFrequence(), Value(1));
  run(12);
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "A", "A"}));
  EXPECT_TRUE(list().empty()) << "gone when the third started";
  run(30);
  EXPECT_EQ(shown.size(), 3u);
}

TEST_F(Marquee, NoticesTakeTurns) {
  enter("FishingScene");
  add("a", 2, "A", Value::list({100000, 200001}));
  add("b", 1, "B", Value::list({200001}));
  notices->start();
  run(60);
  // The notice just shown goes behind the other: A (2 to 1), B (its last, removed), then A again
  // (removed).
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_TRUE(list().empty());
}

TEST_F(Marquee, OutsideItsGamesANoticeIsUsedUpUnseenAndTheLoginSceneUsesNothing) {
  enter("LoginScene");
  add("a", 3, "A", Value::list({0}));
  notices->start();
  run(10);
  ASSERT_EQ(list().size(), 1u) << "no scene id: the list waits";
  EXPECT_EQ(list()[0]->getPlayFrequence(), Value(3));
  enter("FishingScene");
  run(2.0);
  // Each check uses up one count although nothing is shown: 3 becomes 2 in the first 2 s, and the
  // next 4 s take the other two.
  EXPECT_EQ(list()[0]->getPlayFrequence(), Value(2));
  run(4.0);
  EXPECT_TRUE(list().empty()) << "three checks";
  EXPECT_TRUE(shown.empty());
}

TEST_F(Marquee, ChecksDuringABannerChangeNothing) {
  enter("TotalScene");
  add("a", 3, "A");
  add("b", 3, "B");
  notices->start();
  run(2.0);
  ASSERT_TRUE(banner());
  // Asks for three checks on top of the scheduler's own. Had one taken effect, b would have lost a
  // count or its place at the front, which it got when a's banner started.
  for (int i = 0; i < 3; ++i) ctx->bus.sendMsg(MSG_SHOW_HORSELAMP_DLG);
  run(4.0);
  ASSERT_EQ(list().size(), 2u);
  EXPECT_EQ(list()[0]->guid(), "b");
  EXPECT_EQ(list()[0]->getPlayFrequence(), Value(3));
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Marquee, ADialogHidesTheBannerWhichStillEnds) {
  enter("TotalScene");
  add("a", 1, "A");
  notices->start();
  run(2.0);
  HorseLampUI* b = banner();
  ASSERT_TRUE(b);
  // Read now, because b may be destroyed once the banner ends; the last check searches the scene
  // and does not touch b.
  const double life = b->lifetime();
  auto dialog = ZxrDialog::create(fw());
  dialog->showDialog(running.get());
  run(0.1);
  ASSERT_EQ(banner(), b);
  EXPECT_FALSE(b->isVisible());
  run(life);
  EXPECT_FALSE(banner()) << "a hidden banner ends as usual";
}

TEST_F(Marquee, WithNoticesWaitingTheNextBannerStartsOneSecondAfterAClose) {
  enter("TotalScene");
  add("a", 1);  // empty texts: 8.33 s each, so the 2 s steps fall clear of the follow-up
  add("b", 1);
  notices->start();
  run(2.0);
  ASSERT_TRUE(banner());
  double t = 0;
  // Steps of 0.01 s find the close to within one step, and the 20 s limit ends the loop if the
  // banner never goes. The two advances below then bracket the follow-up between 0.95 and 1.05 s.
  while (banner() && t < 20) {
    driver.advance(0.01, 0.01);
    t += 0.01;
  }
  ASSERT_FALSE(banner());
  driver.advance(0.95, 0.01);
  EXPECT_FALSE(banner());
  driver.advance(0.1, 0.01);
  EXPECT_TRUE(banner());
}

TEST_F(Marquee, TheLastBannerSendsNoFollowUp) {
  enter("TotalScene");
  add("a", 1);
  notices->start();
  MsgOwner owner;
  int heard = 0;
  ctx->bus.addMsgCallBack(owner, MSG_SHOW_HORSELAMP_DLG, [&](std::string_view, const MsgArgs&) { ++heard; });
  // Long enough for the 8.33 s banner and a follow-up one second later. The zero also shows that
  // the scheduler's regular checks do not go over the bus.
  run(14);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(heard, 0);
}

TEST(MarqueeDistance, ByTextWidth) {
  struct Case {
    float w, d;
  };
  // 699 and 700 stand on either side of the jump: below 700 the distance is w + 710, from 700 on
  // it is w + 40.
  for (Case c : {Case{30, 740}, Case{699, 1409}, Case{700, 740}, Case{800, 840}})
    EXPECT_FLOAT_EQ(HorseLampUI::distanceFor(c.w), c.d) << c.w;
}

class Banner : public testing::AppUiTest {};

TEST_F(Banner, StaysOnePointSixSecondsPlusItsScroll) {
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "公告";
  for (const std::string& text : {std::string(), std::string("恭喜发财"), longText}) {
    auto banner = HorseLampUI::create(fw(), Bulletin(Value::record({{"content", text}})));
    scene->addChild(banner);
    // An empty text is 30 wide, so it scrolls 740 px and the banner stays 1.6 + 6.73 = 8.33 s.
    const double expected = 1.6 + HorseLampUI::distanceFor(banner->width()) / 110;
    double t = 0;
    while (banner->getParent() && t < 40) {
      driver.advance(0.01, 0.01);
      t += 0.01;
    }
    EXPECT_NEAR(t, expected, 0.03) << "w " << banner->width();
  }
}

TEST_F(Banner, MidScrollTextShowsOnlyInsideItsWindow) {
  auto banner = HorseLampUI::create(
      fw(), Bulletin(Value::record({{"content", "[color=#00FF00]绿色的滚动公告文字绿色的滚动公告文字[/color]"}})));
  scene->addChild(banner);
  // After 0.8 s of opening and pause, 3 s at 110 px/s move the text 330 px, so its left edge goes
  // from 700 to 370 in the window. A text longer than 330 px still reaches past the right edge,
  // where it must be clipped.
  driver.advance(0.8 + 3.0, 0.02);
  ASSERT_TRUE(banner->window());
  const engine::Vec2 lo = banner->window()->convertToWorldSpace({0, 0});
  const engine::Vec2 hi = banner->window()->convertToWorldSpace({HorseLampUI::kWindowWidth, HorseLampUI::kWindowHeight});
  ASSERT_FALSE(driver.renderPNG("marquee_mid_scroll").empty());
  int inside = 0, outside = 0;
  for (float y = 0; y < 720; y += 2)
    for (float x = 0; x < 1280; x += 2) {
      engine::Color4B p = driver.readPixel({x, y});
      if (!(p.g > 180 && p.r < 90 && p.b < 90)) continue;
      const bool in = x >= lo.x - 1 && x <= hi.x + 1 && y >= lo.y - 1 && y <= hi.y + 1;
      (in ? inside : outside)++;
    }
  // Without this count an empty picture would pass the check below.
  EXPECT_GT(inside, 20) << "the text is in view";
  EXPECT_EQ(outside, 0);
}

class MatchStart : public testing::AppUiTest {};

TEST_F(MatchStart, BarsStackThenGoAndTheAreaStartsAgain) {
  auto* notices = dynamic_cast<RollNoticeController*>(ctx->rollNotices.get());
  ASSERT_TRUE(notices);
  std::vector<std::shared_ptr<RollNotice>> bars;
  for (const char* t : {"第一场比赛即将开始", "第二场比赛即将开始", "第三场比赛即将开始"}) {
    bars.push_back(notices->makeNotice(Value::record({{"content", t}})));
    notices->addGameNotice(bars.back(), 5);
  }
  driver.advance(0.6, 0.02);
  engine::Node* root = notices->areaRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getParent(), scene.get());
  const float h = bars[0]->getNoticeSize().height;
  // Bars stack upwards inside the area while the area slides down one bar height for each: with h
  // at 60, the third bar stands at 120 in an area at 540, just under the top edge.
  EXPECT_FLOAT_EQ(bars[2]->getPosition().y, 120);
  EXPECT_NEAR(root->getPosition().y, 720 - 3 * h, 0.5);
  ASSERT_FALSE(driver.renderPNG("match_start_three_bars").empty());
  // Light text in each of the three slots under the top edge.
  for (int slot = 0; slot < 3; ++slot) {
    int light = 0;
    for (float y = 720 - 60.0f * float(slot + 1) + 8; y < 720 - 60.0f * float(slot) - 8; y += 2)
      for (float x = 400; x < 880; x += 2) {
        engine::Color4B p = driver.readPixel({x, y});
        light += p.r > 200 && p.g > 200 && p.b > 180;
      }
    EXPECT_GT(light, 40) << "slot " << slot;
  }
  // By now 7.1 s have passed, more than the bars' 5 s and their fade. The emptied area is kept and
  // used again, so root still serves for the fourth bar.
  driver.advance(6.5, 0.05);
  EXPECT_TRUE(root->getChildren().empty()) << "no bar remains after its fade";
  EXPECT_FLOAT_EQ(root->getPosition().y, 720);
  notices->addGameNotice(notices->makeNotice(Value::record({{"content", "第四场"}})), 5);
  EXPECT_FLOAT_EQ(root->getChildren().at(0)->getPosition().y, 0) << "an empty area starts at n 0";
}

}  // namespace
}  // namespace hall
