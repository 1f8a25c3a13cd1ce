/*
 * Runs the Alipay binding form and builds the gallery samples for both binding forms. The form
 * sends the account and name when both are filled in, then leaves the answer to BindForm. The
 * samples go through the template formLook, which makes a player and bus, creates the form on them
 * and lets a callback fill its fields.
 */
#include "app/newHall/childLayer/BindZFBLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/newHall/childLayer/BindYHKLayer.h"
#include "engine/base/Log.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

constexpr std::string_view kAccount = "textField_accountStr", kName = "textField_bindNameStr";

}  // namespace

BindZFBLayer::BindZFBLayer(UiFramework& fw, WalletServices services) : BindForm(fw, services) {}

BindZFBLayer::~BindZFBLayer() = default;

std::shared_ptr<BindZFBLayer> BindZFBLayer::create(UiFramework& fw, WalletServices services) {
  auto layer = std::make_shared<BindZFBLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

bool BindZFBLayer::setupViews() {
  if (!loadLayout(kLayout)) {
    engine::log::error("BindZFBLayer: layout", kLayout, "does not load");
    return false;
  }
  // An empty Alipay id on the player means nothing is bound yet. The image is picked here once, at
  // opening.
  setImage("Sprite_33", services_.player.getStrAlipayID().empty() ? kUnboundTitle : kBoundTitle);
  listenForAck(MSG_ALIPAYBIND_ACK);
  return true;
}

void BindZFBLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "button_sureBtn") {
    playButtonSound();
    pressBind();
  } else if (name == "button_closeBtn") {
    close();
  }
}

void BindZFBLayer::pressBind() {
  auto* account = find<engine::TextField>(kAccount);
  auto* holder = find<engine::TextField>(kName);
  // A field the layout lacks is treated like an empty one, so the request below can use both
  // pointers without another test.
  if (!account || !holder || account->getString().empty() || holder->getString().empty()) {
    toast(kIncomplete);
    return;
  }
  if (!services_.exchange) return;
  // Raised before the request goes out because onAck ignores acknowledgements while it is false.
  // With no exchange controller the method has already returned and the flag stays down.
  waiting_ = true;
  services_.exchange->reqAliPayBind(account->getString(), holder->getString());
}

namespace {

struct FormLook {
  Player player;
  MsgEvent bus;
};

// Keeps the sample player and bus alive with the form.
template <typename Form>
std::shared_ptr<engine::Node> formLook(gallery::Stage& s, bool bound, const std::function<void(Form&)>& fill) {
  auto data = std::make_shared<FormLook>();
  // The ids must be in place before create, since setupViews reads them to choose the title. Both
  // are set, so one flag serves either form.
  if (bound) {
    data->player.setStrBankID("6222020012345678");
    data->player.setStrAlipayID("13812345678");
  }
  auto form = Form::create(s.fw, WalletServices{data->player, data->bus});
  if (!form) return nullptr;
  // An empty function means the form is shown as it opened; calling it untested would throw.
  if (fill) fill(*form);
  // The form's services refer to this player and bus, which would otherwise be destroyed when the
  // function returns.
  form->keepAlive(data);
  return form;
}

}  // namespace

void addBindFormsGallery(gallery::Registry& r) {
  r.fitsWindow(std::string(BindYHKLayer::kLayout));
  r.fitsWindow(std::string(BindZFBLayer::kLayout));
  r.add("BindYHKLayer", "filled in, the bank list open", [](gallery::Stage& s) {
    return formLook<BindYHKLayer>(s, false, [](BindYHKLayer& f) {
      for (auto [name, text] : {std::pair{"textField_nameInput", "张三丰"}, std::pair{"textField_bankCodeInput", "6222020012345678"},
                                std::pair{"textField_openCardBankInput", "深圳南山支行"}, std::pair{"textField_cityInput", "深圳"}})
        if (auto* field = f.find<engine::TextField>(name)) field->setString(text);
      // Row 12 is the last of the 13 banks. pickBank also hides the list panel, so the panel is
      // shown again after it, not before.
      f.pickBank(12);
      if (engine::Node* panel = f.node("panel_bankListBg")) panel->setVisible(true);
    });
  });
  r.add("BindYHKLayer", "empty, a card already bound", [](gallery::Stage& s) {
    return formLook<BindYHKLayer>(s, true, {});
  });
  r.add("BindZFBLayer", "empty", [](gallery::Stage& s) { return formLook<BindZFBLayer>(s, false, {}); });
  r.add("BindZFBLayer", "filled in, an account already bound", [](gallery::Stage& s) {
    return formLook<BindZFBLayer>(s, true, [](BindZFBLayer& f) {
      if (auto* a = f.find<engine::TextField>("textField_accountStr")) a->setString("13812345678");
      if (auto* n = f.find<engine::TextField>("textField_bindNameStr")) n->setString("李小龙");
    });
  });
}

}  // namespace hall::childLayer
