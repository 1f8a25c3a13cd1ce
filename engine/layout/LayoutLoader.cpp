/*
 * Reads a layout's JSON and builds its node tree depth first. load() finds and parses the file,
 * build() checks the root and resets the depth flag, and buildNode() creates one node through the
 * builder for its type, then recurses into its children. One shared document backs the whole tree,
 * and each widget keeps a pointer into it, from which cloneFromLayout() builds again. Bad
 * properties are logged and the node is still built; excessive depth discards the whole tree.
 */
#include "engine/layout/LayoutLoader.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/layout/LayoutProps.h"
#include "engine/layout/LayoutTypes.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace {
// Deeper trees are refused rather than risking the stack on a bad file.
constexpr int kMaxDepth = 64;

void applyCommon(Node& n, layout::Props& p) {
  if (auto v = p.text("name")) n.setName(*v);
  if (auto v = p.integer("tag")) n.setTag(*v);
  if (auto v = p.vec2("position")) n.setPosition(*v);
  if (auto v = p.vec2("anchor")) n.setAnchorPoint(*v);
  if (auto v = p.flag("ignoreAnchor")) n.setIgnoreAnchorPointForPosition(*v);
  if (const Value* s = p.raw("scale")) {
    // A number scales both axes alike; a pair such as [1.5, 2] sets x and y separately.
    if (s->isNumber())
      n.setScale(float(s->asDouble()));
    else if (auto v = p.vec2("scale"))
      n.setScale(v->x, v->y);
  }
  if (auto v = p.real("rotation")) n.setRotation(*v);
  if (auto v = p.flag("visible")) n.setVisible(*v);
  if (auto v = p.integer("z")) n.setLocalZOrder(*v);
  // Clamped before narrowing: 300 becomes 255 instead of wrapping to 44.
  if (auto v = p.integer("opacity")) n.setOpacity(static_cast<std::uint8_t>(std::clamp(*v, 0, 255)));
  if (auto v = p.color3("color")) n.setColor(*v);
  if (auto v = p.flag("cascadeOpacity")) n.setCascadeOpacityEnabled(*v);
  if (auto v = p.flag("cascadeColor")) n.setCascadeColorEnabled(*v);
  if (auto* w = dynamic_cast<Widget*>(&n)) {
    if (auto v = p.flag("touchEnabled")) w->setTouchEnabled(*v);
    if (auto v = p.flag("enabled")) w->setEnabled(*v);
    if (auto v = p.flag("bright")) w->setBright(*v);
    if (auto v = p.flag("swallowTouches")) w->setSwallowTouches(*v);
    if (auto v = p.flag("propagateTouches")) w->setPropagateTouchEvents(*v);
  } else if (p.raw("touchEnabled")) {
    p.bad("touchEnabled", "applies to widgets only");
  }
}
}  // namespace

std::string layoutFilePath(std::string_view path) {
  std::string s(path);
  if (s.size() >= kLayoutExtension.size() && s.ends_with(kLayoutExtension)) return s;
  return s + std::string(kLayoutExtension);
}

std::shared_ptr<Node> LayoutLoader::load(std::string_view path) {
  const std::string file = layoutFilePath(path);
  auto text = ctx_.files.readText(file);
  if (!text) {
    log::error("layout not found:", file);
    return nullptr;
  }
  std::string error;
  auto doc = Value::parseJson(*text, &error);
  if (!doc) {
    log::error("layout is not valid JSON:", file, error);
    return nullptr;
  }
  return build(std::make_shared<const Value>(std::move(*doc)), file);
}

std::shared_ptr<Node> LayoutLoader::build(std::shared_ptr<const Value> description, const std::string& file) {
  if (!description || !description->isRecord()) {
    log::error("layout root is not a node:", file);
    return nullptr;
  }
  // Cleared per build, so one refused layout does not spoil the next from the same loader.
  tooDeep_ = false;
  auto root = buildNode(description, *description, file, 0);
  // A cut-off tree would be a screen with parts silently missing.
  if (tooDeep_) return nullptr;
  return root;
}

std::shared_ptr<Node> LayoutLoader::buildNode(const std::shared_ptr<const Value>& doc, const Value& node,
                                              const std::string& file, int depth) {
  // The root is depth 0, so 65 levels of nodes pass. The flag limits the log to one line however
  // many branches are too deep.
  if (depth > kMaxDepth) {
    if (!tooDeep_) log::error("layout nests deeper than", kMaxDepth, "levels:", file);
    tooDeep_ = true;
    return nullptr;
  }
  layout::Props p(node, file, &ctx_.styles);
  auto type = p.text("type").value_or("");
  const layout::TypeBuilder* builder = layout::findType(type);
  if (!builder) {
    p.bad("type", type.empty() ? "is missing" : "names no known node type; built as a plain node");
    builder = layout::findType("Node");
  }
  // Lets a type's builder make nested nodes of its own, one level down so that they count towards
  // the same limit.
  layout::BuildContext bc{ctx_, p, file, [&](const Value& v) -> std::shared_ptr<Node> {
                           if (!v.isRecord()) return nullptr;
                           return buildNode(doc, v, file, depth + 1);
                         }};
  std::shared_ptr<Node> n = builder->create(bc);
  applyCommon(*n, p);
  std::optional<Size> size;
  if (builder->takesSize)
    size = p.size("size");
  else
    p.raw("size");  // the content decides; accepted and unused
  // Set ahead of apply() so that it works on a node that already has the size, then again below.
  if (size) n->setContentSize(*size);
  builder->apply(bc, *n);
  // Images bring their own size; an explicit size wins.
  if (size) n->setContentSize(*size);
  // Points at this node's part but shares ownership of the whole document, so the description
  // lives as long as any widget built from it.
  if (auto* w = dynamic_cast<Widget*>(n.get())) w->setLayoutSource(std::shared_ptr<const Value>(doc, &node), &cloneFromLayout);

  if (const Value* children = p.raw("children")) {
    if (!children->isList()) {
      p.bad("children", "is not a list");
    } else {
      for (const auto& c : children->asList()) {
        if (!c.isRecord()) {
          p.bad("children", "holds an entry that is not a node");
          continue;
        }
        if (auto child = buildNode(doc, c, file, depth + 1)) builder->addChild(bc, *n, std::move(child));
      }
    }
  }
  builder->finish(bc, *n);
  // Comes last, after the builder and the children have read what they use, or those properties
  // would count as unknown.
  p.reportUnknown();
  return n;
}

std::shared_ptr<Node> cloneFromLayout(UiContext& ctx, const Node& node) {
  auto* w = dynamic_cast<const Widget*>(&node);
  if (!w || !w->layoutSource()) {
    log::warn("cannot clone a node that was not built from a layout:", node.getName());
    return nullptr;
  }
  // The description is shared with the source widget's document.
  const Value& desc = *w->layoutSource();
  // The clone starts again at depth 0 and its widgets share the same document, so a clone can be
  // cloned in turn.
  return LayoutLoader(ctx).build(w->layoutSource(), "(clone of " + desc.getString("name") + ")");
}

}  // namespace engine
