#pragma once
// The node types a layout file may name, each with how it is made, how its
// own properties apply and where its children go.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/layout/LayoutProps.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Node.h"

namespace engine::layout {

struct BuildContext {
  UiContext& ui;
  Props& props;
  const std::string& file;
  // Builds a node description found inside a property (a stencil, a
  // template item); null when it is not a node.
  std::function<std::shared_ptr<Node>(const Value&)> buildNested;
};

struct TypeBuilder {
  std::function<std::shared_ptr<Node>(BuildContext&)> create;
  std::function<void(BuildContext&, Node&)> apply = [](BuildContext&, Node&) {};
  std::function<void(BuildContext&, Node&, std::shared_ptr<Node>)> addChild = [](BuildContext&, Node& parent,
                                                                               std::shared_ptr<Node> child) {
    parent.addChild(std::move(child));
  };
  std::function<void(BuildContext&, Node&)> finish = [](BuildContext&, Node&) {};
  // False where the content decides the size (text).
  bool takesSize = true;
};

// Null for an unknown type name.
const TypeBuilder* findType(std::string_view type);

}  // namespace engine::layout
