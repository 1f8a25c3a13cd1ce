/*
 * Draws the registered gallery entries and checks them together with the layout files, collecting
 * pictures, problems and counts in one report. For each entry and window shape a fresh stage is
 * set up, the entry is built, placed, settled, drawn to PNG and then checked for layout and
 * contrast. Layout files go through the same checks without a picture. Failures become problems in
 * the report and the run goes on; the contact sheet is written last, from the finished report.
 */
#include "app/look/GalleryRun.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/PngWriter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace hall::look {
namespace {
namespace fs = std::filesystem;

// Works byte by byte, so "one node" becomes "one_node" and a multi-byte character can become
// several underscores. The unsigned type matters because isalnum is undefined for negative values.
std::string fileSafe(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += std::isalnum(c) || c == '-' || c == '_' ? char(c) : '_';
  return out;
}

std::string htmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Warnings while a screen is built or drawn mean a missing picture, frame
// or font, or a bad layout property.
bool worthReporting(const std::string& line) {
  // Matches by the component names found in the log line; other log output is ignored.
  for (const char* what : {"TextureCache", "SpriteFrameCache", "FontResolver", "layout", "Theme:"})
    if (line.find(what) != std::string::npos) return true;
  return false;
}

// The stage a state is built on: a headless director at the window's
// shape running a scene base with its own screen framework. Trees are drawn
// and checked on it after their enter callbacks and effects have run.
class GalleryScene : public SceneBase {
 public:
  HALL_CLASS_NAME(GalleryScene)
  using SceneBase::SceneBase;
  std::string getSceneName() const override { return "GalleryScene"; }
};

// The member order matters: the director refers to the clock and the framework to the director, so
// they are built in this order and destroyed in reverse. Copying is off because a copy's director
// would refer to the other object's clock.
struct Stand {
  engine::ManualClock clock;
  engine::Director director{clock};
  UiFramework fw;
  std::shared_ptr<GalleryScene> scene;

  Stand(engine::UiContext& ui, const WindowShape& shape) : fw(director, &ui) {
    // Set before the scene is made, so the scene starts out with this window's shape.
    director.setFrameSize(shape.pixels);
    scene = SceneBase::create<GalleryScene>(fw);
    director.runWithScene(scene);
    clock.advance(0);
  }
  ~Stand() { director.end(); }
  Stand(const Stand&) = delete;
  Stand& operator=(const Stand&) = delete;

  void place(const std::shared_ptr<engine::Node>& root) {
    // A root that already has a parent, such as a dialog that showed itself, or that is the scene
    // itself must not be added again.
    if (!root->getParent() && root != scene) scene->addChild(root);
  }
  void settle(double seconds) {
    const double step = 1.0 / 30;
    clock.advance(0);
    // Advances in steps of at most 1/30 s: 0.05 s runs as one full step and one of about 0.0167 s.
    // The small limit keeps a rounding remainder from causing another step.
    for (double left = seconds; left > 1e-9; left -= step) clock.advance(std::min(left, step));
  }

