#include "app/look/LayoutCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::look {
namespace {
using engine::Node;
using engine::Rect;
using engine::Size;
using nlohmann::json;

constexpr float kSlack = 0.5f;  // design units: rounding of the text layout

std::string num(float v) {
  std::ostringstream s;
  s << std::round(v * 10) / 10;
  return s.str();
}

std::string box(const Rect& r) {
  return "[" + num(r.minX()) + ", " + num(r.minY()) + ", " + num(r.size.width) + " x " + num(r.size.height) + "]";
}

std::string size(Size s) { return num(s.width) + " x " + num(s.height); }

// The node's content rectangle in world (design) space.
Rect worldBox(const Node& n) {
  Size s = n.getContentSize();
  engine::Affine w = n.nodeToWorldTransform();
  engine::Vec2 corners[4] = {w.apply({0, 0}), w.apply({s.width, 0}), w.apply({0, s.height}), w.apply({s.width, s.height})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
         inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() - kSlack && b.minX() < a.maxX() - kSlack && a.minY() < b.maxY() - kSlack &&
         b.minY() < a.maxY() - kSlack;
}

std::string nameOf(const Node& n) { return n.getName().empty() ? "(unnamed)" : n.getName(); }

// A label's text against its fixed area; "" when it fits or has no area.
std::string areaOverflow(engine::Label& label) {
  Size area = label.getDimensions();
  Size text = label.getTextSize();
  if (area.width > 0 && text.width > area.width + kSlack)
    return "text is " + num(text.width) + " wide in a box " + num(area.width) + " wide";
  if (area.height > 0 && text.height > area.height + kSlack)
    return "text is " + num(text.height) + " tall (" + std::to_string(label.getLineCount()) + " lines) in a box " +
           num(area.height) + " tall";
  return {};
}

std::string fitsWidget(engine::Label& label, Size widget, const char* what) {
  Size text = label.getTextSize();
  if (text.width > widget.width + kSlack || text.height > widget.height + kSlack)
    return std::string(what) + " is " + size(text) + ", the widget " + size(widget);
  return {};
}

// Text hung on another text (an underline) or on an animation is drawn
// with it, not inside it: neither is a box the text must fit.
bool isBox(Node& n) {
  return !dynamic_cast<engine::Label*>(&n) && !dynamic_cast<engine::Text*>(&n) &&
         !dynamic_cast<engine::FrameAnimation*>(&n);
}

// Children of a scrolling or clipping view are cut to it: they may lie
// outside it (and the screen) by design, a marquee's text for one.
bool clips(const Node& n) {
  if (dynamic_cast<const engine::ScrollView*>(&n)) return true;
  auto* panel = dynamic_cast<const engine::Layout*>(&n);
  return panel && panel->isClippingEnabled();
}

struct Walker {
  std::string_view layout;
  Rect screen;
  const Node* root;
  std::vector<LayoutProblem> problems;
  std::vector<const Node*> buttons;

  void report(const Node& n, std::string what) { problems.push_back({std::string(layout), nameOf(n), std::move(what)}); }

  void text(Node& n) {
    engine::Label* label = nullptr;
    if (auto* t = dynamic_cast<engine::Text*>(&n)) label = &t->label();
    if (!label) label = dynamic_cast<engine::Label*>(&n);
    if (label && !label->getString().empty()) {
      if (auto why = areaOverflow(*label); !why.empty()) return report(n, why);
      Node* parent = n.getParent();
      if (label->getDimensions().width <= 0 && parent && parent != root && isBox(*parent) && !clips(*parent) &&
          parent->getContentSize().width > 0 && parent->getContentSize().height > 0) {
        Rect mine = worldBox(n), theirs = worldBox(*parent);
        if (!inside(mine, theirs)) report(n, "text " + box(mine) + " leaves its parent \"" + nameOf(*parent) + "\" " + box(theirs));
      }
    }
    if (auto* b = dynamic_cast<engine::Button*>(&n); b && !b->getTitleText().empty()) {
      if (auto why = fitsWidget(b->getTitleLabel(), b->getContentSize(), "the title"); !why.empty()) report(n, why);
    }
    if (auto* f = dynamic_cast<engine::TextField*>(&n); f && !f->label().getString().empty()) {
      if (auto why = fitsWidget(f->label(), f->getContentSize(), "the text"); !why.empty()) report(n, why);
    }
  }

  void walk(Node& n, bool scrolled) {
    if (!n.isVisible()) return;
    text(n);
    if (!n.getName().empty() && !scrolled && &n != root) {
      Rect b = worldBox(n);
      if (!inside(b, screen) && !inside(screen, b)) report(n, "lies at " + box(b) + ", outside the visible " + box(screen));
    }
    if (dynamic_cast<engine::Button*>(&n) && n.getContentSize().width > 0) buttons.push_back(&n);
    bool scrolls = scrolled || clips(n);
    for (const auto& c : n.getChildren()) walk(*c, scrolls);
  }

  void overlaps() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      for (std::size_t j = i + 1; j < buttons.size(); ++j) {
        Rect a = worldBox(*buttons[i]), b = worldBox(*buttons[j]);
        if (overlap(a, b))
          report(*buttons[i], "overlaps button \"" + nameOf(*buttons[j]) + "\": " + box(a) + " and " + box(b));
      }
    }
  }
};

