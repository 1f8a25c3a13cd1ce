/*
 * Builds one row of the notice list from its layout, fills in the title and turns a tap on the
 * background into a callback with the row's tag. The cell never selects itself: the owner answers
 * the callback by calling refreshContent on its cells.
 */
#include "app/hall/mail/view/NoticeCell.h"

#include "app/hall/base/ui/ToolKitNodes.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/notice/model/Notice.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

namespace hall::mail {

NoticeCell::NoticeCell(UiFramework& fw, const Bulletin& data, int position, std::function<void(int)> onTap) : fw_(fw) {
  setTag(position);
  layout_ = fw_.adapter().createNode(kLayout);
  // Without a layout the cell stays empty, and node() then gives null, so later calls do nothing
  // visible.
  if (!layout_) return;
  addChild(layout_);
  setContentSize(layout_->getContentSize());
  if (auto* name = dynamic_cast<engine::Text*>(node("name"))) name->setString(Bulletin::textOf(data.getTitle()));
  if (engine::Node* bg = node("bg"))
    tap_ = ToolKitNodes::listenerNodeTouch(fw_.director().eventDispatcher(), *bg,
                                           [this, onTap = std::move(onTap)](engine::Node&) {
                                             if (onTap) onTap(getTag());
                                           });
}

NoticeCell::~NoticeCell() {
  // The listener's callback captures this, so it must leave the dispatcher before the cell is
  // gone.
  if (tap_) fw_.director().eventDispatcher().removeListener(*tap_);
}

void NoticeCell::refreshContent(bool selected) {
  selected_ = selected;
  if (auto* frame = dynamic_cast<engine::ImageView*>(node("img_spr")))
    frame->loadTexture(selected ? kSelectedFrame : kNormalFrame, engine::ImageSource::Frame);
}

}  // namespace hall::mail
