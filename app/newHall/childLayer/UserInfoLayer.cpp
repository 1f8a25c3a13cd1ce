/*
 * Runs the player's personal window: an information tab, a settings tab with volume sliders, and
 * an avatar picker that replaces the window while open. Touches are dispatched by widget name to
 * forms, registered child windows or the services. Avatar and nickname changes take effect here
 * when the answer arrives on the bus, not when the button is pressed. Slider values are stored
 * once, by whichever comes first of closing, logging out and cleanup.
 */
#include "app/newHall/childLayer/UserInfoLayer.h"

#include <algorithm>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/ChangeNameLayer.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "app/newHall/childLayer/VolumeSliders.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// Each set has ten heads: faces 1 to 10 are female and 11 to 20 male. headFrame(), chooseSet() and
// pickSlot() all build on this numbering.
constexpr int kSlots = 10;
constexpr float kWideAspect = 1.78f;
constexpr float kDesignWidth = 1280;

std::string slotName(std::string_view prefix, int i) { return std::string(prefix) + std::to_string(i); }

}  // namespace

UserInfoLayer::UserInfoLayer(UiFramework& fw, UserCenterServices services) : QXLayer(fw), services_(std::move(services)) {}

UserInfoLayer::~UserInfoLayer() = default;

std::shared_ptr<UserInfoLayer> UserInfoLayer::create(UiFramework& fw, UserCenterServices services) {
  auto layer = std::make_shared<UserInfoLayer>(fw, std::move(services));
  if (!layer->build()) return nullptr;
  return layer;
}

// Turns a face number into a frame name, counting from one within each set and padding to two
// digits: 4 gives head_mwoman_04.png, 14 gives head_mman_04.png and 20 gives head_mman_10.png.
// Numbers outside 1 to 20, such as 0, give the default head.
std::string UserInfoLayer::headFrame(std::int64_t faceId) {
  if (faceId < 1 || faceId > 20) return std::string(kDefaultHead);
  const bool male = faceId > 10;
  const std::int64_t n = male ? faceId - 10 : faceId;
  std::string name = male ? "head_mman_" : "head_mwoman_";
  if (n < 10) name += "0";
  return name + std::to_string(n) + ".png";
}

engine::Node* UserInfoLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

engine::Node* UserInfoLayer::pickerNode(std::string_view name) const {
  return picker_ ? picker_->findDescendant(name) : nullptr;
}

bool UserInfoLayer::build() {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return false;
  // The default head stands for the whole sheet: if its frame is already known, the sheet is not
  // loaded again. A failed load is logged and the window still opens.
  if (!ui->frames.contains(kDefaultHead) && !ui->frames.addSpriteFramesWithFile(kHeadSheet))
    engine::log::warn("UserInfoLayer: no head sheet", kHeadSheet);
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  const engine::Size win = winSize();
  const bool wide = win.height > 0 && win.width / win.height > kWideAspect;
  // The inner division cancels to 1280, so this is (width - 1280) / 2: a window 1600 by 720 moves
  // the layout 160 to the right, and one at 16:9 leaves it at 0.
  const float shift = wide ? (win.width - win.width / (win.width / kDesignWidth)) / 2 : 0;
  root_->setPosition(shift, root_->getPosition().y);

  const Player& p = services_.player;
  if (auto* nan = node("image_nan")) nan->setVisible(p.getSex() == 0);
  if (auto* nv = node("image_nv")) nv->setVisible(p.getSex() != 0);
  portrait_ = dynamic_cast<engine::ImageView*>(node("image_icon"));
  // portrait_ has to be looked up first, since setPortrait() does nothing without it.
  setPortrait(p.getFaceID());
  if (auto* vip = node("sprite_vipSpr")) vip->setVisible(false);
  nickname_ = dynamic_cast<engine::Text*>(node("text_roleNametxt"));
  if (nickname_) nickname_->setString(p.getNickName());
  if (auto* id = dynamic_cast<engine::Text*>(node("text_roleIDtxt"))) id->setString(std::to_string(p.getAccountID()));
  if (auto* gold = dynamic_cast<engine::Text*>(node("bmfont_goldTxt")))
    gold->setString(goldText(p.getGoldCoinHundredths()));

  music_ = dynamic_cast<engine::Slider*>(node("slider_music"));
  voice_ = dynamic_cast<engine::Slider*>(node("slider_voice"));
  bindVolumeSliders(fw_, services_, music_, voice_);
  showTab(true);
  // The picker is optional: without its layout the rest of the window works and showPicker() does
  // nothing.
  if (!buildPicker()) engine::log::warn("UserInfoLayer: no avatar picker", kPickerLayout);
  if (wide && picker_) picker_->setPosition(shift, picker_->getPosition().y);

  // Both callbacks capture this window, so they are registered under busOwner_ and removed in
  // onCleanup(), before the window can go away.
  services_.bus.addMsgCallBack(busOwner_, MSG_CHANGE_HEADICON_ASK, [this](std::string_view, const MsgArgs& a) {
    onAvatarAnswer(a.empty() ? engine::Value() : a[0]);
  });
  services_.bus.addMsgCallBack(busOwner_, MSG_CHANGE_NICKNAME_SUCCES, [this](std::string_view, const MsgArgs& a) {
    // A missing or non-numeric code becomes -1 and so takes the error path instead of passing for
    // 0, success.
    onNicknameAnswer(!a.empty() && a[0].isNumber() ? a[0].asInt() : -1);
  });
  return true;
}

