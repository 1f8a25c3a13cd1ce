#include "app/hall/rebate/view/RebateDetailCell.h"

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "engine/ui/Text.h"

namespace hall::rebate {
namespace {

// Another player's name: bounded before it reaches the row.
constexpr int kNickLength = 12;

void setText(engine::Node* n, const std::string& s) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) t->setString(s);
}

}  // namespace

RebateDetailCell::RebateDetailCell(UiFramework& fw) : fw_(fw) {
  setContentSize({RebateLayer::kRowWidth, RebateLayer::kRowHeight});
  root_ = fw_.adapter().createNode(kLayout);
  if (root_) addChild(root_);
}

engine::Node* RebateDetailCell::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

void RebateDetailCell::refresh(int index, const engine::Value& item) {
  (void)item;
  const engine::Value* record = main_ ? main_->detailRowShown(index) : nullptr;
  setVisible(record != nullptr);
  if (record) initData(*record);
}

void RebateDetailCell::initData(const engine::Value& record) {
  const std::string nick = record.getString("m_nickName");
  setText(node("player"), nick.empty() ? std::string("--") : ToolKitText::shorterString(nick, kNickLength));
  setText(node("gold"), RebateLayer::numberText(record["m_goldCoin"]));
  setText(node("login_d"), record.getInt("m_onlineState") == 1 ? "在线" : "离线");
}

}  // namespace hall::rebate
