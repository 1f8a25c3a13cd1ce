/*
 * Checks drawing and input at three levels: scenes rendered off-screen and compared pixel by
 * pixel, real windows run for a limited number of frames with events pushed into SDL's own queue,
 * and the mapper and frame budget called directly. The window tests hook in through onOpen or a
 * scheduled function, because runWindowed creates the window itself and blocks until the run is
 * over. Their coordinates assume a 1280x720 design shown at half size.
 */
#include "engine/app/WindowRunner.h"

#include <gtest/gtest.h>

#include "engine/testsupport/ScopedUnset.h"

#include <cstdlib>
#include <optional>

#include "engine/nodes/DrawTree.h"
#include "engine/testsupport/UiFixtures.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"
#include "engine/testsupport/NeedsDisplay.h"

namespace engine {
namespace {

using engine::testing::ScopedUnset;

class SceneRenderTest : public testing::UiTest {};

// Compares red, green and blue each within the tolerance, which leaves room for rounding in
// blending and scaling. Alpha is not compared.
bool near(Color4B a, Color4B b, int tolerance = 3) {
  auto d = [](int x, int y) { return std::abs(x - y); };
  return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

TEST_F(SceneRenderTest, SceneRendersOffScreenToPNG) {
  ASSERT_TRUE(ui.load("csb/test/render_scene"));
  std::string path = ui.renderPNG("render_scene");
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(FileUtils::isFile(path));

  // The solid panel's colour inside it; the panel without background draws nothing.
  EXPECT_TRUE(near(ui.readPixel({100, 50}), {200, 30, 40, 255}));
  EXPECT_TRUE(near(ui.readPixel({400, 50}), {0, 0, 0, 255}));

  // Text inside the label's box: some pixels are lit, none outside it.
  auto* label = ui.find("label_title");
  Rect box = label->getBoundingBox();
  ASSERT_FALSE(box.empty());
  int lit = 0;
  for (float y = box.minY() + 1; y < box.maxY(); y += 2)
    for (float x = box.minX() + 1; x < box.maxX(); x += 2) lit += ui.readPixel({x, y}).r > 128;
  // Lit samples are counted instead of checking fixed points, so the test does not depend on the
  // exact shape of the glyphs. The loops step by 2, so this is more than 20 hits on a coarse grid.
  EXPECT_GT(lit, 20);
  EXPECT_TRUE(near(ui.readPixel({box.minX() - 20, box.midY()}), {0, 0, 0, 255}));

  // The round head: blue in the middle, its square's corners cut away.
  EXPECT_TRUE(near(ui.readPixel({400, 400}), {20, 40, 230, 255}));
  // 40 to the right of the centre (400, 400) is still inside the circle. The corner points below
  // are 47 away on both axes, about 66 in a straight line, so they fall outside the circle though
  // inside its square.
  EXPECT_TRUE(near(ui.readPixel({440, 400}), {20, 40, 230, 255}));
  for (Vec2 corner : {Vec2{353, 353}, Vec2{447, 353}, Vec2{353, 447}, Vec2{447, 447}})
    EXPECT_TRUE(near(ui.readPixel(corner), {0, 0, 0, 255})) << corner.x << "," << corner.y;
}

TEST_F(SceneRenderTest, ButtonDrawsItsStateAndTitle) {
  auto b = Button::create(ui.ui, "img/btn_normal.png", "img/btn_pressed.png", "img/btn_disabled.png");
  b->setName("b");
  b->setPosition(200, 200);
  b->setTitleText("OK");
  b->setTitleFontSize(30);
  ui.scene->addChild(b);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({145, 180}), {40, 160, 60, 255}));  // a corner of the normal image
  // The touch stays down while the frame is rendered, since the pressed image shows only during a
  // press.
  ui.touchDown({200, 200});
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({145, 180}), {20, 90, 30, 255}));
  ui.touchUp({200, 200});
  b->setEnabled(false);
  ui.render();
  EXPECT_TRUE(near(ui.readPixel({145, 180}), {120, 120, 120, 255}));
  int lit = 0;
  // Walks 30 pixels along the button's middle row. The disabled image has red at 120, so a value
  // above 200 can only come from the title.
  for (float x = 185; x < 215; x += 1) lit += ui.readPixel({x, 200}).r > 200;
  EXPECT_GT(lit, 2);  // the white title over the grey
}

