/*
 * Drives a small window over a tappable hall panel and steps the clock by hand to see entries,
 * exits and shades midway. The fixture's hall is the parent in the shade and animation tests, so
 * its child count, tap counter and pixels show what the window left behind. Times are chosen
 * against QXLayer's constants: 0.2 s for moves and shade fades, 0.1 s for the shrink.
 */
#include "app/newHall/QXLayer.h"

#include <gtest/gtest.h>

#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Layout.h"

namespace hall {
namespace {

// A white 300x200 panel centred in 1280x720: (1280 - 300) / 2 = 490 and (720 - 200) / 2 = 260.
// Point (640, 360) therefore hits the content and (50, 50) only what lies around it. The counter
// shows how often closeFunc() ran.
class Window : public QXLayer {
 public:
  HALL_CLASS_NAME(Window)
  explicit Window(UiFramework& fw) : QXLayer(fw) {
    auto content = engine::Layout::create(*fw.ui());
    content->setContentSize({300, 200});
    content->setPosition(490, 260);
    content->setBackGroundColorType(engine::BackGroundColorType::Solid);
    content->setBackGroundColor({255, 255, 255});
    addChild(content);
  }
  void closeFunc() override { ++closed; }
  int closed = 0;
};

// The hall fills the window and counts its clicks, so a tap that gets past a shade shows up in
// hallTaps.
class QXLayerTest : public testing::UiFrameworkTest {
 protected:
  std::shared_ptr<engine::Layout> hall;
  int hallTaps = 0;
  void SetUp() override {
    UiFrameworkTest::SetUp();
    hall = engine::Layout::create(driver.ui);
    hall->setName("hall");
    hall->setContentSize({1280, 720});
    hall->setBackGroundColorType(engine::BackGroundColorType::Solid);
    hall->setBackGroundColor({40, 160, 220});
    hall->setTouchEnabled(true);
    hall->addClickEventListener([this](engine::Widget&) { ++hallTaps; });
    scene->addChild(hall);
  }
};

TEST_F(QXLayerTest, TheReleasePassDropsTheAnimationDataOnTheNextFrame) {
  engine::testing::TempDir art;
  // A file with an empty armature list is enough to put one entry into the armature cache.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(art / "hero.ExportJson", R"({"armature_data": []})"));
  driver.files.addSearchPath(art.path() + "/", true);
  ASSERT_TRUE(driver.ui.armatures.addArmatureFileInfo("hero.ExportJson"));
  auto w = std::make_shared<Window>(fw);
  w->releaseUnusedRes();
  w->releaseUnusedRes();  // one pass however often asked
  EXPECT_EQ(driver.ui.armatures.size(), 1u) << "not inside the call";
  // One step lets the scheduled pass run, which empties the armature cache.
  driver.advance(0.05);
  EXPECT_EQ(driver.ui.armatures.size(), 0u);
}

TEST_F(QXLayerTest, FadeOpensOverAShadeThatDarkensAndTakesTheTaps) {
  auto w = std::make_shared<Window>(fw);
  EXPECT_EQ(w->winSize(), (engine::Size{1280, 720}));
  w->open(ACTION_TYPE_LAYER::FADE, *hall, {0, 0}, 999, 77, true);
  ASSERT_TRUE(w->getShade());
  EXPECT_EQ(w->getShade()->getLocalZOrder(), 998);
  EXPECT_EQ(w->getShade()->getParent(), hall.get());
  EXPECT_EQ(w->getTag(), 77);
  EXPECT_EQ(w->getOpacity(), 0);
  driver.clock.advance(0.1);
  // Halfway through the 0.2 s fades the shade is at 150 / 2 = 75 and the window at 255 / 2, about
  // 128. The tolerance of 2 absorbs rounding.
  EXPECT_NEAR(w->getShade()->getOpacity(), 75, 2);
  EXPECT_NEAR(w->getOpacity(), 128, 2);
  driver.clock.advance(0.1);
  EXPECT_EQ(w->getShade()->getOpacity(), 150);
  EXPECT_EQ(w->getOpacity(), 255);
  driver.tapAt({50, 50});
  EXPECT_EQ(hallTaps, 0) << "the shade takes every tap";
  EXPECT_FALSE(driver.renderPNG("qxlayer_on_shade").empty());
  engine::Color4B outside = driver.readPixel({50, 50});
  // A black shade at 150 of 255 leaves about 41 percent of the hall's blue: 220 * 105 / 255 is
  // about 91, between the bounds of 40 and 110.
  EXPECT_LT(outside.b, 220 * 0.5);
  EXPECT_GT(outside.b, 40);
  EXPECT_EQ(driver.readPixel({640, 360}).g, 255) << "the window's content, unshaded";
  // A second shade changes nothing.
  auto* first = w->getShade();
  w->startShade(*hall, 999, 30);
  EXPECT_EQ(w->getShade(), first);
}

TEST_F(QXLayerTest, CloseWithoutAKindRemovesOnTheNextFrameWithTheCloseSound) {
  auto w = std::make_shared<Window>(fw);
  w->open(ACTION_TYPE_LAYER::NONE, *hall, {0, 0}, 10, -1, true);
  // Cleared after opening so that the first recorded call further down belongs to close().
  fw.standInAudio().clearCalls();
  w->close();
  EXPECT_FALSE(w->getShade()) << "the shade goes at once";
  // The one remaining child is the window; the shade has already left the hall.
  EXPECT_EQ(hall->getChildrenCount(), 1u);
  EXPECT_TRUE(w->getParent()) << "the window stays for this frame";
  EXPECT_EQ(w->closed, 0);
  driver.clock.advance(1.0 / 60);
  EXPECT_FALSE(w->getParent());
  EXPECT_EQ(w->closed, 1);
  ASSERT_FALSE(audio().calls().empty());
  EXPECT_EQ(audio().calls()[0].file, GAME_SOUND_CLOSE);
  // With shade and window both gone, the same spot reaches the hall again.
  driver.tapAt({50, 50});
  EXPECT_EQ(hallTaps, 1);
}

TEST_F(QXLayerTest, CloseWithScaleShrinksWhileTheShadeFades) {
  auto w = std::make_shared<Window>(fw);
  w->open(ACTION_TYPE_LAYER::SCALE, *hall, {0, 0}, 10, -1, true);
  // Runs past the 0.2 s entry so that the shrink starts from full scale.
  driver.advance(0.25);
  EXPECT_FLOAT_EQ(w->getScaleX(), 1);
  // Held strongly because getShade() turns null on close and the hall drops its reference after
  // the fade; the checks below still need the node.
  auto shade = std::static_pointer_cast<engine::Node>(w->getShade()->shared_from_this());
  w->close(ACTION_TYPE_LAYER::SCALE);
  EXPECT_FALSE(w->getShade());
  // The shrink is over after 0.1 s while the 0.2 s fade is only half done, hence an opacity near
  // 75 on a shade that is still attached.
  driver.clock.advance(0.1);
  EXPECT_FALSE(w->getParent()) << "shrunk to 0.1 in 0.1 s and removed";
  EXPECT_EQ(w->closed, 1);
  EXPECT_TRUE(shade->getParent()) << "the shade is still fading";
  EXPECT_NEAR(shade->getOpacity(), 75, 2);
  driver.clock.advance(0.1);
  EXPECT_FALSE(shade->getParent());
}

TEST_F(QXLayerTest, EntriesStartOffTheirEdge) {
  struct Case {
    int kind;
    engine::Vec2 start;
  };
  // Starts are one window size away from the target at (0, 0). Kind 42 stands for an unknown value
  // and must behave like NONE.
  for (Case c : {Case{ACTION_TYPE_LAYER::TOP, {0, 720}}, Case{ACTION_TYPE_LAYER::LEFT, {-1280, 0}},
                 Case{ACTION_TYPE_LAYER::RIGHT, {1280, 0}}, Case{ACTION_TYPE_LAYER::NONE, {0, 0}},
                 Case{42, {0, 0}}}) {
    SCOPED_TRACE(c.kind);
    auto w = std::make_shared<Window>(fw);
    w->open(c.kind, *hall);
    EXPECT_EQ(w->getPosition(), c.start);
    EXPECT_FALSE(w->getShade());
    // Longer than the 0.2 s move, so each window has come to rest at its target.
    driver.advance(0.25);
    EXPECT_EQ(w->getPosition(), (engine::Vec2{0, 0}));
    w->removeFromParent();
    EXPECT_FALSE(w->getParent());
  }
}

// The hall screen squeezes itself into a wide window; a shade on it still
// covers the whole window, and so darkens its top edge too.
TEST_F(QXLayerTest, AShadeOnASqueezedParentCoversTheWindow) {
  // Only the height is squeezed. The shade becomes 720 / 0.8 = 900 high in the hall's own units,
  // and its top corner maps back to 720 in the window.
  hall->setScale(1, 0.8f);
  auto w = std::make_shared<Window>(fw);
  w->open(ACTION_TYPE_LAYER::NONE, *hall, {}, 10, engine::kInvalidTag, true);
  auto* shade = w->getShade();
  ASSERT_TRUE(shade);
  const engine::Size win = w->winSize();
  const engine::Vec2 top = shade->convertToWorldSpace({shade->getContentSize().width, shade->getContentSize().height});
  EXPECT_NEAR(top.x, win.width, 0.5);
  EXPECT_NEAR(top.y, win.height, 0.5);
}

}  // namespace
}  // namespace hall
