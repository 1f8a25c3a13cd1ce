#pragma once
// RebateCell: one game's rebate in the per-game table (layout
// "csb/rebate/rebate_cell", 900 x 52): its name, direct rebate and reward.
#include <string_view>

#include "app/hall/rebate/view/RebateRow.h"

namespace hall::rebate {

class RebateCell : public RebateRow {
 public:
  static constexpr std::string_view kLayout = "csb/rebate/rebate_cell";

  explicit RebateCell(UiFramework& fw) : RebateRow(fw, kLayout) {}
  void initData(const engine::Value& record) override;

 private:
  const engine::Value* rowShown(int index) const override;
};

}  // namespace hall::rebate
