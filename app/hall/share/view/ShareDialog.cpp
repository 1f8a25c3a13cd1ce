/*
 * Carries a share from the button tap to the reward message. A tap is turned into a share way by
 * the subclass and handed to the share utility; its outcome comes back through a callback and,
 * after a delay, either requests the reward or shows a message. The reward's result arrives
 * separately over the message bus, and awaitingReward_ links it to the request.
 */
#include "app/hall/share/view/ShareDialog.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/ui/Widget.h"

namespace hall {

ShareDialog::ShareDialog(AppContext& ctx, std::int64_t shareId, std::string_view layout, std::string_view closeButton)
    : ZxrDialog(*ctx.uiFramework), ctx_(ctx), shareId_(shareId), layout_(layout), closeButton_(closeButton) {
  ctx_.bus.addMsgCallBack(busOwner_, MSG_ACT_SHARE_SUCCESS,
                          [this](std::string_view name, const MsgArgs& args) { showSuccessTips(name, args); });
}

// Kept out of the constructor because fillContent() is pure virtual there and reaches the subclass
// only once the object is complete. If the layout fails to load, the dialog stays without content
// and node() returns null.
void ShareDialog::setupViews() {
  root_ = loadDialogLayout(fw_, layout_, [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (!root_) return;
  addChild(root_);
  fillContent(*root_);
}

engine::Node* ShareDialog::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

void ShareDialog::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() == closeButton_) {
    closeDialog();
    return;
  }
  if (std::int64_t index = shareIndexOf(sender.getName()); index > 0) share(index);
}

void ShareDialog::share(std::int64_t index) {
  if (!ctx_.shareUtil) {
    engine::log::warn("ShareDialog: no share utility");
    return;
  }
  // The outcome may arrive after the dialog is gone, so the callback holds a weak pointer and uses
  // this only while that still locks. Holding a shared one would keep a closed dialog alive.
  std::weak_ptr<engine::Node> self = shared_from_this();
  ctx_.shareUtil->share({.gameType = shareId_,
                         .tag = index,
                         .callback =
                             [self, this](const std::string& result) {
                               if (self.lock()) onShareResultCallback(result);
                             },
                         .gameId = std::nullopt});
}

void ShareDialog::onShareResultCallback(const std::string& result) {
  runAction(engine::Sequence::create({engine::DelayTime::create(kOutcomeDelay), engine::CallFunc::create([this, result] {
                                        if (!ctx_.shareUtil) return;
                                        if (result == ZxrShareUtil::WX_SHARE_OK) {
                                          // Set before the request goes out, so that a result
                                          // delivered at once would still be accepted.
                                          awaitingReward_ = true;
                                          ctx_.shareUtil->requestShareReward(shareId_);
                                        } else {
                                          ctx_.shareUtil->showResultMsg(engine::Value(result));
                                        }
                                      })}));
}

void ShareDialog::showSuccessTips(std::string_view, const MsgArgs& args) {
  if (args.empty() || !args[0].isRecord()) return;
  const engine::Value& data = args[0];
  // Another share's result, or one this dialog did not ask for.
  if (!awaitingReward_ || data.getInt("shareId", -1) != shareId_) return;
  // One request accepts one result: a repeated message for the same share id is now ignored.
  awaitingReward_ = false;
  if (!ctx_.shareUtil) return;
  const std::string name = data.getString("name");
  // Only the boolean true counts as a reward; a missing field or a number 1 leads to the message
  // without reward.
  if (data["success"].isBool() && data["success"].asBool()) {
    showDropGoldAminataion();
    ctx_.shareUtil->showResultMsg(engine::Value(ZxrShareUtil::SHARE_SUCCESS_REWARD), name);
  } else {
    ctx_.shareUtil->showResultMsg(engine::Value(ZxrShareUtil::SHARE_SUCCESS_NO_REWARD_DAILY), name);
  }
}

void ShareDialog::showDropGoldAminataion() {
  if (ctx_.shareUtil) ctx_.shareUtil->showDropGoldAminataion(shareId_);
}

// Ends the bus subscription at cleanup, without waiting for the destructor, as another owner may
// still hold the dialog.
void ShareDialog::onDestory() { busOwner_.removeAll(); }

void ShareDialog::onCleanup() {
  onDestory();
  ZxrDialog::onCleanup();
}

}  // namespace hall
