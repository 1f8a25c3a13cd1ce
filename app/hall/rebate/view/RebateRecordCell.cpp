/*
 * Builds one row of the settle history from a server record, once, in the constructor; nothing
 * refreshes it later. Texts are written through RebateRow::setText, so a node missing from the
 * layout is skipped.
 */
#include "app/hall/rebate/view/RebateRecordCell.h"

#include <ctime>

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "app/hall/rebate/view/RebateRow.h"

namespace hall::rebate {
namespace {

// An order number is the server's text: bounded before it reaches the row.
constexpr int kOrderLength = 32;

constexpr auto setText = &RebateRow::setText;

}  // namespace

// The layout is hung one row height (46) below the node's origin, which makes that origin the
// row's top edge. Without a layout the row stays an empty node.
RebateRecordCell::RebateRecordCell(UiFramework& fw, const engine::Value& record) {
  root_ = fw.adapter().createNode(kLayout);
  if (!root_) return;
  root_->setPosition(0, -kHeight);
  addChild(root_);
  // The order number may come as text or as a number; both end up as text before the length limit
  // applies.
  const engine::Value& order = record["m_order"];
  setText(node("order"), ToolKitText::shorterString(order.isString() ? order.asString() : RebateLayer::numberText(order),
                                                    kOrderLength));
  setText(node("time"), timeText(record.getInt("m_time")));
  setText(node("number"), RebateLayer::numberText(record["m_rebateCoin"]));
}

engine::Node* RebateRecordCell::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

// strftime returns 0 when the result does not fit the buffer, whose content is then unspecified,
// so an empty string is returned instead.
std::string RebateRecordCell::timeText(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, "20%y年%m月%d日%H时%M分", &tm) ? std::string(buf) : std::string();
}

}  // namespace hall::rebate
