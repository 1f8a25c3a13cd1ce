/*
 * Fills a per-game row from the record the window holds for its index; without a window there is
 * no record and the game name shows as "--".
 */
#include "app/hall/rebate/view/RebateCell.h"

#include "app/hall/rebate/view/RebateLayer.h"

namespace hall::rebate {

const engine::Value* RebateCell::rowShown(int index) const { return main_ ? main_->rebateRowShown(index) : nullptr; }

void RebateCell::initData(const engine::Value& record) {
  setText(node("name"), main_ ? main_->gameName(record.getInt("m_gameHeadId")) : std::string("--"));
  setText(node("z_score"), RebateLayer::numberText(record["m_rebateDirect"]));
  setText(node("award"), RebateLayer::numberText(record["m_award"]));
}

}  // namespace hall::rebate
