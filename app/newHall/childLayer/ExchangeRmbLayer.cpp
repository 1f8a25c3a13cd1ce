/*
 * Runs the screen where a player exchanges gold for money paid to a bank card or an Alipay
 * account. The amount comes from typing, the slider or the max button, and each path writes the
 * field and the slider through setAmount and setSlider. The field holds whole gold, while the
 * balance and the request count hundredths. pressExchange checks the account and the field and
 * hands the request to the controller; the answer comes back over the bus, where the handlers from
 * setupViews clear the entry or show an error. The chosen tab, target_, decides which account is
 * shown, checked and bound.
 */
#include "app/newHall/childLayer/ExchangeRmbLayer.h"

#include <cmath>
#include <cstdio>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ToolKitText.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/newHall/childLayer/BankLayer.h"
#include "app/newHall/childLayer/BindYHKLayer.h"
#include "app/newHall/childLayer/BindZFBLayer.h"
#include "engine/base/Log.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

constexpr std::string_view kField = "TextField_number", kSlider = "slider_moneySlider", kPercent = "text_perentLabel",
                           kGold = "bmfont_myMoneyLabel", kAccount = "text_alipayAccount";
constexpr std::string_view kNoAlipayAccount = "未绑定支付宝账号", kNoBankCard = "未绑定银行卡号",
                           kNoAmount = "请设置你要兑换的金币", kExchanged = "兑换成功", kDigitsOnly = "只能输入数字";
// The z order at which a bind form is added, above children with a lower one.
constexpr int kFormZ = 10;