bool UserInfoLayer::buildPicker() {
  picker_ = fw_.adapter().createNode(kPickerLayout);
  if (!picker_) return false;
  addChild(picker_, 1);
  fw_.adapter().adapter(picker_.get(), [this](engine::Widget& w) { onPickerTouch(w); }, false);
  picker_->setVisible(false);
  female_ = dynamic_cast<engine::CheckBox*>(pickerNode("checkBox_nvBtn"));
  male_ = dynamic_cast<engine::CheckBox*>(pickerNode("checkBox_nanBtn"));
  for (auto* box : {female_, male_}) {
    if (!box) continue;
    const bool isMale = box == male_;
    box->addEventListener([this, isMale](engine::CheckBox&, engine::CheckBoxEventType type) {
      // Only the selecting event counts; chooseSet() itself clears the other box.
      if (type == engine::CheckBoxEventType::Selected) chooseSet(isMale);
    });
  }
  for (int i = 1; i <= kSlots; ++i)
    if (auto* slot = pickerNode(slotName("image_newIcon_", i))) slot->setTag(i);
  // The picker starts on the female set with slot 1, whatever head the player has now.
  chooseSet(false);
  return true;
}

// The picker stands in for the window while it is open: under its shade
// the window's controls would only be half seen and out of reach.
void UserInfoLayer::showPicker(bool shown) {
  // Without a picker the window must not be hidden, or nothing would be left to close.
  if (!picker_) return;
  picker_->setVisible(shown);
  if (root_) root_->setVisible(!shown);
}

void UserInfoLayer::chooseSet(bool male) {
  if (female_ && male_) {
    engine::CheckBox* on = male ? male_ : female_;
    engine::CheckBox* off = male ? female_ : male_;
    on->setSelected(true);
    // The chosen box is disabled so that tapping it again cannot clear it; together the two act as
    // a radio pair with one always on.
    on->setEnabled(false);
    off->setSelected(false);
    off->setEnabled(true);
  }
  for (int i = 1; i <= kSlots; ++i)
    if (auto* slot = dynamic_cast<engine::ImageView*>(pickerNode(slotName("image_newIcon_", i))))
      slot->loadTexture(headFrame(male ? 10 + i : i), engine::ImageSource::Frame);
  // selected_ holds the face number and, through being above 10 or not, also the set. Changing
  // sets therefore drops an earlier pick and starts again at its first head, 11 or 1.
  selected_ = male ? 11 : 1;
  markSlot(1);
}

void UserInfoLayer::markSlot(int slot) {
  for (int i = 1; i <= kSlots; ++i)
    if (auto* mark = pickerNode(slotName("image_select_", i))) mark->setVisible(i == slot);
}

void UserInfoLayer::setPortrait(std::int64_t faceId) {
  if (!portrait_) return;
  std::string head = headFrame(faceId);
  // A head the loaded sheets do not have falls back to the default one, and portraitFrame_ changes
  // only when the image really loaded.
  if (!fw_.ui() || !fw_.ui()->frames.contains(head)) head = kDefaultHead;
  if (portrait_->loadTexture(head, engine::ImageSource::Frame)) portraitFrame_ = head;
}

void UserInfoLayer::showTab(bool info) {
  auto show = [this](std::string_view name, bool shown) {
    if (auto* n = node(name)) n->setVisible(shown);
  };
  show("image_selectImg", info);
  show("image_normal", !info);
  show("image_desSelect", !info);
  show("image_desNormal", info);
  show("node_userInfo", info);
  show("node_setting", !info);
  // Dark on the lit tab, light on the other, so both captions read.
  const engine::Color3B lit{90, 40, 0}, dim{255, 244, 220};
  if (auto* t = dynamic_cast<engine::Text*>(node("text_cardType"))) t->setTextColor(info ? lit : dim);
  if (auto* t = dynamic_cast<engine::Text*>(node("text_des"))) t->setTextColor(info ? dim : lit);
}