TEST_F(SceneRenderTest, RenderToPNGNeedsNoDisplay) {
  // With these variables unset there is no display to find, which shows that the off-screen
  // renderer does not depend on one.
  ScopedUnset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  ASSERT_TRUE(ui.load("csb/test/render_scene"));
  testing::TempDir out;
  std::string error;
  EXPECT_TRUE(renderToPNG(*ui.scene, out / "frame.png", {640, 360}, {0, 0, 0, 255}, &error)) << error;
  EXPECT_TRUE(FileUtils::isFile(out / "frame.png"));
}

TEST(WindowRunner, WithoutDisplayFailsWithAClearMessage) {
  ScopedUnset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  FileUtils files(FileUtils::defaultPackageRoot(), testing::TempDir().path());
  UiContext ui(files);
  ManualClock clock;
  Director director(clock);
  std::string error;
  // The default options are enough, because opening the window fails before the loop, the hook or
  // the callbacks are set up.
  EXPECT_FALSE(runWindowed(director, ui, {}, error));
  EXPECT_EQ(error, "no display: set DISPLAY or run under xvfb-run");
}

class WindowTest : public testing::UiTest {};

TEST_F(WindowTest, WindowShowsTheSceneAndTakesMouseAndKeys) {
  HALL_NEEDS_DISPLAY();
  // The software renderer: the GL drivers keep allocations the leak checker
  // would report, and the test needs no speed.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  ASSERT_TRUE(ui.load("csb/test/touch"));
  auto* btn = ui.find<Widget>("btn_ok");
  int clicks = 0, backs = 0;
  btn->addClickEventListener([&](Widget&) { ++clicks; });
  auto keys = KeyboardListener::create();
  // Counts releases of Back only, so the one Escape press and release pushed below has to add
  // exactly 1.
  keys->onKeyReleased = [&](KeyCode k) { backs += k == KeyCode::Back; };
  ui.director.eventDispatcher().addListener(keys, 0);
  auto field = TextField::create(ui.ui);
  ui.scene->addChild(field);
  // Typed text goes to the focused field, so the focus is taken before the text event is pushed.
  field->attachWithIME();

  RunOptions options;
  options.window = {"test", 640, 360, false, false};
  // The pushed events are all polled ahead of the first frame, and this limit then ends a run that
  // nobody closes.
  options.maxFrames = 5;
  options.onOpen = [&](WindowRenderer& window) {
    // The button's centre, (200, 200) in design space, in window pixels.
    int x = 100, y = 360 - 100;
    EXPECT_EQ(window.windowToDesign(x, y), (Vec2{200, 200}));
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x, e.button.y = y;
    SDL_PushEvent(&e);
    // Only the type changes: the button and the position set for the press serve for the release
    // as well.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&k);
    k.type = SDL_KEYUP;
    SDL_PushEvent(&k);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array, so the copy is bounded by the array's size. The
    // two characters take six bytes in UTF-8.
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "你好");
    SDL_PushEvent(&t);
  };
  std::string error;
  ASSERT_TRUE(runWindowed(ui.director, ui.ui, options, error)) << error;
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(field->getString(), "你好");
  EXPECT_GE(ui.director.getFrameCount(), 5u);
  EXPECT_EQ(ui.director.getFrameSize(), (Size{640, 360}));
}

