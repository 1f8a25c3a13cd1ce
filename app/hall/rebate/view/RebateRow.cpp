/*
 * Fills a table row from the window's data: the table calls refresh, the subclass's rowShown finds
 * the record, and its initData draws it.
 */
#include "app/hall/rebate/view/RebateRow.h"

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "engine/ui/Text.h"

namespace hall::rebate {

RebateRow::RebateRow(UiFramework& fw, std::string_view layout) {
  setContentSize({RebateLayer::kRowWidth, RebateLayer::kRowHeight});
  root_ = fw.adapter().createNode(layout);
  if (root_) addChild(root_);
}

engine::Node* RebateRow::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

// The table's own item is ignored, the window's record counts. Without a record initData is not
// called, so a reused row keeps its old texts, but hidden.
void RebateRow::refresh(int index, const engine::Value& item) {
  (void)item;
  const engine::Value* record = rowShown(index);
  setVisible(record != nullptr);
  if (record) initData(*record);
}

void RebateRow::setText(engine::Node* n, const std::string& s) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) t->setString(s);
}

}  // namespace hall::rebate