// The code points of a UTF-8 text, each as its bytes.
std::vector<std::string> codePoints(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 1;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// Player data and a bus of their own for a gallery picture, which has no running hall behind it.
struct ExchangeRmbLayer::Look {
  Player player;
  MsgEvent bus;
};

ExchangeRmbLayer::ExchangeRmbLayer(UiFramework& fw, WalletServices services) : WalletWindow(fw, services) {}

// Defaulted below Look's definition, so the type is complete where look_ is destroyed.
ExchangeRmbLayer::~ExchangeRmbLayer() = default;

// Setup is a second step because a constructor could not report a layout that fails to load; the
// caller gets null then.
std::shared_ptr<ExchangeRmbLayer> ExchangeRmbLayer::create(UiFramework& fw, WalletServices services) {
  auto layer = std::make_shared<ExchangeRmbLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Keeps the last four characters: "6222020012345678" gives "**** 5678". A text of four or fewer is
// shown whole after the stars.
std::string ExchangeRmbLayer::maskCard(std::string_view card) {
  std::vector<std::string> cps = codePoints(card);
  std::string tail;
  for (std::size_t i = cps.size() > 4 ? cps.size() - 4 : 0; i < cps.size(); ++i) tail += cps[i];
  return "**** " + tail;
}

// Eleven characters or more keep three and four: "abcdefghijk" gives "abc****hijk". Shorter ones
// keep a quarter at each end, so "abcdefgh" gives "ab****gh" and three characters give just
// "****". The two ends never overlap.
std::string ExchangeRmbLayer::maskAlipay(std::string_view account) {
  std::vector<std::string> cps = codePoints(account);
  // The ends that stay: three and four of a phone number, less of a short one.
  const std::size_t head = cps.size() >= 11 ? 3 : cps.size() / 4, tail = cps.size() >= 11 ? 4 : cps.size() / 4;
  std::string out;
  for (std::size_t i = 0; i < head; ++i) out += cps[i];
  out += "****";
  for (std::size_t i = cps.size() - tail; i < cps.size(); ++i) out += cps[i];
  return out;
}

// Up to 14 significant digits without trailing zeros: 50.0 gives "50%", 12.5 gives "12.5%".
std::string ExchangeRmbLayer::percentText(double percent) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14g%%", percent);
  return buf;
}

engine::TextField* ExchangeRmbLayer::field() const { return find<engine::TextField>(kField); }

// A negative balance counts as zero, so the amounts worked out from it cannot go below zero.
std::int64_t ExchangeRmbLayer::goldHundredths() const { return std::max<std::int64_t>(0, services_.player.getGoldCoinHundredths()); }

bool ExchangeRmbLayer::setupViews() {
  // Comes first because all later steps look widgets up by name in the loaded layout.
  if (!loadLayout(kLayout)) {
    engine::log::error("ExchangeRmbLayer: layout", kLayout, "does not load");
    return false;
  }
  setText(kGold, goldText(goldHundredths()));
  if (auto* f = field()) {
    f->setInputMode(engine::TextInputMode::PhoneNumber);
    f->setPlaceHolder(std::string(kPlaceholder));
    f->addEventListener([this](engine::TextField&, engine::TextFieldEventType type) {
      // Typed text is judged when input ends, not at each key, so a half-typed number is not
      // rounded under the player's fingers.
      if (type == engine::TextFieldEventType::DetachWithIME) onEditingEnded();
    });
  }
  if (auto* s = find<engine::Slider>(kSlider)) {
    s->addEventListener([this](engine::Slider& slider, engine::SliderEventType type) {
      // Passes over an event that carries the value setSlider has just stored, so a position set
      // by code is not taken for a drag.
      if (type == engine::SliderEventType::PercentChanged && slider.getPercent() != lastPercent_)
        onPercentChanged(slider.getPercent());
    });
  }
  setText(kPercent, "0%");
  selectTab(yhk);
  services_.bus.addMsgCallBack(busOwner_, MSG_EXCHANGE2MONEY_ACK, [this](std::string_view, const MsgArgs& a) {
    onExchangeAck(a.empty() ? engine::Value() : a[0]);
  });
  services_.bus.addMsgCallBack(busOwner_, MSG_ALIPAYBIND_ACK, [this](std::string_view, const MsgArgs& a) {
    onBindAck(a.empty() ? engine::Value() : a[0], zfb);
  });
  services_.bus.addMsgCallBack(busOwner_, MSG_BANKBIND_ACK, [this](std::string_view, const MsgArgs& a) {
    onBindAck(a.empty() ? engine::Value() : a[0], yhk);
  });
  return true;
}

// No amount, zero and negative all empty the field. Slider and percent label are left to the
// caller.
void ExchangeRmbLayer::setAmount(std::optional<std::int64_t> gold) {
  if (auto* f = field()) f->setString(gold && *gold > 0 ? std::to_string(*gold) : std::string());
}

void ExchangeRmbLayer::setSlider(int percent) {
  // Stored before the widget moves, so a change event raised by setPercent would already find the
  // new value and be ignored.
  lastPercent_ = percent;
  if (auto* s = find<engine::Slider>(kSlider)) s->setPercent(percent);
}

// Changes what is shown, not the entered amount; onTouch clears that before it calls this.
void ExchangeRmbLayer::selectTab(Target target) {
  target_ = target;
  const bool bank = target == yhk;
  for (auto [tab, on] : {std::pair{"panel_tab1", bank}, std::pair{"panel_tab2", !bank}}) {
    if (engine::Node* t = node(tab)) {
      if (engine::Node* light = t->findDescendant("light")) light->setVisible(on);
      if (engine::Node* image = t->findDescendant("image")) image->setVisible(on);
    }
  }
  setImage("image_ownAccountImg", bank ? kBankCaption : kAlipayCaption);
  showAccount();
}

// Reads the player afresh each time, which is why a bind answer needs no more than this call to
// show the new account.
void ExchangeRmbLayer::showAccount() {
  const bool bank = target_ == yhk;
  const std::string account = bank ? services_.player.getStrBankID() : services_.player.getStrAlipayID();
  if (account.empty()) {
    setText(kAccount, bank ? kNoBank : kNoAlipay);
  } else {
    setText(kAccount, bank ? maskCard(account) : maskAlipay(account));
  }
  setImage("image_changeImg", account.empty() ? kUnboundArt : kBoundArt);
}

void ExchangeRmbLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  playButtonSound();
  if (name == "panel_tab1" || name == "panel_tab2") {
    setAmount(std::nullopt);
    setSlider(0);
    selectTab(name == "panel_tab1" ? yhk : zfb);
  } else if (name == "button_maxBtn") {
    pressMax();
  } else if (name == "button_clearInput") {
    setSlider(0);
    setAmount(std::nullopt);
    if (auto* f = field()) f->setPlaceHolder(std::string(kPlaceholder));
    setText(kPercent, "0%");
  } else if (name == "button_changeBtn") {
    pressExchange();
  } else if (name == "button_bindAlipayBtn") {
    openBindForm();
  } else if (name == "button_closeBtn") {
    close();
  }
  // "Button_jilu" has no action of its own.
}

void ExchangeRmbLayer::pressMax() {
  // The division drops the fraction: 1234567 hundredths give 12345 gold.
  setAmount(goldHundredths() / 100);
  setSlider(100);
  setText(kPercent, "100%");
}

void ExchangeRmbLayer::onPercentChanged(int percent) {
  // percent is widened to 64 bits by the multiplication. At 50 percent of 1234567 hundredths,
  // 61728350 / 10000 gives 6172 gold.
  const std::int64_t gold = goldHundredths();
  // percent × gold × 0.01 in whole gold, with the gold in hundredths.
  const std::int64_t amount = percent * gold / 10000;
  // The share is worked back from the whole amount, so it can fall just below the dragged one:
  // 6172 of 12345.67 gold is about 49.993, and the slider goes to 49. An empty balance gives 0
  // instead of a division by zero.
  const double shown = gold > 0 ? static_cast<double>(amount) * 10000.0 / static_cast<double>(gold) : 0.0;
  setSlider(static_cast<int>(shown));
  setAmount(amount);
  setText(kPercent, percentText(shown));
}

