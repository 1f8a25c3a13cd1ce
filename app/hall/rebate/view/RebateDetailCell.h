#pragma once
// RebateDetailCell ("app.hall.rebate.view.RebateAwardCell", layout
// "csb/rebate/rebate_award_cell", 900 x 52): one invited player, with the
// gold and whether the player is online.
#include <memory>
#include <string_view>

#include "app/hall/base/ui/TableViewEx.h"

namespace hall {
class UiFramework;
}

namespace hall::rebate {

class RebateLayer;

class RebateDetailCell : public TabCellBase {
 public:
  static constexpr std::string_view kModule = "app.hall.rebate.view.RebateAwardCell";
  static constexpr std::string_view kLayout = "csb/rebate/rebate_award_cell";

  explicit RebateDetailCell(UiFramework& fw);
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
