/*
 * Builds a ready list widget in one call: it creates the table for the view size, passes on the
 * data, cell size, cell handler, direction and fill order, then loads the rows.
 */
#include "app/hall/base/ui/ToolKitWidgets.h"

namespace hall {

std::shared_ptr<TableViewEx> ToolKitWidgets::createTableView(engine::UiContext& ui, engine::Size viewSize,
                                                             engine::Size cellSize, engine::Value data,
                                                             TableViewEx::CreateCell handler,
                                                             engine::ScrollDirection direction,
                                                             engine::VerticalFillOrder fillOrder) {
  auto table = TableViewEx::create(ui, viewSize);
  table->setViewData(std::move(data));
  table->setCellSize(cellSize);
  table->setCreateCellHandler(std::move(handler));
  table->setDirection(direction);
  table->setVerticalFillOrder(fillOrder);
  // Loading comes last, so the first build already sees every setting made above.
  table->reloadData();
  return table;
}

}  // namespace hall
