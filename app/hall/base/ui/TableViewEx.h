#pragma once
// TableViewEx: a table view driven by a data list. The list gives the cell
// count (taken when the list is set) and each cell's size (an item's own
// "size" [w, h], else the default); cells come from the owner's handler,
// called with a 1-based index, and every cell shown for a position is
// refreshed with that index and item. TabCellBase is the base of such
// cells: init once when made, refresh whenever shown.
#include <functional>
#include <memory>

#include "engine/base/Value.h"
#include "engine/ui/TableView.h"

namespace hall {

class TableViewEx;

class TabCellBase : public engine::TableViewCell {
 public:
  virtual void init(TableViewEx& table) { _tableView = &table; }
  // index is 1-based; the base does nothing.
  virtual void refresh(int index, const engine::Value& item) { (void)index, (void)item; }
  void onExit() override { stopAllActions(); }
  TableViewEx* tableView() const { return _tableView; }

 protected:
  TableViewEx* _tableView = nullptr;
};

class TableViewEx : public engine::TableView, private engine::TableViewDataSource {
 public:
  using CreateCell = std::function<std::shared_ptr<TabCellBase>(int index)>;

  TableViewEx(engine::UiContext& ui, engine::Size viewSize);
  static std::shared_ptr<TableViewEx> create(engine::UiContext& ui, engine::Size viewSize) {
    return std::make_shared<TableViewEx>(ui, viewSize);
  }

  void setViewData(engine::Value list);
  const engine::Value& getViewData() const { return _data; }
  void setCellSize(engine::Size size) { _defaultCellSize = size; }
  void setCreateCellHandler(CreateCell handler) { _createCell = std::move(handler); }

  // Cell n (1-based, from the top) in the middle of the view or at its
  // top, clamped to the content, without animation.
  void setItemMiddle(int n);
  void setItemTop(int n);
  // Refreshes the cells shown, at the same offset.
  void refreshData();

 private:
  std::size_t numberOfCellsInTableView(engine::TableView& table) override;
  engine::Size tableCellSizeForIndex(engine::TableView& table, std::size_t idx) override;
  std::shared_ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView& table, std::size_t idx) override;
  const engine::Value* item(std::size_t idx) const;
  engine::Vec2 clamp(engine::Vec2 offset) const;

  engine::Value _data;
  std::size_t _num = 0;
  engine::Size _defaultCellSize;
  CreateCell _createCell;
};

}  // namespace hall
