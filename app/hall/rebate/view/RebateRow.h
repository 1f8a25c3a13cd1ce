#pragma once
// RebateRow: a row of the rebate window's tables (900 x 52) on its own
// layout, filled from the window's record at the row's index; a row with no
// record is hidden.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/TableViewEx.h"

namespace hall {
class UiFramework;
}

namespace hall::rebate {

class RebateLayer;

class RebateRow : public TabCellBase {
 public:
  void setMainLayer(RebateLayer* main) { main_ = main; }
  void refresh(int index, const engine::Value& item) override;
  virtual void initData(const engine::Value& record) = 0;
  engine::Node* node(std::string_view name) const;

  // A text node's string; any other node stays as it is.
  static void setText(engine::Node* n, const std::string& s);

 protected:
  RebateRow(UiFramework& fw, std::string_view layout);
  // The window's record for that row, or null.
  virtual const engine::Value* rowShown(int index) const = 0;

  RebateLayer* main_ = nullptr;

 private:
  std::shared_ptr<engine::Node> root_;
};

}  // namespace hall::rebate
