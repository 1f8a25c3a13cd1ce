/*
 * Plays the notice carousel inside a running hall scene and checks its page index, strip offset,
 * dot pictures, toasts and bus messages. The fixture puts a 232 by 408 panel in the scene, records
 * two kinds of message as text and answers the update check from a field the tests may change. A
 * test calls build() first, since that hands the panel and the table's rows to the carousel, and
 * then advances the driver's clock or touches the panel. At rest, picture k stands at a strip x of
 * -232 * (k - 1).
 */
#include "app/hall/main/view/HomeNoticeCarousel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/Layout.h"

namespace hall {
namespace {

using Check = HomeNoticeCarousel::Check;

class CarouselTest : public testing::AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    // The scene's name matters: with a scene named "GameScene" running instead, the carousel is
    // expected to stand still.
    hallScene = SceneBase::create<testing::TestScene>(fw(), "TotalScene");
    driver.director.replaceScene(hallScene);
    driver.scene = hallScene;
    driver.advance(0.01);
    panel = engine::Layout::create(*ctx->ui);
    panel->setContentSize({232, 408});
    panel->setPosition(100, 200);
    hallScene->addChild(panel);
    // Each message is kept as its name, a space and its first argument dumped as text, so a test
    // can compare the whole message in one string.
    for (auto name : {MSG_UPDATE_OR_DOWNLOAD_GAME, MSG_ENTER_SOME_LAYER})
      ctx->bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        sent.push_back(std::string(n) + " " + (args.empty() ? "" : args[0].dump()));
      });
    carousel = std::make_unique<HomeNoticeCarousel>(fw(), ctx->bus, ctx.get());
    // The lambda reads the answer field at call time, so a test can change it between touches
    // without building again.
    carousel->setUpdateCheck([this](std::int64_t portal) {
      checked.push_back(portal);
      return answer;
    });
  }
  void TearDown() override {
    // The carousel goes before the base tear-down because it was given the bus and the context;
    // the subscriptions, whose callbacks write to this fixture, are dropped next.
    carousel.reset();
    owner.removeAll();
    panel.reset();
    hallScene.reset();
    AppUiTest::TearDown();
  }
  void build() {
    // The 0.01 s spent here counts towards the slide timer, so later times in the tests are this
    // much further on.
    carousel->setLeftNotice(*panel, HomeNoticeCarousel::noticeRows(*ctx->design));
    driver.advance(0.01);
  }
  // A touch in the panel's middle that ends dx points to the side.
  void touch(float dx) {
    // (116, 204) is half of 232 by 408. A negative dx ends left of the start and asks for the next
    // picture, a positive one for the previous.
    const engine::Vec2 at = panel->convertToWorldSpace({116, 204});
    driver.touchDown(at);
    driver.touchUp({at.x + dx, at.y});
  }
  float stripX() const { return carousel->strip()->getPosition().x; }
  std::vector<std::string> onDots() const {
    std::vector<std::string> out;
    for (int k = 1; k <= 3; ++k) out.push_back(carousel->dotPicture(k));
    return out;
  }
  // k counts from 1, as the notice index does: dotsAt(2) is off, on, off.
  static std::vector<std::string> dotsAt(int k) {
    std::vector<std::string> out(3, std::string(HomeNoticeCarousel::kDotOff));
    out[k - 1] = HomeNoticeCarousel::kDotOn;
    return out;
  }

  std::shared_ptr<testing::TestScene> hallScene;
  std::shared_ptr<engine::Layout> panel;
  std::unique_ptr<HomeNoticeCarousel> carousel;
  MsgOwner owner;
  std::vector<std::string> sent;
  std::vector<std::int64_t> checked;
  Check answer = Check::Current;
};

