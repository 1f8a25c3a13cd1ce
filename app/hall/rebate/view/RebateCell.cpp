#include "app/hall/rebate/view/RebateCell.h"

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "engine/ui/Text.h"

namespace hall::rebate {
namespace {

void setText(engine::Node* n, const std::string& s) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) t->setString(s);
}

}  // namespace

RebateCell::RebateCell(UiFramework& fw) : fw_(fw) {
  setContentSize({RebateLayer::kRowWidth, RebateLayer::kRowHeight});
  root_ = fw_.adapter().createNode(kLayout);
  if (root_) addChild(root_);
}

engine::Node* RebateCell::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

void RebateCell::refresh(int index, const engine::Value& item) {
  (void)item;
  const engine::Value* record = main_ ? main_->rebateRowShown(index) : nullptr;
  setVisible(record != nullptr);
  if (record) initData(*record);
}

void RebateCell::initData(const engine::Value& record) {
  setText(node("name"), main_ ? main_->gameName(record.getInt("m_gameHeadId")) : std::string("--"));
  setText(node("z_score"), RebateLayer::numberText(record["m_rebateDirect"]));
  setText(node("award"), RebateLayer::numberText(record["m_award"]));
}

}  // namespace hall::rebate
