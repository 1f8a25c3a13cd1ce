/*
 * Lets a tester choose the login server's address and the product number before logging in. The
 * start values come from the saved preferences, or from the configuration where nothing is saved.
 * Choosing from the list changes only what is displayed; the login button reads the fields, writes
 * them to the configuration and the preferences and then calls the login callback. The dialog can
 * be created with a login scene or through the view registry, which differ in the login controller
 * they use.
 */
#include "app/hall/login/view/SelectServerDlg.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/login/LoginSettings.h"
#include "app/hall/login/view/LoginGallery.h"
#include "app/hall/login/view/LoginLayerScene.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall {

namespace {

// Labels of the list and editable fields of the display share the text.
void setText(engine::Node* node, const std::string& text) {
  // A null node passes both casts as null, so a name that is missing in the layout is skipped
  // silently.
  if (auto* t = dynamic_cast<engine::Text*>(node)) t->setString(text);
  if (auto* f = dynamic_cast<engine::TextField*>(node)) f->setString(text);
}

// Returns an empty string for a null node and for one that is neither kind, which callers cannot
// tell from an empty field.
std::string textOf(engine::Node* node) {
  if (auto* t = dynamic_cast<engine::Text*>(node)) return t->getString();
  if (auto* f = dynamic_cast<engine::TextField*>(node)) return f->getString();
  return {};
}

std::shared_ptr<engine::Node> lookOf(gallery::Stage& s, bool listOpen) {
  gallery::putLoginPicture(s);
  // Static so that it lives on after this function returns the dialog. No preferences are given,
  // so saved choices cannot alter the picture.
  static GlobalConf conf;
  conf.LOGIN_SERVER_IP = "login.hall.example.com";
  conf.PRODUCT_ID = 102;
  conf.CHANNEL_SUB_ID = "0001001";
  auto dlg = SelectServerDlg::create(s.fw, {conf, nullptr, "127.0.0.1", {}});
  dlg->showDialog();
  dlg->showList(listOpen);
  return dlg;
}

}  // namespace

void addSelectServerGallery(gallery::Registry& r) {
  r.add("SelectServerDlg", "current server and product",
        [](gallery::Stage& s) { return lookOf(s, false); });
  r.add("SelectServerDlg", "address list open", [](gallery::Stage& s) { return lookOf(s, true); });
}

// The configured address comes first if there is one, and the test address is always added, so the
// list is never empty and front() is valid. If both are the same, the address is listed twice.
SelectServerDlg::SelectServerDlg(UiFramework& fw, Deps deps) : ZxrDialog(fw), deps_(std::move(deps)) {
  enableTouch(false);
  if (deps_.conf.LOGIN_SERVER_IP) addresses_.push_back(*deps_.conf.LOGIN_SERVER_IP);
  addresses_.push_back(deps_.testAddress);
  const std::string first = addresses_.front();
  current_ = deps_.prefs ? deps_.prefs->getString(kServerKey, first) : first;
  product_ = deps_.conf.PRODUCT_ID;
  // Checked with contains() so that an unsaved product leaves the configured one in place, or none
  // at all, instead of turning into 0.
  if (deps_.prefs && deps_.prefs->contains(kProductKey))
    product_ = static_cast<int>(deps_.prefs->getInteger(kProductKey, product_.value_or(0)));

  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  if (!layout_) return;
  addChild(layout_);
  fillList();
  showList(false);
  refresh();
}

std::shared_ptr<SelectServerDlg> SelectServerDlg::create(UiFramework& fw, Deps deps) {
  return std::make_shared<SelectServerDlg>(fw, std::move(deps));
}

// The login callback can outlive the scene, so it holds a weak reference and does nothing once the
// scene is gone. The plain pointer beside it may be used only after that check.
std::shared_ptr<SelectServerDlg> SelectServerDlg::create(AppContext& ctx, LoginLayerScene& scene) {
  if (!ctx.uiFramework) return nullptr;
  auto* node = dynamic_cast<engine::Node*>(&scene);
  std::weak_ptr<engine::Node> weak = node ? node->weak_from_this() : std::weak_ptr<engine::Node>();
  LoginLayerScene* host = &scene;
  Deps deps{ctx.conf, ctx.userDefault.get(), LoginSettings::load(ctx.files).debugTestServer, [weak, host] {
              if (weak.expired()) return;
              if (LoginController* c = host->logonController()) c->login();
            }};
  return create(*ctx.uiFramework, std::move(deps));
}

