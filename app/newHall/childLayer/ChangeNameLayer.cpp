/*
 * Shows the nickname form, screens the typed text and hands it to the lobby. build loads the
 * layout, routes its touches to onTouch and keeps a pointer to the input field; submit passes the
 * field's text through refusal, then either toasts the reason or sends the request. The text is
 * measured in the local code page but sent as typed.
 */
#include "app/newHall/childLayer/ChangeNameLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/ui/TextField.h"

namespace hall {

ChangeNameLayer::ChangeNameLayer(UiFramework& fw, UserCenterServices services, SensitiveWords words)
    : QXLayer(fw), services_(std::move(services)), words_(std::move(words)) {}

std::shared_ptr<ChangeNameLayer> ChangeNameLayer::create(UiFramework& fw, UserCenterServices services,
                                                         SensitiveWords words) {
  auto layer = std::make_shared<ChangeNameLayer>(fw, std::move(services), std::move(words));
  if (!layer->build()) return nullptr;
  return layer;
}

engine::Node* ChangeNameLayer::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

bool ChangeNameLayer::build() {
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_, kLayoutZ);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  const engine::Size win = winSize();
  // On windows wider than 16:9 a 1280-unit layout is centred sideways. At 1600 by 720, sx is 1.25,
  // width / sx is 1280 and x becomes (1600 - 1280) / 2 = 160.
  if (win.height > 0 && win.width / win.height > 1.78f) {
    const float sx = win.width / 1280.0f;
    root_->setPosition((win.width - win.width / sx) / 2, root_->getPosition().y);
  }
  field_ = dynamic_cast<engine::TextField*>(node("textField_name"));
  return true;
}

// Length is tested first, then unconvertible characters, then listed words, so a nickname with
// several faults gets the earliest toast. A question mark typed by the player is also in the
// original text and is not taken for a failed conversion.
std::optional<std::string_view> ChangeNameLayer::refusal(std::string_view nickname, SensitiveWords& words) {
  const std::string local = U2A(nickname);
  const std::size_t n = local.size();
  if (n < static_cast<std::size_t>(GlobalDefine::USER_NICK_LEN.min) || n > static_cast<std::size_t>(GlobalDefine::USER_NICK_LEN.max))
    return kLengthToast;
  // The code page has no such character: its byte length would be a guess.
  if (local.find('?') != std::string::npos && nickname.find('?') == std::string_view::npos) return kIllegalToast;
  if (words.checkIsSensitive(nickname)) return kSensitiveToast;
  return std::nullopt;
}

void ChangeNameLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_close") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    close();
  } else if (name == "button_clearInputBtn") {
    if (field_) field_->setString("");
  } else if (name == "button_btnOk") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    submit();
  }
}

void ChangeNameLayer::submit() {
  // Without a field the text is empty, which refusal turns down for its length, so nothing is
  // sent.
  const std::string text = field_ ? field_->getString() : std::string();
  if (auto why = refusal(text, words_)) {
    fw_.showToast(*why);
    return;
  }
  // The test stops at an unset sendLobby before calling it. An unsent request is logged without a
  // toast, and the form stays as it is.
  if (!services_.sendLobby || !services_.sendLobby("CS_C2H_ModifyNickName_Req", {engine::Value(text), 0}))
    engine::log::warn("ChangeNameLayer: the nickname change was not sent");
}

}  // namespace hall
