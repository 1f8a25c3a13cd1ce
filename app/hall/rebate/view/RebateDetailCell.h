#pragma once
// RebateDetailCell ("app.hall.rebate.view.RebateAwardCell", layout
// "csb/rebate/rebate_award_cell", 900 x 52): one invited player, with the
// gold and whether the player is online.
#include <string_view>

#include "app/hall/rebate/view/RebateRow.h"

namespace hall::rebate {

class RebateDetailCell : public RebateRow {
 public:
  static constexpr std::string_view kModule = "app.hall.rebate.view.RebateAwardCell";
  static constexpr std::string_view kLayout = "csb/rebate/rebate_award_cell";

  explicit RebateDetailCell(UiFramework& fw) : RebateRow(fw, kLayout) {}
  void initData(const engine::Value& record) override;

 private:
  const engine::Value* rowShown(int index) const override;
};

}  // namespace hall::rebate