void ExchangeRmbLayer::onEditingEnded() {
  auto* f = field();
  if (!f || f->getString().empty()) return;
  std::optional<std::int64_t> n = BankLayer::digitsValue(f->getString());
  if (!n) {
    setAmount(std::nullopt);
    toast(str(61, kDigitsOnly));
    return;
  }
  const std::int64_t gold = goldHundredths();
  std::int64_t whole = *n;
  // Cuts the amount to the balance before rounding: 20000 typed against 1234567 hundredths becomes
  // 12345.
  if (whole * 100 > gold) whole = gold / 100;
  // Integer division rounds down to a multiple of kStep, so the result stays within the balance.
  whole = whole / kStep * kStep;
  setAmount(whole);
  setSlider(gold > 0 ? static_cast<int>(static_cast<double>(whole) * 10000.0 / static_cast<double>(gold)) : 0);
  // Previews what would remain after the exchange. The player's stored balance is not touched.
  setText(kGold, ToolKitText::getNumberFormat(static_cast<double>(gold - whole * 100) / 100.0));
}

// The account is checked before the amount, so a player without one is told that first. Nothing on
// the screen changes on sending; the entry stays until the answer arrives.
void ExchangeRmbLayer::pressExchange() {
  if (target_ == zfb && services_.player.getStrAlipayID().empty()) {
    toast(kNoAlipayAccount);
    return;
  }
  if (target_ == yhk && services_.player.getStrBankID().empty()) {
    toast(kNoBankCard);
    return;
  }
  auto* f = field();
  const std::string text = f ? f->getString() : std::string();
  if (text.empty()) {
    toast(kNoAmount);
    return;
  }
  // Parsed again here because amounts from the slider and the max button do not pass through
  // onEditingEnded.
  std::optional<std::int64_t> n = BankLayer::digitsValue(text);
  if (!n) {
    setAmount(std::nullopt);
    toast(str(61, kDigitsOnly));
    return;
  }
  // Tested in whole gold, before the multiplication by 100 below, which turns 156000 gold into
  // 15600000 hundredths.
  if (*n > kMaxGold) {
    toast(kOverLimit);
    return;
  }
  if (services_.exchange) services_.exchange->reqExchange2Money(target_, *n * 100);
}

void ExchangeRmbLayer::openBindForm() {
  std::shared_ptr<WalletWindow> form;
  if (target_ == zfb) {
    form = BindZFBLayer::create(fw_, services_);
  } else {
    form = BindYHKLayer::create(fw_, services_);
  }
  // A form whose create returned null is not added, and the screen stays as it was.
  if (form) addChild(form, kFormZ);
}

void ExchangeRmbLayer::onExchangeAck(const engine::Value& ack) {
  // An answer without a code reads as -1 and so counts as a failure. A failure keeps the entered
  // amount for another try.
  const std::int64_t code = ack.getInt("m_ret", -1);
  if (code != 0) {
    showErrorTip(code);
    return;
  }
  toast(kExchanged);
  setAmount(std::nullopt);
  setSlider(0);
}

void ExchangeRmbLayer::onBindAck(const engine::Value& ack, Target of) {
  // The form tells the result; the screen only shows the new account.
  if (ack.getInt("m_nRetCode", -1) == 0 && of == target_) showAccount();
}

void registerExchangeRmbLayerViews(ViewRegistry& registry, AppContext& ctx) {
  AppContext* c = &ctx;
  registry.registerWindow(ExchangeRmbLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    // Asked at each opening, not at registration, so the framework may be set up later. The
    // context has to outlive the registered function, which keeps a pointer to it.
    if (!c->uiFramework) return nullptr;
    return ExchangeRmbLayer::create(*c->uiFramework, WalletServices::of(*c));
  });
}

void addExchangeRmbLayerGallery(gallery::Registry& r) {
  auto look = [](gallery::Stage& s, std::int64_t gold, std::string alipay, std::string bank, bool alipayTab,
                 std::string typed) -> std::shared_ptr<ExchangeRmbLayer> {
    auto data = std::make_unique<ExchangeRmbLayer::Look>();
    data->player.setGoldCoinHundredths(gold);
    data->player.setStrAlipayID(std::move(alipay));
    data->player.setStrBankID(std::move(bank));
    auto layer = ExchangeRmbLayer::create(s.fw, WalletServices{data->player, data->bus});
    if (!layer) return nullptr;
    if (alipayTab) layer->selectTab(ExchangeRmbLayer::zfb);
    if (!typed.empty()) {
      if (auto* f = layer->field()) f->setString(std::move(typed));
      // Called directly in place of the end-of-input event, so the picture shows the amount after
      // cutting and rounding.
      layer->onEditingEnded();
    }
    // Gives the player and bus to the layer so that they live on after this function. Moving the
    // pointer leaves both objects at their addresses.
    layer->look_ = std::move(data);
    return layer;
  };
  r.fitsWindow(std::string(ExchangeRmbLayer::kLayout));
  r.add("ExchangeRmbLayer", "bank card bound, 156789 typed of 200000",
        [=](gallery::Stage& s) { return look(s, 20000000, "", "6222020012345678", false, "156789"); });
  r.add("ExchangeRmbLayer", "nothing bound, Alipay tab",
        [=](gallery::Stage& s) { return look(s, 1234567, "", "", true, ""); });
}

}  // namespace hall::childLayer
