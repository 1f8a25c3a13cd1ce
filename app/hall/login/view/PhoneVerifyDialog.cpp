/*
 * Takes one verification entry from the player and follows it to the server's answer. The kind row
 * picked in the constructor decides the panel, the entry limit, and the counter slot and purpose
 * of an SMS request. Sending starts a count in the shared counters and a local timer that redraws
 * the button from it; confirming hands the entry to the protection controller. Both answers come
 * back as bus messages. The timer and the bus callbacks capture this, so cleanup has to drop them.
 */
#include "app/hall/login/view/PhoneVerifyDialog.h"

#include <array>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/hall/login/view/ResetAccountDialog.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

// Row order matters: kindOf takes kind - 1 as the index. The last two values of a row are the
// counter slot and the SMS purpose, which differ for kind 3.
const std::array<PhoneVerifyDialog::Kind, 3> kKinds{{
    {1, "手机验证", "尊敬的玩家：您此次登录异常，请手机验证后进入游戏", 8, GETNOTICETYPE::YiChang,
     GETNOTICETYPE::YiChang},
    {2, "手机验证解冻", "尊敬的玩家：账号正被临时保护，验证通过即可解冻并登录", 8, GETNOTICETYPE::jieDong,
     GETNOTICETYPE::jieDong},
    {3, "身份证验证", "", 20, GETNOTICETYPE::jieDong, GETNOTICETYPE::YiChang},
}};

// Works on bytes, so the UTF-8 bytes of a Chinese character, all above 127, fail the test. Empty
// text passes.
bool lettersAndDigitsOnly(std::string_view text) {
  for (unsigned char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// A missing node or one that is not a Text is skipped, so callers can pass a findDescendant result
// unchecked.
void setText(engine::Node* n, std::string_view text) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) t->setString(std::string(text));
}

}  // namespace

// Kind 3 gives index 2, while 0 or 4 falls back to index 1. The row is static, so the dialog can
// keep a reference to it.
const PhoneVerifyDialog::Kind& PhoneVerifyDialog::kindOf(int kind) {
  return kind >= 1 && kind <= 3 ? kKinds[static_cast<std::size_t>(kind - 1)] : kKinds[1];
}

std::shared_ptr<PhoneVerifyDialog> PhoneVerifyDialog::create(AppContext& ctx, const engine::Value& params) {
  int kind = static_cast<int>(params.getInt("type", phone_freeze));
  return std::make_shared<PhoneVerifyDialog>(ctx, kind, params.getString("phone"));
}

PhoneVerifyDialog::PhoneVerifyDialog(AppContext& ctx, int kind, std::string phoneNumber)
    : ZxrDialog(*ctx.uiFramework),
      ctx_(ctx),
      kind_(kindOf(kind)),
      phone_(std::move(phoneNumber)),
      guard_(ctx.uiFramework->director().scheduler(), ctx.bus) {
  // Both callbacks are registered under busOwner_, whose removeAll in onCleanup ends them. An SMS
  // answer that is not an integer becomes -1 and so counts as a failure.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_SEND_YZM_ASK, [this](std::string_view, const MsgArgs& args) {
    if (!args.empty()) onSmsAnswer(args[0].isInt() ? args[0].asInt() : -1);
  });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_VERIFY_NOTICE, [this](std::string_view, const MsgArgs& args) {
    if (!args.empty()) onVerifyNotice(args[0]);
  });
  seconds_ = counter();
  enableTouch(false);
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  // Without a layout the dialog still exists; node, field and sendButton then return null, and
  // their callers handle that.
  if (!layout_) return;
  addChild(layout_);
  arrange(*layout_, kind_, phone_);
  if (engine::TextField* f = field()) {
    f->setMaxLengthEnabled(true);
    f->setMaxLength(kind_.maxLength);
    // The filter waits until the keyboard is detached, so the player is not interrupted while
    // typing.
    f->addEventListener([this](engine::TextField& sender, engine::TextFieldEventType type) {
      if (type == engine::TextFieldEventType::DetachWithIME) filterEntry(sender);
    });
  }
  if (engine::Button* send = sendButton()) {
    // A count left by an earlier dialog on the same slot locks the button at once. The direct tick
    // writes the current title, which would otherwise appear only when the timer first fires a
    // second later.
    if (seconds_ != 0) {
      send->setEnabled(false);
      tick();
      startTimer();
    }
  }
}

