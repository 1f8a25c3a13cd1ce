#pragma once
// Drives the real UI headless: a manual clock and a Director with one
// running scene, a UiContext over given search paths, layouts loaded onto
// the scene, taps and drags through the real input queue and dispatcher,
// typing through the text-input focus, and frames rendered off-screen to
// PNG files under $HALL_TEST_TMP (else the build folder's testtmp/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/DrawTree.h"
#include "engine/nodes/UiContext.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/TextField.h"

namespace engine::testing {

class UiDriver {
 public:
  // Search paths as FileUtils takes them (relative ones from the package root).
  explicit UiDriver(std::vector<std::string> searchPaths = {})
      : files(FileUtils::defaultPackageRoot(), writable_.path()), ui(files) {
    files.setSearchPaths(std::move(searchPaths));
    director.runWithScene(scene);
  }

  TempDir writable_;
  FileUtils files;
  UiContext ui;
  ManualClock clock;
  Director director{clock};
  std::shared_ptr<Scene> scene = Scene::create();

  // Loads a layout onto the scene; null (and a test failure) when it fails.
  std::shared_ptr<Node> load(std::string_view layout) {
    auto root = loadLayout(ui, layout);
    EXPECT_TRUE(root) << "layout " << layout;
    if (root) scene->addChild(root);
    return root;
  }

  // The first node of that name anywhere on the scene.
  Node* find(std::string_view name) const { return scene->findDescendant(name); }
  template <typename T>
  T* find(std::string_view name) const {
    return dynamic_cast<T*>(find(name));
  }

  // Puts a node above its siblings (fixtures stack many widgets at one place).
  Node* raise(std::string_view name, int z = 1000) {
    Node* n = find(name);
    EXPECT_TRUE(n) << "no node named " << name;
    if (n) n->setLocalZOrder(z);
    return n;
  }

  // The world point at the middle of a node's content.
  static Vec2 centreOf(const Node& n) {
    Size s = n.getContentSize();
    return n.convertToWorldSpace({s.width / 2, s.height / 2});
  }

  // Down and up at the node's centre in one frame; false when the node is
  // missing.
  bool tap(std::string_view name) {
    Node* n = find(name);
    EXPECT_TRUE(n) << "no node named " << name;
    if (!n) return false;
    tapAt(centreOf(*n));
    return true;
  }
  void tapAt(Vec2 world, int id = 1) {
    touchDown(world, id);
    touchUp(world, id);
  }
  void touchDown(Vec2 world, int id = 1) { send([&] { director.input().touchBegan(id, world); }); }
  void touchMove(Vec2 world, int id = 1) { send([&] { director.input().touchMoved(id, world); }); }
  void touchUp(Vec2 world, int id = 1) { send([&] { director.input().touchEnded(id, world); }); }
  // The system takes the touch away (a call, a gesture): no release.
  void touchCancel(Vec2 world, int id = 1) { send([&] { director.input().touchCancelled(id, world); }); }
  // Down at from, moves in steps, up at to.
  void drag(Vec2 from, Vec2 to, int steps = 10, int id = 1) {
    touchDown(from, id);
    for (int i = 1; i <= steps; ++i) touchMove(from + (to - from) * (float(i) / float(steps)), id);
    touchUp(to, id);
  }
  void pressKey(KeyCode key) { send([&] { director.input().keyTap(key); }); }

  // Taps the field (which takes the focus) and types text into it.
  bool type(std::string_view name, std::string_view text) {
    auto* field = find<TextField>(name);
    EXPECT_TRUE(field) << "no text field named " << name;
    if (!field) return false;
    if (!field->isAttached()) tap(name);
    EXPECT_TRUE(field->isAttached()) << name << " did not take the focus";
    ui.textInput.insertText(text);
    return true;
  }

  // Time passes in frames of at most step seconds.
  void advance(double seconds, double step = 1.0 / 60) {
    for (double left = seconds; left > 1e-9; left -= step) clock.advance(left < step ? left : step);
  }

  // Draws the scene and writes "<name>.png" under the test folder; returns
  // the path ("" on failure). readPixel works on the frame afterwards.
  std::string renderPNG(const std::string& name, Size pixels = {1280, 720}, Color4B clear = {0, 0, 0, 255}) {
    render(pixels, clear);
    if (!renderer_) return {};
    std::filesystem::path dir = outputDir();
    std::filesystem::create_directories(dir);
    std::string path = (dir / (name + ".png")).string();
    return renderer_->savePNG(path) ? path : std::string();
  }
  void render(Size pixels = {1280, 720}, Color4B clear = {0, 0, 0, 255}) {
    if (!renderer_ || renderer_->designSize().width * renderer_->scale() != pixels.width)
      renderer_ = OffscreenRenderer::create(pixels);
    ASSERT_TRUE(renderer_);
    renderFrame(*renderer_, *scene, clear);
  }
  Color4B readPixel(Vec2 world) { return renderer_ ? renderer_->readPixel(world.x, world.y) : Color4B{0, 0, 0, 0}; }

  static std::filesystem::path outputDir() {
    if (const char* t = std::getenv("HALL_TEST_TMP"); t && *t) return std::filesystem::path(t) / "frames";
#ifdef HALL_TEST_BUILD_DIR
    return std::filesystem::path(HALL_TEST_BUILD_DIR) / "testtmp" / "frames";
#else
    return std::filesystem::temp_directory_path() / "frames";
#endif
  }

 private:
  template <typename Fn>
  void send(Fn&& fn) {
    fn();
    clock.advance(0);
  }
  std::unique_ptr<OffscreenRenderer> renderer_;
};

// Shown on screen: the node and every ancestor visible.
inline bool shownOnScreen(const Node* n) {
  if (!n) return false;
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

}  // namespace engine::testing