TEST_F(CarouselTest, BuildsPicturesAndDotsFromTheTable) {
  build();
  ASSERT_EQ(carousel->rowCount(), 3u);
  ASSERT_EQ(carousel->strip()->getChildren().size(), 3u);
  // Each picture is centred in its own 232 wide place: x is 116, 348 and 580.
  for (int k = 1; k <= 3; ++k)
    EXPECT_FLOAT_EQ(carousel->strip()->getChildren()[k - 1]->getPosition().x, (2 * k - 1) * 116.0f) << k;
  auto* dots = panel->getChildByName(HomeNoticeCarousel::kPageNode);
  ASSERT_EQ(dots, carousel->dotRow());
  EXPECT_EQ(dots->getPosition(), (engine::Vec2{116 - 40 - 15, -45}));
  ASSERT_TRUE(dots->getChildByName("page_sprite_3"));
  EXPECT_FLOAT_EQ(dots->getChildByName("page_sprite_3")->getPosition().x, 80);
  EXPECT_EQ(carousel->noticeIndex(), 1);
  EXPECT_EQ(onDots(), dotsAt(1));
}

TEST_F(CarouselTest, SlidesEveryThreeSecondsOntoTheEmptyPlaceAndBackToTheFirst) {
  build();
  // With the 0.01 s from build() the clock stands at 2.91 s, just short of the first slide; the
  // next 0.25 s bring it to 3.16 s, when that slide is over.
  driver.advance(2.9);
  EXPECT_EQ(carousel->noticeIndex(), 1);
  driver.advance(0.25);
  EXPECT_EQ(carousel->noticeIndex(), 2);
  EXPECT_FLOAT_EQ(stripX(), -232);
  EXPECT_EQ(onDots(), dotsAt(2));
  driver.advance(3.0);
  EXPECT_EQ(carousel->noticeIndex(), 3);
  EXPECT_FLOAT_EQ(stripX(), -464);
  EXPECT_EQ(onDots(), dotsAt(3));
  // Mid-way onto the empty place beyond the last picture (9.06 s).
  driver.advance(2.9);
  EXPECT_TRUE(carousel->autoPlaying());
  EXPECT_LT(stripX(), -464);
  driver.advance(0.1);
  // The slide ends one place past the third picture, at -696, and the strip is then set back to 0,
  // so the index returns to 1 and automatic play stops.
  EXPECT_FALSE(carousel->autoPlaying());
  EXPECT_EQ(carousel->noticeIndex(), 1);
  EXPECT_FLOAT_EQ(stripX(), 0);
  EXPECT_EQ(onDots(), dotsAt(1));
}

TEST_F(CarouselTest, ShortTouchesTapLongOnesSwipeWithoutWrapping) {
  struct Case {
    int start;  // picture shown before the touch
    float dx;
    int index;  // picture after it
    bool tapped;
  };
  // The limit lies at 30 points: 29 either way is a tap, 30 is a swipe. A swipe right on the first
  // picture or left on the third keeps the index, and still sends no tap message.
  const Case cases[] = {
      {1, -29, 1, true}, {1, 29, 1, true},  {1, -30, 2, false}, {2, 30, 1, false},
      {1, 30, 1, false}, {3, -30, 3, false}, {2, -45, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.start) + " " + ::testing::PrintToString(c.dx));
    // The same carousel is built again for each case. The old strip and dots are cleared first,
    // and the new build starts from picture 1.
    panel->removeAllChildren();
    build();
    // Reaching picture n takes n - 1 swipes, each given 0.2 s to finish because a swipe during a
    // running one is ignored.
    for (int k = 1; k < c.start; ++k) {
      touch(-40);
      driver.advance(0.2);
    }
    ASSERT_EQ(carousel->noticeIndex(), c.start);
    sent.clear();
    touch(c.dx);
    EXPECT_EQ(carousel->noticeIndex(), c.index);
    EXPECT_EQ(sent.size(), c.tapped ? 1u : 0u);
    driver.advance(0.2);
    EXPECT_FALSE(carousel->handPlaying());
    EXPECT_FLOAT_EQ(stripX(), -232.0f * (c.index - 1));
    EXPECT_EQ(onDots(), dotsAt(c.index));
  }
}

