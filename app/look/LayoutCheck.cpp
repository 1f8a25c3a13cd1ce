#include "app/look/LayoutCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <sstream>

#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/DrawTree.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::look {
namespace {
using engine::Node;
using engine::Rect;
using engine::Size;
using nlohmann::json;

constexpr float kSlack = 0.5f;  // design units: rounding of the text layout
constexpr float kDisplayTextSize = 28;  // titles and logos, also scaled down to a phone's height

std::string num(float v) {
  std::ostringstream s;
  s << std::round(v * 10) / 10;
  return s.str();
}

std::string box(const Rect& r) {
  return "[" + num(r.minX()) + ", " + num(r.minY()) + ", " + num(r.size.width) + " x " + num(r.size.height) + "]";
}

std::string size(Size s) { return num(s.width) + " x " + num(s.height); }

Rect boxOf(const engine::Affine& w, Rect local) {
  float lx = local.minX(), ly = local.minY(), hx = local.maxX(), hy = local.maxY();
  engine::Vec2 corners[4] = {w.apply({lx, ly}), w.apply({hx, ly}), w.apply({lx, hy}), w.apply({hx, hy})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

Rect intersection(const Rect& a, const Rect& b) {
  float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return {{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}};
}

bool empty(const Rect& r) { return r.size.width <= kSlack || r.size.height <= kSlack; }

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

// Children of a clipping view are cut to it: they may lie outside it (and
// the screen) by design, a marquee's text for one. A scroll view with its
// clipping off shows its content wherever it lies.
// A clipping node shows its children within its own box (a carousel's
// window); one with no size or an inverted stencil is read as not clipping.
bool clips(const Node& n) {
  if (auto* panel = dynamic_cast<const engine::Layout*>(&n)) return panel->isClippingEnabled();
  auto* window = dynamic_cast<const engine::ClippingNode*>(&n);
  return window && !window->isInverted() && window->getContentSize().width > 0 && window->getContentSize().height > 0;
}

bool isControl(const Node& n) {
  return dynamic_cast<const engine::Button*>(&n) || dynamic_cast<const engine::CheckBox*>(&n) ||
         dynamic_cast<const engine::TextField*>(&n) || dynamic_cast<const engine::Slider*>(&n);
}

// Whether the node itself puts pixels on screen over its whole box.
bool drawsBox(const Node& n) {
  if (auto* l = dynamic_cast<const engine::Layout*>(&n))
    return l->getBackGroundColorType() == engine::BackGroundColorType::Solid || static_cast<bool>(l->getBackGroundImage());
  return dynamic_cast<const engine::Scale9Sprite*>(&n) || dynamic_cast<const engine::ImageView*>(&n) ||
         (dynamic_cast<const engine::Sprite*>(&n) && !dynamic_cast<const engine::FrameAnimation*>(&n));
}

// Words of whoever built the screen, not of the game: a player never reads
// about dialogs, masks or page content.
constexpr std::string_view kDeveloperWords[] = {"对话框", "遮罩", "页面内容", "点击空白处关闭", "缩放打开", "透明度",
                                                "可见区域", "占位", "示例文字", "TODO", "FIXME", "lorem", "placeholder"};

// A text as drawn: the label, the node it belongs to and where its glyphs
// are.
struct DrawnText {
  Node* owner;
  engine::Label* label;
  Rect ink;  // world box of the laid-out text, cut to the clipping views above it
  std::size_t order;
  engine::Affine world;
};

// A panel behind (or over) other things: a drawn box smaller than the screen.
struct DrawnBox {
  const Node* node;
  Rect box;
  std::size_t order;  // draw order
};

// A screen-wide box the layer below does not show through: a background,
// not a dimming shade.
bool opaque(const Node& n) {
  if (n.getOpacity() < 250) return false;
  if (auto* l = dynamic_cast<const engine::Layout*>(&n))
    return static_cast<bool>(l->getBackGroundImage()) || l->getBackGroundColorOpacity() >= 250;
  return true;
}

bool isAncestor(const Node* a, const Node* n) {
  for (const Node* p = n ? n->getParent() : nullptr; p; p = p->getParent())
    if (p == a) return true;
  return false;
}

// Where a label's glyphs are inside its box, by its alignment.
Rect inkBox(engine::Label& label, const engine::Affine& world) {
  Size box = label.getContentSize(), text = label.getTextSize();
  text.width = std::min(text.width, box.width > 0 ? box.width : text.width);
  text.height = std::min(text.height, box.height > 0 ? box.height : text.height);
  const auto& st = label.style();
  float x = st.hAlign == engine::TextHAlign::Left ? 0 : st.hAlign == engine::TextHAlign::Center ? (box.width - text.width) / 2 : box.width - text.width;
  float y = st.vAlign == engine::TextVAlign::Bottom ? 0 : st.vAlign == engine::TextVAlign::Center ? (box.height - text.height) / 2 : box.height - text.height;
  return boxOf(world, {{x, y}, text});
}

float worldScale(const engine::Affine& w) { return std::sqrt(w.c * w.c + w.d * w.d); }

// What the clipping views above a node leave of the screen, and the
// innermost one when it draws a framed panel itself.
struct Clip {
  Rect box;
  const Node* framed = nullptr;
};

struct Walker {
  std::string_view layout;
  Rect screen;
  const Node* root;
  float minTextSize;  // 0: not checked at this shape
  std::vector<LayoutProblem> problems;
  std::vector<const Node*> buttons;
  std::vector<DrawnText> texts;
  std::vector<DrawnBox> panels, controls;
  std::vector<std::size_t> covers;  // draw order of nodes drawn over the whole screen
  std::size_t order = 0;

  void report(const Node& n, std::string what) { problems.push_back({std::string(layout), nameOf(n), std::move(what)}); }

  // The nearest drawn box above a node, below the root: the panel it sits on.
  const Node* panelOf(const Node& n) const {
    for (const Node* p = n.getParent(); p && p != root; p = p->getParent()) {
      if (dynamic_cast<const engine::ScrollView*>(p)) return p;
      if (drawsBox(*p) && isBox(const_cast<Node&>(*p)) && p->getContentSize().width > 0 && p->getContentSize().height > 0 &&
          !inside(screen, worldBox(*p)))
        return p;
    }
    return nullptr;
  }

  void drawnText(Node& owner, engine::Label& label, const engine::Affine& world, const Clip& clip) {
    if (label.getString().empty() || !label.isVisible()) return;
    Rect whole = inkBox(label, world);
    Rect ink = intersection(whole, clip.box);
    if (empty(ink)) return;
    // A view that clips to the very edge of the panel it draws lets a cut
    // line run over the panel's border.
    if (clip.framed && !inside(whole, clip.box) && (ink.minY() > whole.minY() + kSlack || ink.maxY() < whole.maxY() - kSlack))
      report(owner, "text " + box(whole) + " is cut at the edge of \"" + nameOf(*clip.framed) + "\" " + box(clip.box) +
                        " and shows over its border: the panel's edge is not inside the view that holds it");
    texts.push_back({&owner, &label, ink, order, world});
    if (minTextSize > 0) {
      float size = label.getFontSize() * worldScale(world);
      if (size < minTextSize - kSlack)
        report(owner, "text is " + num(size) + " tall at 1280x720, smaller than the least readable " + num(minTextSize));
    }
    for (std::string_view word : kDeveloperWords)
      if (label.getString().find(word) != std::string::npos)
        report(owner, "shows a developer's note \"" + label.getString() + "\" as content");
  }

  void text(Node& n, const Clip& clip) {
    engine::Label* label = nullptr;
    if (auto* t = dynamic_cast<engine::Text*>(&n)) label = &t->label();
    if (!label) label = dynamic_cast<engine::Label*>(&n);
    if (label && !label->getString().empty()) {
      engine::Affine world = label == &n ? n.nodeToWorldTransform() : n.nodeToWorldTransform() * label->nodeToParentTransform();
      drawnText(n, *label, world, clip);
      if (auto why = areaOverflow(*label); !why.empty()) return report(n, why);
      Node* parent = n.getParent();
      if (label->getDimensions().width <= 0 && parent && parent != root && isBox(*parent) && !clips(*parent) &&
          parent->getContentSize().width > 0 && parent->getContentSize().height > 0) {
        Rect mine = worldBox(n), theirs = worldBox(*parent);
        if (!inside(mine, theirs)) report(n, "text " + box(mine) + " leaves its parent \"" + nameOf(*parent) + "\" " + box(theirs));
      }
      if (const Node* panel = panelOf(n)) {
        Rect shown = texts.empty() || texts.back().owner != &n ? Rect{} : texts.back().ink;
        if (!empty(shown) && !inside(shown, worldBox(*panel)))
          report(n, "text shows at " + box(shown) + ", outside \"" + nameOf(*panel) + "\" " + box(worldBox(*panel)) +
                        " that holds it");
      }
    }
    // Glyph-strip numbers grow with their text like a label without a box.
    if (auto* a = dynamic_cast<engine::LabelAtlas*>(&n); a && !a->getString().empty()) {
      Node* parent = n.getParent();
      if (parent && parent != root && isBox(*parent) && !clips(*parent) && parent->getContentSize().width > 0 &&
          parent->getContentSize().height > 0) {
        Rect mine = worldBox(n), theirs = worldBox(*parent);
        if (!inside(mine, theirs)) report(n, "text " + box(mine) + " leaves its parent \"" + nameOf(*parent) + "\" " + box(theirs));
      }
    }
    engine::Affine world = n.nodeToWorldTransform();
    if (auto* b = dynamic_cast<engine::Button*>(&n); b && !b->getTitleText().empty()) {
      if (auto why = fitsWidget(b->getTitleLabel(), b->getContentSize(), "the title"); !why.empty()) report(n, why);
      drawnText(n, b->getTitleLabel(), world * b->getTitleLabel().nodeToParentTransform(), clip);
    }
    if (auto* f = dynamic_cast<engine::TextField*>(&n); f && !f->label().getString().empty()) {
      if (auto why = fitsWidget(f->label(), f->getContentSize(), "the text"); !why.empty()) report(n, why);
      drawnText(n, f->label(), world * f->label().nodeToParentTransform(), clip);
    }
  }

  void walk(Node& n, bool scrolled, Clip clip) {
    if (!n.isVisible()) return;
    std::vector<Node*> kids;
    for (const auto& c : n.getChildren()) kids.push_back(c.get());
    std::stable_sort(kids.begin(), kids.end(), [](Node* a, Node* b) { return a->getLocalZOrder() < b->getLocalZOrder(); });
    auto child = kids.begin();
    for (; child != kids.end() && (*child)->getLocalZOrder() < 0; ++child) walk(**child, scrolled || clips(n), inner(n, clip));
    self(n, scrolled, clip);
    for (; child != kids.end(); ++child) walk(**child, scrolled || clips(n), inner(n, clip));
  }

  Clip inner(Node& n, const Clip& clip) const {
    if (!clips(n)) return clip;
    auto* l = dynamic_cast<const engine::Layout*>(&n);
    bool framed = l && static_cast<bool>(l->getBackGroundImage()) && l->isBackGroundImageScale9Enabled();
    return {intersection(clip.box, worldBox(n)), framed ? &n : nullptr};
  }

  void self(Node& n, bool scrolled, const Clip& clip) {
    text(n, clip);
    Rect b = worldBox(n);
    if (!n.getName().empty() && !scrolled && &n != root) {
      if (!inside(b, screen) && !inside(screen, b)) report(n, "lies at " + box(b) + ", outside the visible " + box(screen));
    }
    if (dynamic_cast<engine::Button*>(&n) && n.getContentSize().width > 0) buttons.push_back(&n);
    ++order;
    if (&n == root || empty(intersection(b, clip.box))) return;
    if (isControl(n) && n.getContentSize().width > 0) controls.push_back({&n, intersection(b, clip.box), order});
    if (drawsBox(n) && !isControl(n)) {
      if (inside(screen, b)) {
        if (opaque(n)) covers.push_back(order);
      }
      else if (b.size.width >= kLeastPanel && b.size.height >= kLeastPanel) panels.push_back({&n, intersection(b, clip.box), order});
    }
  }

  static constexpr float kLeastPanel = 120;  // smaller drawn boxes are icons and badges

  void overlaps() {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      for (std::size_t j = i + 1; j < buttons.size(); ++j) {
        Rect a = worldBox(*buttons[i]), b = worldBox(*buttons[j]);
        if (overlap(a, b))
          report(*buttons[i], "overlaps button \"" + nameOf(*buttons[j]) + "\": " + box(a) + " and " + box(b));
      }
    }
  }

  // Glyphs over glyphs; text hung on another text (an underline) is drawn
  // with it on purpose.
  void textOverText() {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const auto &a = texts[i], &b = texts[j];
        if (a.owner == b.owner || isAncestor(a.owner, b.owner) || isAncestor(b.owner, a.owner)) continue;
        Rect both = intersection(a.ink, b.ink);
        // The one below hidden by a panel between them is not read at all.
        bool hidden = std::any_of(panels.begin(), panels.end(), [&](const DrawnBox& p) {
          return p.order > a.order && p.order <= b.order && inside(both, p.box);
        });
        if (hidden) continue;
        if (both.size.width > 2 && both.size.height > 2)
          report(*b.owner, "text \"" + b.label->getString() + "\" " + box(b.ink) + " is drawn over text \"" +
                               a.label->getString() + "\" " + box(a.ink));
      }
    }
  }