  bool shoot(const WindowShape& shape, const std::string& path, std::string& error) {
    auto renderer = engine::OffscreenRenderer::create(shape.pixels, &error);
    if (!renderer) return false;
    // Draws the whole scene and not just the entry's root, so a background placed beside the root
    // is in the picture.
    engine::renderFrame(*renderer, *scene, {0, 0, 0, 255});
    // Hundreds of pictures a run: the fastest deflate, the same pixels.
    if (renderer->savePNG(path, engine::PngWriter::kFastest)) return true;
    error = "cannot write " + path;
    return false;
  }
};

// The pictures of one entry. files and labels run in parallel, and writeSheet() reads both with
// one index.
struct Shot {
  std::string screen, state;
  std::vector<std::string> files, labels;
};

// The gallery's shapes and those the entry asks for besides.
std::vector<WindowShape> shapesOf(const gallery::Entry& entry) {
  std::vector<WindowShape> shapes = galleryShapes();
  for (auto px : entry.extraWindows) {
    char label[32];
    std::snprintf(label, sizeof label, "%.0fx%.0f", double(px.width), double(px.height));
    shapes.push_back({label, px});
  }
  return shapes;
}

// What the hall screen does on a window wider than 16:9 (1.78:1).
void fitToWindow(engine::Node& root, engine::Size visible) {
  // 16:9 is about 1.778 and returns here. The 1560x720 window shows 1280 by about 590.8 units, a
  // ratio of 2.17, so the root keeps its width and is scaled to about 0.82 in height. The anchor
  // at the corner keeps the scaled root starting at the lower left.
  if (visible.width / visible.height <= 1.78f) return;
  root.setAnchorPoint({0, 0});
  root.setScale(visible.width / 1280, visible.height / 720);
}

void writeSheet(const std::string& dir, const std::vector<Shot>& shots, const GalleryReport& report) {
  std::ofstream html(fs::path(dir) / "index.html");
  html << "<!doctype html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\"><title>Screen gallery</title>\n"
          "<style>body{background:#1e070a;color:#fff4dc;font-family:sans-serif;margin:24px}"
          "figure{display:inline-block;margin:0 16px 24px 0;vertical-align:top}"
          "img{display:block;height:270px;border:2px solid #a8701a;margin-bottom:4px}"
          "figcaption{font-size:14px}.bad{color:#ff8a7a}</style></head><body>\n"
          "<h1>Screen gallery</h1>\n<p>"
       << shots.size() << " states, " << report.pictures << " pictures, " << report.layoutsChecked
       << " layout files checked, " << report.problems.size() << " problems.</p>\n";
  if (!report.problems.empty()) {
    html << "<ul class=\"bad\">\n";
    for (const auto& p : report.problems) html << "<li>" << htmlEscape(p.str()) << "</li>\n";
    html << "</ul>\n";
  }
  for (const auto& s : shots) {
    html << "<section><h2>" << htmlEscape(s.screen) << " — " << htmlEscape(s.state) << "</h2>\n";
    for (std::size_t i = 0; i < s.files.size(); ++i) {
      html << "<figure><img src=\"" << htmlEscape(s.files[i]) << "\" alt=\"" << htmlEscape(s.screen)
           << "\"><figcaption>" << htmlEscape(s.screen) << " · " << htmlEscape(s.labels[i])
           << "</figcaption></figure>\n";
    }
    html << "</section>\n";
  }
  html << "</body></html>\n";
}
}  // namespace

const std::vector<WindowShape>& galleryShapes() {
  // Static, so the returned reference stays valid and the address of its first element can be
  // compared in runGallery().
  static const std::vector<WindowShape> shapes = {{"16x9", {1280, 720}}, {"19.5x9", {1560, 720}}};
  return shapes;
}

gallery::Samples loadSamples(const engine::FileUtils& files) {
  gallery::Samples s;
  if (auto text = files.readText("app/hall/config/design/VjoGameKindCfg.json")) {
    // Parsing with exceptions off turns bad JSON into a value that is no object, so a broken table
    // gives empty samples like a missing one.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_object()) {
      for (const auto& [kind, row] : j.items()) {
        if (!row.is_object() || !row.contains("game") || !row["game"].is_string()) continue;
        // A key that is not a whole number counts as kind 0. Kind and name are pushed together so
        // that equal indexes belong to the same game.
        s.gameKinds.push_back(engine::parseWholeNumber<int>(kind).value_or(0));
        s.gameNames.push_back(row["game"].get<std::string>());
      }
    }
  }
  return s;
}

