/*
 * Collects bank-card details and submits them once nothing is blank. setupViews fills the bank
 * list, picks the title image and starts listening for the acknowledgement; picking a row writes
 * the bank's name into a label, which pressBind later reads like any other field. After the
 * request is sent, BindForm handles the answer.
 */
#include "app/newHall/childLayer/BindYHKLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "engine/base/Log.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

constexpr std::string_view kName = "textField_nameInput", kCard = "textField_bankCodeInput",
                           kBranch = "textField_openCardBankInput", kCity = "textField_cityInput",
                           kBankName = "text_bankName", kListPanel = "panel_bankListBg", kList = "listView_bankList";

}  // namespace

BindYHKLayer::BindYHKLayer(UiFramework& fw, WalletServices services) : BindForm(fw, services) {}

BindYHKLayer::~BindYHKLayer() = default;

std::shared_ptr<BindYHKLayer> BindYHKLayer::create(UiFramework& fw, WalletServices services) {
  auto layer = std::make_shared<BindYHKLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

bool BindYHKLayer::setupViews() {
  if (!loadLayout(kLayout)) {
    engine::log::error("BindYHKLayer: layout", kLayout, "does not load");
    return false;
  }
  setShown(kListPanel, false);
  if (auto* list = find<engine::ListView>(kList)) {
    // Rows go in by kBanks order, so a row's index in the list is also its index in kBanks, which
    // pickBank relies on.
    for (std::string_view bank : kBanks) {
      auto row = list->pushBackDefaultItem();
      if (!row) break;
      if (auto* label = dynamic_cast<engine::Text*>(row->findDescendant("bankName"))) label->setString(std::string(bank));
    }
    list->addEventListener([this](engine::ListView& l, engine::ListViewEventType type) {
      if (type == engine::ListViewEventType::OnSelectedItemEnd) pickBank(l.getCurSelectedIndex());
    });
  }
  // Chosen once at opening; a later change of the player's bank id does not reach this image.
  setImage("Image_9", services_.player.getStrBankID().empty() ? kUnboundTitle : kBoundTitle);
  listenForAck(MSG_BANKBIND_ACK);
  return true;
}

void BindYHKLayer::pickBank(std::size_t row) {
  // The 13 banks give rows 0 to 12; a selection outside them leaves the label and the panel alone.
  if (row >= kBanks.size()) return;
  setText(kBankName, kBanks[row]);
  setShown(kListPanel, false);
}

void BindYHKLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_openBankList") {
    playButtonSound();
    if (engine::Node* panel = node(kListPanel)) panel->setVisible(!panel->isVisible());
  } else if (name == "button_bindBtn") {
    playButtonSound();
    pressBind();
  } else if (name == "button_closeBtn") {
    close();
  }
}

void BindYHKLayer::pressBind() {
  // The bank name sits in a plain Text while the others may be input fields, so both types are
  // tried. A missing node reads as empty and makes the form incomplete.
  auto value = [this](std::string_view field) -> std::string {
    engine::Node* n = node(field);
    if (auto* f = dynamic_cast<engine::TextField*>(n)) return f->getString();
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    return {};
  };
  const std::string holder = value(kName), card = value(kCard);
  if (value(kCity).empty() || value(kBranch).empty() || card.empty() || value(kBankName).empty() || holder.empty()) {
    toast(kIncomplete);
    return;
  }
  if (!services_.exchange) return;
  // Set before the call, so an answer arriving during it is still taken as this form's. The return
  // above comes earlier so that a form with no controller never waits for an answer.
  waiting_ = true;
  services_.exchange->reqBankBind(card, holder);
}

}  // namespace hall::childLayer
