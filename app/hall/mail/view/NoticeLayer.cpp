/*
 * Lays out a column of bulletin titles and shows the chosen one's content beside it. The
 * constructor copies the list, builds the cells and selects the first; later taps come back from a
 * cell into updateContent, which restyles the whole column and swaps the text. Positions count
 * from 1 throughout, in tags, callbacks and selectIndex_.
 */
#include "app/hall/mail/view/NoticeLayer.h"

#include <algorithm>

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/mail/view/NoticeCell.h"
#include "app/hall/notice/model/Notice.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::mail {

NoticeLayer::NoticeLayer(UiFramework& fw, const BulletinController::List& notices) : ZxrDialog(fw), notices_(notices) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  if (auto* desc = dynamic_cast<engine::Text*>(node("notice_desc"))) desc->setString("");
  const bool empty = notices_.empty();
  if (engine::Node* frame = node("btn_bg")) frame->setVisible(!empty);
  if (engine::Node* tips = node("tips")) tips->setVisible(empty);
  auto* column = dynamic_cast<engine::ScrollView*>(node("notice_scroll"));
  if (empty || !column) return;
  const float height = std::max(kRowStep * static_cast<float>(notices_.size()), kMinHeight);
  column->setInnerContainerSize({kColumnWidth, height});
  for (std::size_t i = 1; i <= notices_.size(); ++i) {
    auto cell = std::make_shared<NoticeCell>(fw_, *notices_[i - 1], static_cast<int>(i), [this](int at) { updateContent(at); });
    // Rows are placed from the bottom up: with three notices the height is 500, so their y values
    // are 400, 300 and 200.
    cell->setPosition(kCellX, height - kRowStep * static_cast<float>(i));
    column->getInnerContainer()->addChild(cell);
    // A borrowed pointer; the column's container keeps the cell alive.
    cells_.push_back(cell.get());
  }
  column->jumpToTop();
  updateContent(selectIndex_);
}

void NoticeLayer::updateContent(int position) {
  selectIndex_ = position;
  for (NoticeCell* cell : cells_) cell->refreshContent(cell->getTag() == position);
  // Guards the shift to a zero-based index below. The selection has already changed by then, so an
  // out-of-range position leaves no cell highlighted and the old text in place.
  if (position < 1 || static_cast<std::size_t>(position) > notices_.size()) return;
  if (auto* desc = dynamic_cast<engine::Text*>(node("notice_desc")))
    desc->setString(Bulletin::textOf(notices_[static_cast<std::size_t>(position) - 1]->getContent()));
}

void NoticeLayer::onTouch(engine::Widget& sender) {
  if (sender.getName() == "exitBtn") closeDialog();
}

}  // namespace hall::mail
