/*
 * Fills one invited player's row with the record that the window returns for its index; asking for
 * that record can also make the window request the next page.
 */
#include "app/hall/rebate/view/RebateDetailCell.h"

#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/rebate/view/RebateLayer.h"

namespace hall::rebate {
namespace {

// Another player's name: bounded before it reaches the row.
constexpr int kNickLength = 12;

}  // namespace

const engine::Value* RebateDetailCell::rowShown(int index) const {
  return main_ ? main_->detailRowShown(index) : nullptr;
}

// An empty nickname becomes "--", and an online state other than 1 reads as offline.
void RebateDetailCell::initData(const engine::Value& record) {
  const std::string nick = record.getString("m_nickName");
  setText(node("player"), nick.empty() ? std::string("--") : ToolKitText::shorterString(nick, kNickLength));
  setText(node("gold"), RebateLayer::numberText(record["m_goldCoin"]));
  setText(node("login_d"), record.getInt("m_onlineState") == 1 ? "在线" : "离线");
}

}  // namespace hall::rebate
