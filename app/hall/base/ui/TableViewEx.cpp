/*
 * Feeds a scrolling table from one list value and acts as the table's own data source. The count
 * is stored when the list is set, while sizes and items are looked up again for every request. A
 * missing item becomes an empty value, so cells can be refreshed without null checks. Positions
 * are 1-based for callers and cells, 0-based inside.
 */
#include "app/hall/base/ui/TableViewEx.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace hall {

TableViewEx::TableViewEx(engine::UiContext& ui, engine::Size viewSize) : engine::TableView(ui, viewSize) {
  setDataSource(this);
}

// Only the list and its count change here; no cell is refreshed. A value that is not a list counts
// as empty.
void TableViewEx::setViewData(engine::Value list) {
  _data = std::move(list);
  _num = _data.isList() ? _data.asList().size() : 0;
}

const engine::Value* TableViewEx::item(std::size_t idx) const {
  if (!_data.isList() || idx >= _data.asList().size()) return nullptr;
  return &_data.asList()[idx];
}

std::size_t TableViewEx::numberOfCellsInTableView(engine::TableView&) { return _num; }

engine::Size TableViewEx::tableCellSizeForIndex(engine::TableView&, std::size_t idx) {
  const engine::Value* it = item(idx);
  const engine::Value* size = it && it->isRecord() ? it->find("size") : nullptr;
  if (size && size->isList() && size->asList().size() == 2 && size->asList()[0].isNumber() &&
      size->asList()[1].isNumber())
    return {float(size->asList()[0].asDouble()), float(size->asList()[1].asDouble())};
  return _defaultCellSize;
}

std::shared_ptr<engine::TableViewCell> TableViewEx::tableCellAtIndex(engine::TableView&, std::size_t idx) {
  // A reused cell skips creation and init and is only refreshed. The cast also fails for a plain
  // placeholder cell, which leads to a new one.
  std::shared_ptr<TabCellBase> cell = std::dynamic_pointer_cast<TabCellBase>(dequeueCell());
  if (!cell) {
    if (!_createCell) {
      engine::log::warn("TableViewEx: no cell handler; an empty cell at", idx + 1);
      return engine::TableViewCell::create();
    }
    cell = _createCell(int(idx) + 1);
    if (!cell) return engine::TableViewCell::create();
    cell->init(*this);
  }
  static const engine::Value kNone;
  const engine::Value* it = item(idx);
  cell->refresh(int(idx) + 1, it ? *it : kNone);
  return cell;
}

engine::Vec2 TableViewEx::clamp(engine::Vec2 offset) const {
  engine::Vec2 lo = minContainerPosition();
  // Capping lo at 0 keeps std::clamp's low bound from passing its high bound when the content is
  // smaller than the view. With lo.y = -300, an offset of -450 becomes -300; with lo.y = 120 both
  // bounds are 0.
  return {std::clamp(offset.x, std::min(lo.x, 0.0f), 0.0f), std::clamp(offset.y, std::min(lo.y, 0.0f), 0.0f)};
}

void TableViewEx::setItemMiddle(int n) {
  // Testing n < 1 first keeps a negative n from turning into a huge unsigned value.
  if (n < 1 || std::size_t(n) > numberOfCells()) return;
  setContentOffset(clamp(offsetCentering(std::size_t(n - 1))), false);
}

void TableViewEx::setItemTop(int n) {
  if (n < 1 || std::size_t(n) > numberOfCells()) return;
  const std::size_t idx = std::size_t(n - 1);
  engine::Vec2 cell = offsetFromIndex(idx);
  engine::Size size = tableCellSizeForIndex(*this, idx);
  engine::Vec2 offset = getDirection() == engine::ScrollDirection::Horizontal
                            ? engine::Vec2{-cell.x, getContentOffset().y}
                            : engine::Vec2{getContentOffset().x, getContentSize().height - (cell.y + size.height)};
  setContentOffset(clamp(offset), false);
}

void TableViewEx::refreshData() {
  for (std::size_t i = 0; i < numberOfCells(); ++i)
    if (auto* cell = dynamic_cast<TabCellBase*>(cellAtIndex(i))) {
      static const engine::Value kNone;
      const engine::Value* it = item(i);
      cell->refresh(int(i) + 1, it ? *it : kNone);
    }
}

}  // namespace hall
