#pragma once
// RebateCell: one game's rebate in the per-game table (layout
// "csb/rebate/rebate_cell", 900 x 52): its name, direct rebate and reward.
#include <memory>
#include <string_view>

#include "app/hall/base/ui/TableViewEx.h"

namespace hall {
class UiFramework;
}

namespace hall::rebate {

class RebateLayer;

class RebateCell : public TabCellBase {
 public:
  static constexpr std::string_view kLayout = "csb/rebate/rebate_cell";

  explicit RebateCell(UiFramework& fw);
  void setMainLayer(RebateLayer* main) { main_ = main; }
  void refresh(int index, const engine::Value& item) override;
  void initData(const engine::Value& record);
  engine::Node* node(std::string_view name) const;

 private:
  UiFramework& fw_;
  RebateLayer* main_ = nullptr;
  std::shared_ptr<engine::Node> root_;
};

}  // namespace hall::rebate
