#pragma once
// RebateRecordCell: one settlement of the history (layout
// "csb/rebate/rebate_record_cell"), its order number, local time and
// amount. Rows stand 46 apart; the node's origin is the row's top left.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace hall {
class UiFramework;
}

namespace hall::rebate {

class RebateRecordCell : public engine::Node {
 public:
  static constexpr std::string_view kLayout = "csb/rebate/rebate_record_cell";
  static constexpr float kHeight = 46;

  RebateRecordCell(UiFramework& fw, const engine::Value& record);
  engine::Node* node(std::string_view name) const;
  // "20%y年%m月%d日%H时%M分" in local time.
  static std::string timeText(std::int64_t seconds);

 private:
  std::shared_ptr<engine::Node> root_;
};

}  // namespace hall::rebate