// Resized mid-run to 19.5:9, the scenes keep the design's size and shape
// (drawn between bars) and a click lands where the button is now drawn.
TEST_F(WindowTest, AResizeMidRunKeepsTheDesignAndItsTouches) {
  HALL_NEEDS_DISPLAY();
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  ASSERT_TRUE(ui.load("csb/test/touch"));
  int clicks = 0;
  ui.find<Widget>("btn_ok")->addClickEventListener([&](Widget&) { ++clicks; });

  RunOptions options;
  options.window = {"test", 640, 360, true, false};
  // Leaves frames for the resize asked for at 3 to arrive before the check at 20, and for the
  // click pushed there to be handled afterwards.
  options.maxFrames = 30;
  WindowRenderer* window = nullptr;
  // The window belongs to runWindowed, so the pointer is good only during the run. The scheduled
  // function below uses it only from within frames.
  options.onOpen = [&](WindowRenderer& w) { window = &w; };
  int frame = 0;
  Size frameAfter, sceneAfter;
  Vec2 designAtButton;
  Scheduler::Request r;
  r.fn = [&](float) {
    ++frame;
    // 780x360 is 19.5:9. The height still limits the scale to 0.5, so the design is 640 wide and
    // (780 - 640) / 2 = 70 pixels are left on each side.
    if (frame == 3) SDL_SetWindowSize(window->window(), 780, 360);
    if (frame == 20) {
      frameAfter = ui.director.getFrameSize();
      sceneAfter = ui.scene->getContentSize();
      // (200, 200) of the design: 70 pixels of bar, then half size.
      designAtButton = window->windowToDesign(70 + 100, 360 - 100);
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = 170, e.button.y = 260;
      // Pushed from inside a frame, so the loop sees the click on its next turn, with the resized
      // mapping in force.
      SDL_PushEvent(&e);
      e.type = SDL_MOUSEBUTTONUP;
      SDL_PushEvent(&e);
    }
  };
  ui.director.scheduler().add(std::move(r));
  std::string error;
  ASSERT_TRUE(runWindowed(ui.director, ui.ui, options, error)) << error;
  EXPECT_EQ(frameAfter, (Size{640, 360})) << "the part of the window the design fills";
  EXPECT_EQ(sceneAfter, (Size{1280, 720}));
  EXPECT_EQ(designAtButton, (Vec2{200, 200}));
  EXPECT_EQ(clicks, 1);
}

TEST(SdlInputMapper, QuitEndsAndMotionCountsOnlyWhilePressed) {
  ManualClock clock;
  Director director(clock);
  TextInput text;
  std::vector<TouchPhase> phases;
  auto l = TouchListener::create();
  // The comma operator records the phase and then yields true as the callback's result.
  l->onBegan = [&](const Touch&) { return phases.push_back(TouchPhase::Began), true; };
  l->onMoved = [&](const Touch&) { phases.push_back(TouchPhase::Moved); };
  l->onEnded = [&](const Touch&) { phases.push_back(TouchPhase::Ended); };
  director.eventDispatcher().addListener(l, 0);
  // An identity mapping stands in for the window's, so the mapper runs without a display.
  SdlInputMapper m(director, text, [](int x, int y) { return Vec2{float(x), float(y)}; });
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  EXPECT_TRUE(m.handle(e));
  e.type = SDL_MOUSEBUTTONDOWN, e.button.button = SDL_BUTTON_LEFT;
  m.handle(e);
  e.type = SDL_MOUSEMOTION;
  m.handle(e);
  e.type = SDL_MOUSEBUTTONUP, e.button.button = SDL_BUTTON_LEFT;
  m.handle(e);
  clock.advance(0);
  // Three phases for four mouse events: the motion sent before the press left no trace.
  EXPECT_EQ(phases, (std::vector{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
  e.type = SDL_QUIT;
  EXPECT_FALSE(m.handle(e));
}

}  // namespace
}  // namespace engine

// Stands outside the engine namespace, hence the qualified names.
TEST(WindowRunner, FrameBudgetFollowsTheDirectorsInterval) {
  engine::Director director;
  // 17 is what any interval from 16.5 up to 17.5 ms rounds to, such as 1/60 s.
  EXPECT_EQ(engine::frameBudgetMs(director.getAnimationInterval()), 17u);
  director.setAnimationInterval(1.0 / 30);
  EXPECT_EQ(engine::frameBudgetMs(director.getAnimationInterval()), 33u);
  director.setAnimationInterval(0);   // refused
  director.setAnimationInterval(-1);  // refused
  EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 30);
  // 0.1 ms is raised to the minimum of 1, and 5 s below is cut to the maximum of 1000.
  EXPECT_EQ(engine::frameBudgetMs(0.0001), 1u);
  EXPECT_EQ(engine::frameBudgetMs(5), 1000u);
}
