/*
 * Builds the phone form from its layout and routes touches by widget name to closing, asking for a
 * code or submitting. Requests go out through the user center, and their answers come back over
 * the message bus as a return code that ends in a toast, an error tip or a close. A one-second
 * timer copies the cool-down counter onto the label and frees the code button at zero. The timer
 * and the bus handlers hold a plain this, so both are dropped in onCleanup.
 */
#include "app/newHall/childLayer/PhoneRegisterLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/util/ToolKitInput.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

// Slightly above 16:9 (1.777...), so a 1280x720 window counts as normal and is not shifted.
constexpr float kWideAspect = 1.78f;
constexpr float kDesignWidth = 1280;
constexpr std::size_t kPhoneLength = 11;
constexpr std::size_t kMinCodeBytes = 5;

// Accepts an answer sent as a bare number or as a record with m_nRetCode. No argument, or a record
// without the field, gives -1, which the handlers treat as a failure because they accept 0 alone.
std::int64_t codeOf(const MsgArgs& a) {
  if (a.empty()) return -1;
  if (a[0].isNumber()) return a[0].asInt();
  return a[0].getInt("m_nRetCode", -1);
}

}  // namespace

PhoneRegisterLayer::PhoneRegisterLayer(UiFramework& fw, UserCenterServices services, std::optional<OpenType> type)
    : QXLayer(fw), services_(std::move(services)), type_(type) {}

// The timer's callback uses this, so it must be off the scheduler before the object is gone. After
// onCleanup the handle is already empty and the call does nothing.
PhoneRegisterLayer::~PhoneRegisterLayer() { stopTimer(); }

std::shared_ptr<PhoneRegisterLayer> PhoneRegisterLayer::create(UiFramework& fw, UserCenterServices services,
                                                               std::optional<OpenType> type) {
  auto layer = std::make_shared<PhoneRegisterLayer>(fw, std::move(services), type);
  if (!layer->build()) return nullptr;
  return layer;
}

// An unset type_ compares unequal to Reset, so a form without an open type takes the registration
// branch here and in counterSlot.
std::int64_t PhoneRegisterLayer::noticeType() const {
  return type_ == OpenType::Reset ? GETNOTICETYPE::ZhaoHui : GETNOTICETYPE::BangDing;
}

std::size_t PhoneRegisterLayer::counterSlot() const {
  return type_ == OpenType::Reset ? GETNOTICETYPE::ZhaoHui : GETNOTICETYPE::ZhuCe;
}

// Without a counter service this reads 0: the button starts enabled and the first tick ends the
// countdown.
std::int64_t PhoneRegisterLayer::counter() const { return services_.cool ? services_.cool->get(counterSlot()) : 0; }

engine::Node* PhoneRegisterLayer::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

std::string PhoneRegisterLayer::text(std::string_view field) const {
  auto* f = dynamic_cast<engine::TextField*>(node(field));
  return f ? f->getString() : std::string();
}

bool PhoneRegisterLayer::build() {
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  const engine::Size win = winSize();
  // The division cancels down to the design width, so the shift is half the spare width: at
  // 1600x720 it is (1600 - 1280) / 2 = 160. The height test keeps a zero-height window from
  // dividing by zero.
  if (win.height > 0 && win.width / win.height > kWideAspect)
    root_->setPosition((win.width - win.width / (win.width / kDesignWidth)) / 2, root_->getPosition().y);

  codeButton_ = dynamic_cast<engine::Button*>(node("button_getVerificatBtn"));
  for (std::string_view name : {"textField_phoneField", "textField_verificatField"})
    if (auto* f = dynamic_cast<engine::TextField*>(node(name))) f->setInputMode(engine::TextInputMode::PhoneNumber);
  for (std::string_view name : {"textField_passwordField", "textField_rePasswordField"})
    if (auto* f = dynamic_cast<engine::TextField*>(node(name))) f->setPasswordEnabled(true);
  // Only a running count disables the button here; tick enables it again. The timer starts in
  // either case, and with the count at 0 its first tick stops it.
  if (codeButton_ && counter() != 0) codeButton_->setEnabled(false);
  startTimer();
  if (type_)
    if (auto* title = dynamic_cast<engine::Sprite*>(node("Sprite_17")))
      title->setTexture(type_ == OpenType::Reset ? kResetTitle : kRegisterTitle);

  services_.bus.addMsgCallBack(busOwner_, MSG_SEND_YZM_ASK,
                               [this](std::string_view, const MsgArgs& a) { onCode(codeOf(a)); });
  // One of the two final answers is listened to, so an answer of the other mode cannot close this
  // form.
  if (type_ == OpenType::Reset)
    services_.bus.addMsgCallBack(busOwner_, MSG_FINDPWD_RESET_ASK,
                                 [this](std::string_view, const MsgArgs& a) { onReset(codeOf(a)); });
  else
    services_.bus.addMsgCallBack(busOwner_, MSG_BECOME_REGULAR_ACCOUNT,
                                 [this](std::string_view, const MsgArgs& a) { onRegular(codeOf(a)); });
  return true;
}