// Static and tolerant of absent nodes, so it can dress a bare layout without a dialog. For the ID
// kind the content and number texts are left as the layout has them.
void PhoneVerifyDialog::arrange(engine::Node& layout, const Kind& kind, const std::string& phoneNumber) {
  const bool idKind = kind.kind == id;
  engine::Node* phonePanel = layout.findDescendant("phone_layer");
  if (phonePanel) phonePanel->setVisible(!idKind);
  if (auto* n = layout.findDescendant("id_layer")) n->setVisible(idKind);
  if (auto* bar = layout.findDescendant("img_title_bg")) setText(bar->findDescendant("text_title"), kind.title);
  if (!idKind && phonePanel) {
    setText(phonePanel->findDescendant("content"), kind.content);
    setText(phonePanel->findDescendant("txt_number"), phoneNumber);
  }
  // The ID kind has no phone to send a code to.
  if (auto* send = layout.findDescendant("btn_send")) send->setVisible(!idKind);
}

// A dialog dropped without a cleanup must not leave its tick behind.
PhoneVerifyDialog::~PhoneVerifyDialog() { stopTimer(); }

engine::Node* PhoneVerifyDialog::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

// Both panels are searched for the same child names, so the lookup must start from the panel of
// this kind and not from the layout root.
engine::TextField* PhoneVerifyDialog::field() const {
  engine::Node* panel = node(kind_.kind == id ? "id_layer" : "phone_layer");
  engine::Node* bar = panel ? panel->findDescendant("img_bar") : nullptr;
  return bar ? dynamic_cast<engine::TextField*>(bar->findDescendant("edit_text")) : nullptr;
}

engine::Button* PhoneVerifyDialog::sendButton() const { return dynamic_cast<engine::Button*>(node("btn_send")); }

std::int64_t PhoneVerifyDialog::counter() const {
  return ctx_.smsCoolTimeList ? ctx_.smsCoolTimeList->get(kind_.slot) : 0;
}

void PhoneVerifyDialog::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_send") {
    onSend();
  } else if (name == "btn_conf_pho" || name == "btn_conf_id") {
    onConfirm();
  } else if (name == "btn_close") {
    closeDialog();
    if (ctx_.network) ctx_.network->dispatcher().onExitApp();
  }
}

void PhoneVerifyDialog::filterEntry(engine::TextField& f) {
  const std::string& text = f.getString();
  if (text.empty() || lettersAndDigitsOnly(text)) return;
  // The whole entry is dropped, not just the bad characters: "1 2" becomes empty.
  f.setString("");
  ToolKitScreens::TOAST(fw_, kOnlyLettersDigits);
}

void PhoneVerifyDialog::onSend() {
  engine::Button* send = sendButton();
  // The enabled state is the lock against a second request during the cool-down, also for callers
  // that do not come through a touch.
  if (!send || !send->isEnabled() || kind_.kind == id) return;
  startTimer();
  if (ctx_.smsCoolTimeList) {
    ctx_.smsCoolTimeList->setSmsCoolTimeList(GlobalDefine::DAOJISHI_COUNT, kind_.slot);
  } else {
    engine::log::warn("PhoneVerifyDialog: no SMS counters; the cool-down is not kept");
  }
  // The count is read back after being set, so the title matches the shared slot. Without counters
  // the title shows the full count, but the next tick reads 0 and enables the button again.
  seconds_ = ctx_.smsCoolTimeList ? counter() : GlobalDefine::DAOJISHI_COUNT;
  send->setEnabled(false);
  send->setTitleText(std::string(kAgainTitle) + std::to_string(seconds_));
  if (!ctx_.loginController) {
    engine::log::warn("PhoneVerifyDialog: no login controller; no code requested");
    return;
  }
  // Set before the request, so that an answer arriving during the call is still taken as this
  // dialog's own.
  smsPending_ = true;
  ctx_.loginController->requestRegisterVerifyCode(kind_.smsType, phone_, kLoginServerRoute);
}

