#pragma once
// Builds node trees from layout files (docs/layout-format.md). A layout is
// addressed by its path without the extension, "csb/common/alert_layer",
// and read as "csb/common/alert_layer.layout.json" through the search
// paths, so an updated file placed ahead wins.
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"

namespace engine {

inline constexpr std::string_view kLayoutExtension = ".layout.json";

// The file name of a layout path; a path that already ends in the
// extension is kept.
std::string layoutFilePath(std::string_view path);

class LayoutLoader {
 public:
  explicit LayoutLoader(UiContext& ctx) : ctx_(ctx) {}

  // The root, or null with a log line naming the path when the file is
  // missing, is not JSON, its root is not a node or it nests too deep.
  std::shared_ptr<Node> load(std::string_view path);
  // From a parsed description; `file` names it in log lines. Widgets keep
  // their part of the description for cloning.
  std::shared_ptr<Node> build(std::shared_ptr<const Value> description, const std::string& file = "(memory)");

 private:
  std::shared_ptr<Node> buildNode(const std::shared_ptr<const Value>& doc, const Value& node, const std::string& file,
                                  int depth);
  UiContext& ctx_;
  bool tooDeep_ = false;
};

inline std::shared_ptr<Node> loadLayout(UiContext& ctx, std::string_view path) { return LayoutLoader(ctx).load(path); }

// A new copy of a widget built from a layout, made again from its
// description (changes made to the widget since are not copied). Null,
// logged, for nodes that did not come from a layout.
std::shared_ptr<Node> cloneFromLayout(UiContext& ctx, const Node& node);

}  // namespace engine