void PhoneRegisterLayer::onCleanup() {
  stopTimer();
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

void PhoneRegisterLayer::startTimer() {
  if (timer_) return;
  timer_ = fw_.director().scheduler().schedule([this](float) { tick(); }, 1.0);
}

// Clearing the handle makes ticking() false and lets startTimer schedule again; a second call
// finds nothing to unschedule.
void PhoneRegisterLayer::stopTimer() {
  if (timer_) fw_.director().scheduler().unschedule(timer_);
  timer_ = {};
}

// Reads the shared counter instead of counting down itself, so the label stays right however late
// the form was opened. At 0 the label and the idle picture swap back within the same call, so the
// 0 is not left showing.
void PhoneRegisterLayer::tick() {
  shown_ = counter();
  auto* label = dynamic_cast<engine::Text*>(node("text_missTimeLable"));
  auto* idle = node("image_showGet");
  if (label) {
    label->setString(std::to_string(shown_));
    label->setVisible(true);
  }
  if (idle) idle->setVisible(false);
  if (shown_ > 0) return;
  stopTimer();
  if (codeButton_) codeButton_->setEnabled(true);
  if (label) label->setVisible(false);
  if (idle) idle->setVisible(true);
}

void PhoneRegisterLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_closeBtn") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    // closing_ is shared with the answer handlers: whichever comes first, a tap or a successful
    // answer, closes the form, and the later one leaves it alone.
    if (closing_) return;
    closing_ = true;
    close();
  } else if (name == "button_getVerificatBtn") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    askCode();
  } else if (name == "button_registerBtn") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    submit();
  }
}

void PhoneRegisterLayer::askCode() {
  // A tap that reaches a disabled button (a test's, a late one) sends nothing.
  if (codeButton_ && !codeButton_->isEnabled()) return;
  const std::string phone = text("textField_phoneField");
  // Names the missing digits: nine typed give 11 - 9 = 2. An empty field, text that fails
  // CheckNum, or eleven characters and more go on to the full check below, which reports by tip.
  if (!phone.empty() && ToolKitText::CheckNum(phone) && phone.size() < kPhoneLength) {
    fw_.showToast(std::string(kShortNumber) + std::to_string(kPhoneLength - phone.size()) +
                  std::string(kShortNumberTail));
    return;
  }
  MsgEvent& bus = services_.bus;
  ShowErrorTips tips = [&bus](int tip, std::function<void()>) { bus.sendMsg(MSG_SHOW_ERROR_TIPS, tip); };
  if (!ToolKitInput::isPhoneNumber(phone, tips)) return;
  phone_ = phone;
  // Leaving here keeps the button enabled and the counter untouched, so the player can ask again
  // at once.
  if (!services_.center || !services_.center->getSmsNotice(phone, noticeType())) {
    engine::log::warn("PhoneRegisterLayer: the code request did not go out");
    return;
  }
  // The counter is set before the timer starts because tick reads it. The label is filled by hand
  // below since the first tick is a second away.
  if (services_.cool) services_.cool->setSmsCoolTimeList(GlobalDefine::DAOJISHI_COUNT, counterSlot());
  if (codeButton_) codeButton_->setEnabled(false);
  startTimer();
  if (auto* label = dynamic_cast<engine::Text*>(node("text_missTimeLable"))) {
    label->setString(std::to_string(GlobalDefine::DAOJISHI_COUNT));
    label->setVisible(true);
  }
  if (auto* idle = node("image_showGet")) idle->setVisible(false);
}

// Checks run in the order code, password, repeat, and the first failure ends the call, so one
// message shows at a time. The loading dialog goes up only after all three pass.
void PhoneRegisterLayer::submit() {
  const std::string code = text("textField_verificatField");
  const std::string password = text("textField_passwordField");
  const std::string phone = text("textField_phoneField");
  const std::string again = text("textField_rePasswordField");
  // Counts bytes, not digits: "1234" is turned away and "12345" goes on.
  if (code.size() < kMinCodeBytes) {
    fw_.showToast(kNoCode);
    return;
  }
  MsgEvent& bus = services_.bus;
  ShowErrorTips tips = [&bus](int tip, std::function<void()>) { bus.sendMsg(MSG_SHOW_ERROR_TIPS, tip); };
  if (!ToolKitInput::onEditIsPasswordOK(password, tips)) return;
  if (again != password) {
    fw_.showToast(kPasswordsDiffer);
    return;
  }
  phone_ = phone;
  ToolKitScreens::addLoadingDialog(fw_, kLoadingSeconds, fw_.STR(29, 1, kLoadingText));
  if (!services_.center) return;
  if (type_ == OpenType::Reset) {
    // Kept until onReset, because the answer carries only a return code and the account is saved
    // with this password.
    resetPassword_ = password;
    services_.center->findPwdResetPwd(phone, password, code);
  } else {
    services_.center->RegularAccountByPhone(phone, password, code);
  }
}

void PhoneRegisterLayer::onRegular(std::int64_t code) {
  engine::log::print("PhoneRegisterLayer: conversion answer", code);
  ToolKitScreens::removeLoadingDialog(fw_);
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  fw_.showToast(fw_.STR(77, 1, kRegular));
  if (closing_) return;
  closing_ = true;
  close();
}

void PhoneRegisterLayer::onCode(std::int64_t code) {
  ToolKitScreens::removeLoadingDialog(fw_);
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  fw_.showToast(kCodeSent);
}

void PhoneRegisterLayer::onReset(std::int64_t code) {
  engine::log::print("PhoneRegisterLayer: reset answer", code);
  ToolKitScreens::removeLoadingDialog(fw_);
  // Taken out before the code is looked at, so a failed reset does not leave the password in the
  // form. The clear is needed because a moved-from string has unspecified content.
  std::string password = std::move(resetPassword_);
  resetPassword_.clear();
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  fw_.showToast(kResetDone);
  if (services_.saveResetAccount) services_.saveResetAccount(phone_, password);
  if (closing_) return;
  closing_ = true;
  close();
}

}  // namespace hall