void PhoneVerifyDialog::startTimer() {
  // A running timer is kept; a second one would overwrite the handle and could no longer be
  // stopped.
  if (timer_) return;
  timer_ = fw_.director().scheduler().schedule([this](float) { tick(); }, 1.0);
}

// Can run more than once, from tick, onCleanup and the destructor, and also when no timer was
// started. Clearing the handle lets startTimer schedule again.
void PhoneVerifyDialog::stopTimer() {
  fw_.director().scheduler().unschedule(timer_);
  timer_ = {};
}

// Reads the slot instead of subtracting, so a late tick cannot make the title drift. At 40 the
// title ends in 40; at 0 the timer stops and the send title returns.
void PhoneVerifyDialog::tick() {
  seconds_ = counter();
  engine::Button* send = sendButton();
  if (!send) return;
  send->setTitleText(std::string(kAgainTitle) + std::to_string(seconds_));
  if (seconds_ <= 0) {
    stopTimer();
    send->setEnabled(true);
    send->setTitleText(std::string(kSendTitle));
  }
}

void PhoneVerifyDialog::onSmsAnswer(std::int64_t result) {
  // Other screens share the broadcast: only this dialog's own request counts.
  if (!smsPending_) return;
  smsPending_ = false;
  ToolKitScreens::removeLoadingDialog(fw_);
  if (result == 0) {
    ToolKitScreens::TOAST(fw_, kSent);
  } else {
    ToolKitScreens::showErrorTip(fw_, result);
  }
}

void PhoneVerifyDialog::onConfirm() {
  // One answer at a time: guard_ blocks a further confirm until a notice clears it or its wait
  // runs out.
  if (guard_.inFlight()) return;
  engine::TextField* f = field();
  std::string text = f ? f->getString() : std::string();
  if (text.empty()) {
    ToolKitScreens::TOAST(fw_, kEmptyEntry);
    return;
  }
  FreezeVerifyController* verify = ctx_.globals.GlobalVerifyController.get();
  if (!verify) {
    engine::log::warn("PhoneVerifyDialog: no protection controller; nothing sent");
    return;
  }
  // Marked only after the checks, so an empty entry or a missing controller does not block the
  // next try, and before the send, so an answer arriving within the call can clear the mark.
  guard_.sent();
  verify->sendVerifyStr(text);
}

void PhoneVerifyDialog::onVerifyNotice(const engine::Value& msg) {
  if (isClosed()) return;
  guard_.clear();
  // A notice without a return code reads as -1 and takes the failure path.
  std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    // With m_nHasNextVerify at 1 another step follows, so only the error tip is shown. In both
    // cases the dialog stays open.
    if (msg.getInt("m_nHasNextVerify") != 1) FreezeVerifyController::showVerifyFailedAlert(ctx_);
    return;
  }
  ToolKitScreens::TOAST(fw_, kPassed);
  if (kind_.kind == phone_freeze) {
    ResetAccountDialog::create(ctx_, phone_)->showDialog();
  } else if (kind_.kind == id) {
    // Outlives the dialog, which closes now.
    MsgEvent* bus = &ctx_.bus;
    fw_.director().scheduler().scheduleOnce([bus](float) { bus->sendMsg(MSG_PHONE_BINGDING_TPIS); },
                                            kBindingTipsDelay);
  }
  ctx_.bus.sendMsg(MSG_FREEZE_CLOSE);
  closeDialog();
}

// Stops the timer and the bus callbacks before the base cleans up, so neither can reach a dialog
// that is being taken down.
void PhoneVerifyDialog::onCleanup() {
  stopTimer();
  busOwner_.removeAll();
  ZxrDialog::onCleanup();
}

}  // namespace hall
