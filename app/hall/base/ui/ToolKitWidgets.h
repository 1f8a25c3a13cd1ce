#pragma once
// ToolKit's widget family: ready-made list widgets.
#include <memory>

#include "app/hall/base/ui/TableViewEx.h"

namespace hall {

class ToolKitWidgets {
 public:
  // A TableViewEx of the view size with the data, default cell size and
  // handler, scrolling vertically and filled top-down unless told
  // otherwise, its data loaded.
  static std::shared_ptr<TableViewEx> createTableView(
      engine::UiContext& ui, engine::Size viewSize, engine::Size cellSize, engine::Value data,
      TableViewEx::CreateCell handler, engine::ScrollDirection direction = engine::ScrollDirection::Vertical,
      engine::VerticalFillOrder fillOrder = engine::VerticalFillOrder::TopDown);
};

}  // namespace hall