engine::Node* SelectServerDlg::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

// Uses the layout's own first item as the pattern for the rows. It must become the model before
// the list is emptied, since afterwards there is no item left to take.
void SelectServerDlg::fillList() {
  auto* list = dynamic_cast<engine::ListView*>(node("layout_listview"));
  if (!list || list->getItems().empty()) {
    engine::log::error("SelectServerDlg: the list has no template item");
    return;
  }
  list->setItemModel(list->getItems().front());
  list->removeAllItems();
  for (const std::string& address : addresses_) {
    auto item = list->pushBackDefaultItem();
    if (!item) continue;
    setText(item->findDescendant("txt_server"), address);
    if (engine::Node* btn = item->findDescendant("btn_select")) {
      // The button goes with the dialog, so its handler never outlives it.
      fw_.adapter().registClickCallBack(btn, [this, address](engine::Widget&) { select(address); });
    }
  }
}

// The list and the login button are never visible together, so a login cannot be started while the
// list is open.
void SelectServerDlg::showList(bool on) {
  if (engine::Node* list = node("layout_listview")) list->setVisible(on);
  if (engine::Node* login = node("btn_login")) login->setVisible(!on);
}

void SelectServerDlg::refresh() {
  setText(node("txt_cur_server"), current_);
  setText(node("txt_cur_product"), product_ ? std::to_string(*product_) : std::string());
}

// Nothing is stored here; the choice takes effect when the login button reads the field. The
// product field is also written again, back to product_, so a number typed before choosing an
// address is replaced.
void SelectServerDlg::select(const std::string& address) {
  showList(false);
  current_ = address;
  refresh();
}

void SelectServerDlg::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_more") {
    engine::Node* list = node("layout_listview");
    showList(!(list && list->isVisible()));
  } else if (name == "btn_login") {
    onLogin();
  }
}

// Accepts exactly three digits without a leading zero, so the range is 100 to 999. "102" gives
// 1*100 + 0*10 + 2 = 102, while "042", "1024", "1a2" and an empty text give no value.
std::optional<int> SelectServerDlg::productOf(std::string_view text) {
  if (text.size() != 3 || text[0] < '1' || text[0] > '9') return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

// The configuration is set before the callback runs, so that the login starts with the new values.
void SelectServerDlg::onLogin() {
  // What the fields show now: a tester may have typed an address.
  current_ = textOf(node("txt_cur_server"));
  GlobalConf& conf = deps_.conf;
  std::optional<int> typed = productOf(textOf(node("txt_cur_product")));
  // An unusable entry falls back to the configured product, which is not always the one shown
  // before. The refresh below then puts the number really used back into the field.
  product_ = typed ? typed : conf.PRODUCT_ID;
  conf.LOGIN_SERVER_IP = current_;
  if (product_) {
    conf.PRODUCT_ID = product_;
    // The channel starts with the product and must change with it: product 102 and sub id
    // "0001001" give "1020001001".
    conf.CHANNEL_ID = std::to_string(*product_) + conf.CHANNEL_SUB_ID;
  }
  refresh();
  if (deps_.prefs) {
    deps_.prefs->setString(kServerKey, current_);
    if (product_) deps_.prefs->setInteger(kProductKey, *product_);
    // A failed flush is only logged, and the login goes on with the values already set.
    if (!deps_.prefs->flush()) engine::log::warn("SelectServerDlg: the choice is not saved yet");
  }
  engine::log::print("SelectServerDlg: login at", current_, "product", product_ ? *product_ : 0);
  if (deps_.login) deps_.login();
}

// The factory keeps a pointer to the context, which must outlive the registry's use of it. The
// framework and the login controller are looked up at the time of use, so they may be created
// after registration; without a framework no view is made, and without a controller the login does
// nothing.
void registerSelectServerViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerView(SelectServerDlg::kModule, [c](const engine::Value&) -> std::shared_ptr<ViewBase> {
    if (!c->uiFramework) return nullptr;
    SelectServerDlg::Deps deps{c->conf, c->userDefault.get(), LoginSettings::load(c->files).debugTestServer, [c] {
                                 if (c->loginController) c->loginController->login();
                               }};
    return SelectServerDlg::create(*c->uiFramework, std::move(deps));
  });
}

}  // namespace hall
