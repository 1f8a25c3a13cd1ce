#pragma once
// The layout check the gallery runs on every layout file and every gallery
// state: every image and font a layout names exists; no text is wider or
// taller than its box once laid out (CJK included); no named node lies
// outside the visible area; no two buttons overlap. Each problem names the
// layout, the node and the numbers.
//
// Boxes: a label with a fixed area must hold its text; a label without one
// must lie inside its parent when the parent has a size (a panel, an image,
// a frame); a button's title and a text field's text must fit the widget.
// A node fully covering the visible area (a background) counts as on
// screen; the content of scrolling views is exempt from the on-screen rule.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"

namespace hall::look {

struct LayoutProblem {
  std::string layout;
  std::string node;
  std::string what;  // with the numbers
  std::string str() const { return layout + ": node \"" + node + "\": " + what; }
};

// The references in a layout file (through the search paths): images,
// atlases, armature descriptions, fonts.
std::vector<LayoutProblem> checkReferences(engine::UiContext& ui, std::string_view layout);

// Text smaller than this (design units at 1280x720) is hard to read.
inline constexpr float kLeastTextSize = 18;
// Text against the pixels drawn behind it (WCAG relative luminance).
inline constexpr double kLeastContrast = 3.0;

// A built tree shown at `visible` design units (its root at the origin).
std::vector<LayoutProblem> checkTree(engine::Node& root, std::string_view layout, engine::Size visible);

// Page dots and other marks whose colour carries a state are named so;
// the contrast check measures them like text.
inline constexpr std::string_view kPageMarkName = "page_mark";
bool isPageMark(const engine::Node& n);

// Draws `scene` at `pixels` and measures every text of `root` against the
// pixels drawn behind it (the frame drawn again without the texts), and
// every page mark against the pixels around its centre.
std::vector<LayoutProblem> checkContrast(engine::Node& scene, engine::Node& root, std::string_view layout,
                                         engine::Size visible, engine::Size pixels);

// Finds every "*.layout.json" below a folder, as layout names relative to it.
std::vector<std::string> findLayouts(const std::string& folder);

}  // namespace hall::look