// Dispatches by widget name; names not listed are ignored. The close button is the one listed
// branch without a click sound.
void UserInfoLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  auto click = [this] { fw_.sound().playSound(GAME_SOUND_BUTTON); };
  if (name == "button_closeBtn") {
    close();
  } else if (name == "button_cardTypeBtn") {
    click();
    showTab(true);
  } else if (name == "button_desBtn") {
    click();
    showTab(false);
  } else if (name == "button_headBtn") {
    click();
    showPicker(true);
  } else if (name == "button_changeName") {
    click();
    openNameForm();
  } else if (name == "button_copy") {
    click();
    copyAccount();
  } else if (name == "button_addGoldBtn") {
    click();
    openChild(kChargeLayer, kChildZ);
  } else if (name == "button_bindAccountBtn") {
    click();
    openPhoneForm();
  } else if (name == "button_bindBankBtn") {
    click();
    openChild(kBindBankLayer, kChildZ);
  } else if (name == "button_bindIApayBtn") {
    click();
    openChild(kBindAlipayLayer, kChildZ);
  } else if (name == "button_exit") {
    click();
    logout();
  }
}

void UserInfoLayer::onPickerTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_btnOk") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    // This only asks for the change with the picked face number. The portrait stays as it is until
    // onAvatarAnswer() reports success.
    if (services_.center) services_.center->changeHeadIcon(selected_);
    showPicker(false);
  } else if (name == "button_close") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    showPicker(false);
  } else if (name.starts_with("image_newIcon_")) {
    pickSlot(sender.getTag());
  }
}

void UserInfoLayer::pickSlot(int slot) {
  if (slot < 1 || slot > kSlots) return;
  markSlot(slot);
  // The old value tells which set is open: with 11 selected, slot 4 gives 14; with 1 selected, it
  // gives 4.
  selected_ = selected_ > 10 ? 10 + slot : slot;
}

void UserInfoLayer::saveSliders() {
  // Several paths end here, often one after another as in logout and then cleanup, so saved_ keeps
  // it to one write. Without preferences there is nothing to store and the flag stays clear.
  if (saved_ || !services_.prefs) return;
  saved_ = true;
  storeVolumeSliders(services_, music_, voice_, "UserInfoLayer");
}

void UserInfoLayer::closeFunc() { saveSliders(); }

// A logout takes the hall scene down with this window: the sliders are
// kept then too.
void UserInfoLayer::onCleanup() {
  saveSliders();
  // Dropped before the base cleanup, so no late answer reaches a window that is being torn down.
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

void UserInfoLayer::openChild(std::string_view path, int z) {
  auto window = fw_.registry().createWindow(path);
  if (!window) {
    engine::log::warn("UserInfoLayer: no window registered for", path);
    return;
  }
  addChild(window, z);
}

void UserInfoLayer::openNameForm() {
  engine::UiContext* ui = fw_.ui();
  if (!ui) return;
  auto form = ChangeNameLayer::create(fw_, services_, SensitiveWords::fromFiles(ui->files));
  if (!form) return;
  // The form belongs to the node tree as a child; nameForm_ only watches it, so that a successful
  // rename can close it if it is still there.
  nameForm_ = form;
  addChild(form, kNameFormZ);
}

void UserInfoLayer::openPhoneForm() {
  auto form = PhoneRegisterLayer::create(fw_, services_, PhoneRegisterLayer::OpenType::Register);
  if (form) addChild(form, kPhoneFormZ);
}

void UserInfoLayer::copyAccount() {
  const std::string id = std::to_string(services_.player.getAccountID());
  const bool copied = services_.copyText && services_.copyText(id);
  fw_.showToast(copied ? kCopied : kCopyFailed);
}

void UserInfoLayer::logout() {
  // Stored first, because the service's logout replaces the scene this window stands in.
  saveSliders();
  if (services_.logout) services_.logout();
}

void UserInfoLayer::onAvatarAnswer(const engine::Value& answer) {
  // An answer without a return code reads as -1 and is shown as an error.
  const std::int64_t code = answer.getInt("m_nRetCode", -1);
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  // If the answer names no avatar, the face picked last is taken as the accepted one.
  selected_ = answer.getInt("m_nNewAvatarID", selected_);
  setPortrait(selected_);
}

void UserInfoLayer::onNicknameAnswer(std::int64_t code) {
  if (code != 0) {
    ToolKitScreens::showErrorTip(fw_, code);
    return;
  }
  // The answer carries just a code, so the name is read from the player record, which must already
  // hold the new one when this message is sent. After an error the form stays open for another
  // try.
  if (nickname_) nickname_->setString(services_.player.getNickName());
  if (auto form = nameForm_.lock()) form->close();
  nameForm_.reset();
  fw_.showToast(kRenamed);
}

}  // namespace hall