  // A control half on a panel: its edge runs through the control. A badge
  // on the panel's corner (a round close button) crosses two edges and is
  // placed so on purpose.
  void controlsOnPanelEdges() {
    for (const auto& c : controls) {
      for (const auto& p : panels) {
        if (p.order > c.order || isAncestor(c.node, p.node) || !overlap(c.box, p.box) || inside(c.box, p.box)) continue;
        bool crossesX = c.box.minX() < p.box.minX() - kSlack || c.box.maxX() > p.box.maxX() + kSlack;
        bool crossesY = c.box.minY() < p.box.minY() - kSlack || c.box.maxY() > p.box.maxY() + kSlack;
        if (crossesX && crossesY) continue;
        report(*c.node, "control " + box(c.box) + " crosses the edge of \"" + nameOf(*p.node) + "\" " + box(p.box));
      }
    }
  }

  // A panel drawn over a control of the layer below it, with no screen-wide
  // shade between them that would say the layer below is out of play.
  void panelsOverControls() {
    for (const auto& c : controls) {
      for (const auto& p : panels) {
        if (p.order <= c.order || isAncestor(p.node, c.node) || isAncestor(c.node, p.node) || !overlap(c.box, p.box)) continue;
        bool shaded = std::any_of(covers.begin(), covers.end(), [&](std::size_t k) { return k > c.order && k <= p.order; });
        if (!shaded)
          report(*p.node, "panel " + box(p.box) + " covers control \"" + nameOf(*c.node) + "\" " + box(c.box) +
                              " of the layer below");
      }
    }
  }
};