TEST_F(CarouselTest, TouchesDuringAnAutomaticSlideAndSwipesDuringASwipeAreIgnored) {
  build();
  // 3.05 s after the build began, the first automatic slide has started but not ended.
  driver.advance(3.04);
  ASSERT_TRUE(carousel->autoPlaying());
  touch(0);
  touch(-40);
  EXPECT_TRUE(sent.empty());
  driver.advance(0.2);
  EXPECT_EQ(carousel->noticeIndex(), 2);
  touch(-40);
  ASSERT_TRUE(carousel->handPlaying());
  // The index moves to 3 as soon as the first swipe starts, so this opposite swipe would bring it
  // back to 2 if it were taken.
  touch(40);
  EXPECT_EQ(carousel->noticeIndex(), 3);
  driver.advance(0.2);
  EXPECT_FLOAT_EQ(stripX(), -464);
  // Outside the panel: no touch of the carousel.
  driver.tapAt(panel->convertToWorldSpace({300, 204}));
  EXPECT_TRUE(sent.empty());
}

TEST_F(CarouselTest, StandsStillWhileAGameSceneRuns) {
  build();
  auto game = SceneBase::create<testing::TestScene>(fw(), "GameScene");
  driver.director.replaceScene(game);
  // 9.5 s would be enough for three slides if the timer ran on in another scene.
  driver.advance(9.5);
  EXPECT_EQ(carousel->noticeIndex(), 1);
  EXPECT_FLOAT_EQ(stripX(), 0);
  driver.director.replaceScene(hallScene);
  driver.advance(3.2);
  EXPECT_EQ(carousel->noticeIndex(), 2);
}

TEST_F(CarouselTest, ATapEntersThePicturedGameOnceItsPackageIsCurrent) {
  build();
  touch(0);
  // The id checked and the id sent may differ: the first picture asks about portal 100000 but
  // sends node 110201, while the second uses 500000 for both.
  ASSERT_EQ(sent, std::vector<std::string>{"MSG_UPDATE_OR_DOWNLOAD_GAME {\"nodeId\":110201,\"option\":0}"});
  EXPECT_EQ(checked, std::vector<std::int64_t>{100000});
  touch(-40);
  driver.advance(0.2);
  sent.clear();
  touch(0);
  ASSERT_EQ(sent, std::vector<std::string>{
                      "MSG_ENTER_SOME_LAYER {\"name\":\"enterGame\",\"id\":500000,\"lcount\":1}"});
  EXPECT_EQ(checked.back(), 500000);

  // Both answers hold the tap back: a toast explains the wait and no message goes out.
  const std::pair<Check, std::string_view> waits[] = {{Check::Started, HomeNoticeCarousel::kUpdateFirst},
                                                      {Check::Running, HomeNoticeCarousel::kDownloading}};
  for (const auto& [check, text] : waits) {
    answer = check;
    sent.clear();
    touch(0);
    EXPECT_TRUE(sent.empty());
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), text);
  }
}

TEST_F(CarouselTest, AnEmptyTableShowsNoDotsAndTapsNothing) {
  // The table is replaced and its loaded design dropped before build(), because build() is where
  // the rows are read.
  writeTable("VjoNoticeCfg", "{}");
  ctx->design->removeDesign("VjoNoticeCfg");
  build();
  EXPECT_EQ(carousel->rowCount(), 0u);
  EXPECT_TRUE(carousel->dotRow()->getChildren().empty());
  touch(0);
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(checked.empty());
}

TEST_F(CarouselTest, StopEndsTheTimer) {
  build();
  carousel->stop();
  // Longer than one 3 s period, so a timer still alive would have moved the index to 2.
  driver.advance(3.5);
  EXPECT_EQ(carousel->noticeIndex(), 1);
}

}  // namespace
}  // namespace hall