const char* const kImageKeys[] = {"image",     "normal",         "pressed",       "disabled",    "background",
                                  "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled", "bar",
                                  "progressBar", "ball",         "ballPressed",   "ballDisabled", "backgroundImage"};

void references(engine::UiContext& ui, const json& node, std::string_view layout, std::vector<LayoutProblem>& out) {
  if (!node.is_object()) return;
  std::string name = node.value("name", "(unnamed)");
  auto report = [&](std::string what) { out.push_back({std::string(layout), name, std::move(what)}); };
  bool frames = node.value("imageSource", "file") == "frame";
  for (const char* key : kImageKeys) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) continue;
    const std::string& image = it->get_ref<const std::string&>();
    bool found = frames ? ui.frames.contains(image) : ui.files.exists(image);
    if (!found) report(std::string(key) + " \"" + image + "\" does not exist" + (frames ? " as a loaded frame" : ""));
  }
  if (auto it = node.find("atlas"); it != node.end() && it->is_string() && !ui.files.exists(it->get<std::string>()))
    report("atlas \"" + it->get<std::string>() + "\" does not exist");
  if (auto it = node.find("file"); it != node.end() && it->is_string() && !ui.files.exists(it->get<std::string>() + ".armature.json"))
    report("armature \"" + it->get<std::string>() + "\" has no description file");
  auto font = [&](const json& holder, const char* key) {
    auto it = holder.find(key);
    if (it != holder.end() && it->is_string() && !ui.fontResolver.known(it->get<std::string>()))
      report(std::string(key) + " \"" + it->get<std::string>() + "\" is neither shipped nor an alias of an installed font");
  };
  font(node, "font");
  font(node, "titleFont");
  if (auto it = node.find("elements"); it != node.end() && it->is_array())
    for (const auto& e : *it) font(e, "font");
  if (auto it = node.find("children"); it != node.end() && it->is_array())
    for (const auto& c : *it) references(ui, c, layout, out);
  for (const char* nested : {"stencil", "itemTemplate"})
    if (node.contains(nested)) references(ui, node[nested], layout, out);
}
}  // namespace

std::vector<LayoutProblem> checkReferences(engine::UiContext& ui, std::string_view layout) {
  std::vector<LayoutProblem> out;
  std::string file = engine::layoutFilePath(layout);
  auto text = ui.files.readText(file);
  if (!text) return {{std::string(layout), "", "the file " + file + " is not found"}};
  json doc = json::parse(*text, nullptr, false);
  if (doc.is_discarded()) return {{std::string(layout), "", "the file " + file + " is not JSON"}};
  references(ui, doc, layout, out);
  return out;
}

std::vector<LayoutProblem> checkTree(Node& root, std::string_view layout, Size visible) {
  Walker w{layout, Rect{{0, 0}, visible}, &root, {}, {}};
  w.walk(root, false);
  w.overlaps();
  return std::move(w.problems);
}

std::vector<std::string> findLayouts(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  const std::string suffix = ".layout.json";
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = fs::relative(it->path(), folder, ec).generic_string();
    if (it->is_regular_file() && rel.size() > suffix.size() && rel.ends_with(suffix))
      out.push_back(rel.substr(0, rel.size() - suffix.size()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace hall::look