const char* const kImageKeys[] = {"image",     "normal",         "pressed",       "disabled",    "background",
                                  "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled", "bar",
                                  "progressBar", "ball",         "ballPressed",   "ballDisabled", "backgroundImage",
                                  "texture"};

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
  // Sizes are judged at 1280x720, where a design unit is a pixel.
  const bool wide = visible.height >= 720 - kSlack;
  Walker w{layout, Rect{{0, 0}, visible}, &root, wide ? kLeastTextSize : 0};
  w.walk(root, false, Clip{Rect{{-1e6f, -1e6f}, {2e6f, 2e6f}}});
  w.overlaps();
  w.textOverText();
  w.controlsOnPanelEdges();
  w.panelsOverControls();
  return std::move(w.problems);
}

namespace {
double channel(std::uint8_t v) {
  double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(engine::Color3B c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
double contrast(engine::Color3B a, engine::Color3B b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
engine::Color3B rgb(engine::Color4B c) { return {c.r, c.g, c.b}; }
engine::Color3B mul(engine::Color3B a, engine::Color3B b) {
  auto m = [](std::uint8_t x, std::uint8_t y) { return std::uint8_t((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

std::string ratio(double r) {
  std::ostringstream s;
  s << std::round(r * 100) / 100 << ":1";
  return s.str();
}
}  // namespace

bool isPageMark(const engine::Node& n) { return n.getName() == kPageMarkName; }

std::vector<LayoutProblem> checkContrast(Node& scene, Node& root, std::string_view layout, Size visible, Size pixels) {
  std::string error;
  auto renderer = engine::OffscreenRenderer::create(pixels, &error);
  if (!renderer) return {{std::string(layout), "", "contrast not measured: " + error}};
  // The frame as drawn first: a button places its title when it is drawn.
  auto drawn = engine::OffscreenRenderer::create(pixels, &error);
  if (!drawn) return {{std::string(layout), "", "contrast not measured: " + error}};
  engine::renderFrame(*drawn, scene, {0, 0, 0, 255});
  Walker w{layout, Rect{{0, 0}, visible}, &root, 0};
  w.walk(root, false, Clip{Rect{{-1e6f, -1e6f}, {2e6f, 2e6f}}});
  std::vector<Node*> marks;
  std::function<void(Node&)> find = [&](Node& n) {
    if (!n.isVisible()) return;
    if (isPageMark(n)) marks.push_back(&n);
    for (const auto& c : n.getChildren()) find(*c);
  };
  find(root);
  auto centre = [](const Node& m) {
    Size cs = m.getContentSize();
    return m.convertToWorldSpace({cs.width / 2, cs.height / 2});
  };
  // What is behind: the same frame without the texts and marks.
  for (auto& t : w.texts) t.label->setVisible(false);
  for (Node* m : marks) m->setVisible(false);
  engine::renderFrame(*renderer, scene, {0, 0, 0, 255});
  for (auto& t : w.texts) t.label->setVisible(true);
  for (Node* m : marks) m->setVisible(true);

  std::vector<LayoutProblem> out;
  Rect screen{{0, 0}, visible};
  for (const auto& t : w.texts) {
    Rect ink = intersection(t.ink, screen);
    if (empty(ink)) continue;
    const auto& fx = t.label->style().effects;
    // The colour drawn: the text's own, tinted by its node and the nodes
    // that pass their tint on.
    engine::Color3B tint = t.label == t.owner ? t.label->getDisplayedColor() : mul(t.label->getColor(), t.owner->getDisplayedColor());
    engine::Color3B fill = mul(t.label->getTextColor(), tint);
    std::vector<double> ratios;
    // On display text a wide outline is the text's own backdrop; on small
    // text it fills the strokes' gaps and the fill is read against what is
    // behind.
    float drawnSize = t.label->getFontSize() * worldScale(t.world);
    if (fx.outline && fx.outlineWidth >= 2 && fx.outlineColor.a >= 200 && drawnSize >= kDisplayTextSize) {
      ratios.push_back(contrast(fill, rgb(fx.outlineColor)));
    } else {
      const float step = std::max(1.0f, std::min(ink.size.width, ink.size.height) / 12);
      for (float y = ink.minY() + step / 2; y < ink.maxY(); y += step)
        for (float x = ink.minX() + step / 2; x < ink.maxX(); x += step) ratios.push_back(contrast(fill, rgb(renderer->readPixel(x, y))));
    }
    if (ratios.empty()) continue;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    double median = ratios[ratios.size() / 2];
    if (median < kLeastContrast)
      out.push_back({std::string(layout), nameOf(*t.owner),
                     "text \"" + t.label->getString() + "\" has contrast " + ratio(median) + " with what is drawn behind it, less than " +
                         ratio(kLeastContrast)});
  }
  // A mark is seen by its edge: going out from its centre, the last pixel
  // it changes (a little inside it) against what is drawn there without it.
  for (Node* m : marks) {
    engine::Vec2 at = centre(*m);
    std::vector<double> ratios;
    for (engine::Vec2 dir : {engine::Vec2{1, 0}, engine::Vec2{-1, 0}, engine::Vec2{0, 1}, engine::Vec2{0, -1}}) {
      float edge = -1;
      for (float r = 0; r < 40; r += 0.5f) {
        engine::Vec2 p{at.x + dir.x * r, at.y + dir.y * r};
        if (contrast(rgb(drawn->readPixel(p.x, p.y)), rgb(renderer->readPixel(p.x, p.y))) > 1.05) edge = r;
      }
      if (edge < 0) continue;
      engine::Vec2 in{at.x + dir.x * std::max(0.0f, edge - 1.5f), at.y + dir.y * std::max(0.0f, edge - 1.5f)};
      ratios.push_back(contrast(rgb(drawn->readPixel(in.x, in.y)), rgb(renderer->readPixel(in.x, in.y))));
    }
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    double r = ratios[ratios.size() / 2];
    if (r < kLeastContrast)
      out.push_back({std::string(layout), nameOf(*m),
                     "page mark has contrast " + ratio(r) + " with what is drawn behind it, less than " + ratio(kLeastContrast)});
  }
  return out;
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