GalleryReport runGallery(engine::UiContext& ui, const Theme& theme, const std::vector<gallery::Entry>& entries,
                         const GalleryOptions& options) {
  GalleryReport report;
  std::error_code ec;
  fs::create_directories(options.outDir, ec);
  gallery::Samples samples = loadSamples(ui.files);
  std::vector<Shot> shots;
  // With renderEntries off the loop runs over an empty list and only the layout files are checked.
  for (const auto& entry : options.renderEntries ? entries : std::vector<gallery::Entry>{}) {
    Shot shot{entry.screen, entry.state, {}};
    std::string where = entry.screen + " (" + entry.state + ")";
    for (const auto& shape : shapesOf(entry)) {
      // Started before the stage is made, and anew for each shape, so it holds the lines logged
      // from setup through drawing and checking at this shape alone.
      engine::log::Capture logs;
      Stand stand(ui, shape);
      gallery::Stage stage{ui, theme, samples, shape.visible(), stand.fw};
      std::shared_ptr<engine::Node> root;  // released before the stand
      try {
        root = entry.build ? entry.build(stage) : nullptr;
      } catch (const std::exception& e) {
        // The root is still null after an exception, so the test below also reports this shape and
        // moves on to the next.
        report.problems.push_back({where, "", std::string("building it threw: ") + e.what()});
      }
      if (!root) {
        report.problems.push_back({where, "", "the entry built nothing at " + shape.label});
        continue;
      }
      stand.place(root);
      // The builder may have changed the stage's settle time, so it is read after the build.
      stand.settle(stage.settle);
      std::string file = fileSafe(entry.screen) + "-" + fileSafe(entry.state) + "-" + shape.label + ".png";
      std::string error;
      if (!stand.shoot(shape, (fs::path(options.outDir) / file).string(), error)) {
        report.problems.push_back({where, "", "not drawn: " + error});
        continue;
      }
      ++report.pictures;
      shot.files.push_back(file);
      shot.labels.push_back(shape.label);
      for (auto& p : checkTree(*root, where + " at " + shape.label, shape.visible())) report.problems.push_back(std::move(p));
      // Takes the scene as well as the root, since the contrast is measured against everything
      // drawn behind the text.
      for (auto& p : checkContrast(*stand.scene, *root, where + " at " + shape.label, shape.visible(), shape.pixels))
        report.problems.push_back(std::move(p));
      for (const auto& line : logs.lines())
        if (worthReporting(line)) report.problems.push_back({where, "", "logged: " + line});
    }
    // Kept even when no shape could be drawn, so the sheet still lists the state.
    shots.push_back(std::move(shot));
  }
  for (const auto& folder : options.layoutRoots) {
    for (const auto& layout : findLayouts(folder)) {
      ++report.layoutsChecked;
      for (auto& p : checkReferences(ui, layout)) report.problems.push_back(std::move(p));
      for (const auto& shape : galleryShapes()) {
        engine::log::Capture logs;
        Stand stand(ui, shape);
        auto root = engine::loadLayout(ui, layout);
        if (!root) {
          report.problems.push_back({layout, "", "does not load"});
          // A layout that does not load is reported once, not for each shape.
          break;
        }
        // These are scaled as their screen would do it; otherwise a node near the top would count
        // as outside a wide window.
        if (std::find(options.fittedLayouts.begin(), options.fittedLayouts.end(), layout) != options.fittedLayouts.end())
          fitToWindow(*root, shape.visible());
        stand.place(root);
        stand.settle(0);
        for (auto& p : checkTree(*root, layout + " at " + shape.label, shape.visible())) report.problems.push_back(std::move(p));
        for (auto& p : checkContrast(*stand.scene, *root, layout + " at " + shape.label, shape.visible(), shape.pixels))
          report.problems.push_back(std::move(p));
        // True for the first shape only, because galleryShapes() returns the same vector each
        // time; a layout's warnings are reported once.
        if (&shape == &galleryShapes().front())
          for (const auto& line : logs.lines())
            if (worthReporting(line)) report.problems.push_back({layout, "", "logged: " + line});
      }
    }
  }
  writeSheet(options.outDir, shots, report);
  return report;
}

}  // namespace hall::look
