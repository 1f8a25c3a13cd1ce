#pragma once
// Runs the gallery: every registered entry at each window shape, drawn
// off-screen to PNG, the layout check on each built tree and on every
// layout file found, and a contact sheet (index.html) over the pictures.
#include <string>
#include <vector>

#include "app/hall/base/ui/Gallery.h"
#include "app/look/LayoutCheck.h"
#include "app/look/Theme.h"

namespace hall::look {

struct WindowShape {
  std::string label;    // "16x9"
  engine::Size pixels;  // the window; fixed width gives the design area
  engine::Size visible() const { return {1280, 1280 * pixels.height / pixels.width}; }
};

// 1280x720 and a phone-shaped 19.5:9 window.
const std::vector<WindowShape>& galleryShapes();

struct GalleryOptions {
  std::string outDir;
  // Folders whose *.layout.json files are all checked (names relative to
  // the folder, which must be on the search paths).
  std::vector<std::string> layoutRoots;
  bool renderEntries = true;
  // Layouts whose screen scales them to a window wider than 16:9
  // (gallery::Registry::fitsWindow); their bare files are checked so.
  std::vector<std::string> fittedLayouts;
};

struct GalleryReport {
  int pictures = 0;
  int layoutsChecked = 0;
  std::vector<LayoutProblem> problems;
};

// Sample data from the design tables (game names by kind).
gallery::Samples loadSamples(const engine::FileUtils& files);

GalleryReport runGallery(engine::UiContext& ui, const Theme& theme, const std::vector<gallery::Entry>& entries,
                         const GalleryOptions& options);

}  // namespace hall::look
