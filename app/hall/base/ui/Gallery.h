#pragma once
// The screen gallery's registry. A screen adds its gallery states next to
// its own code, one entry each, from its folder's gallery function, which
// the gallery's main calls (the way views are registered):
//
//   void addUpdateGallery(gallery::Registry& r) {
//     r.add("UpdateScene", "checking", [](gallery::Stage& s) { ... });
//   }
//
// `make gallery` (and its CTest test) builds every entry at 1280x720 and at
// a 19.5:9 window, runs the layout check on it, and writes the PNGs and
// build/gallery/index.html. An entry builds a tree from sample data and
// returns its root (null is reported as a failure); it may place things by
// `visible`, the design area that aspect shows (fixed width: 1280 wide).
// Each state gets a headless director of its own, running a scene base with
// a screen framework (`fw`), so dialogs and pages show themselves the way
// the client shows them; a returned tree with no parent is put on that
// scene. The clock then runs `settle` seconds before the picture is taken.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"

namespace hall {
class Theme;
class UiFramework;
}

namespace hall::gallery {

// Sample data: Chinese texts from the design tables, a long name, a large
// gold amount.
struct Samples {
  std::vector<std::string> gameNames;  // from VjoGameKindCfg, by kind id
  std::vector<int> gameKinds;
  std::string longName = "至尊无敌欢乐斗地主大师";
  std::string gold = "9,876,543,210.00";
  std::string tip = "您的金币不足，是否前往商城购买金币？购买后可继续游戏。";
};

struct Stage {
  engine::UiContext& ui;
  const Theme& theme;
  const Samples& samples;
  engine::Size visible;
  UiFramework& fw;
  // Long enough for grow-in effects and the loading dialog's delayed show.
  double settle = 0.5;
};

using Build = std::function<std::shared_ptr<engine::Node>(Stage&)>;

struct Entry {
  std::string screen;  // the screen's class or layout
  std::string state;   // what the picture shows
  Build build;
  // Window sizes in pixels drawn besides the gallery's own two.
  std::vector<engine::Size> extraWindows = {};
};

class Registry {
 public:
  // A second entry with the same screen and state replaces the first.
  void add(std::string screen, std::string state, Build build, std::vector<engine::Size> extraWindows = {});
  // A layout its screen scales to the window when the window is wider than
  // 16:9, as the hall screen does; the check of the bare file does the same.
  void fitsWindow(std::string layout) { fitted_.push_back(std::move(layout)); }
  const std::vector<std::string>& fittedLayouts() const { return fitted_; }
  // In registration order.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::string> fitted_;
};

}  // namespace hall::gallery
