/*
 * Keys a whole-gold amount into a text field, checks it against the player's balance in hundredths
 * and sends it to the bank service. The field itself is the only store of the amount: pressDigit
 * and the back key rewrite its text, and checkedAmount reads it back on confirm. mode_ decides
 * which balance limits the keys and which request goes out. Results return over the bus,
 * separately from the balance refresh, so sending a request changes nothing on screen. The end of
 * the code registers the window and builds sample states of it.
 */
#include "app/newHall/childLayer/BankLayer.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/message/BankController.h"
#include "engine/base/Log.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

constexpr std::string_view kField = "textField_shuru";
constexpr std::string_view kWithdrawEmpty = "取款不能为空", kDepositEmpty = "存款不能为空", kDigitsOnly = "只能输入数字",
                           kWithdrawOver = "取款数额不能超过最大可取数额！", kDepositOver = "存款数额不能超过最大可存数额！",
                           kDeposited = "存款成功", kWithdrawn = "取款成功！";

}  // namespace

// A gallery state's own player and bus.
struct BankLayer::Look {
  Player player;
  MsgEvent bus;
};

BankLayer::BankLayer(UiFramework& fw, WalletServices services) : WalletWindow(fw, services) {}

BankLayer::~BankLayer() = default;

std::shared_ptr<BankLayer> BankLayer::create(UiFramework& fw, WalletServices services) {
  auto layer = std::make_shared<BankLayer>(fw, services);
  if (!layer->setupViews()) return nullptr;
  return layer;
}

std::optional<std::int64_t> BankLayer::digitsValue(std::string_view text) {
  // Twelve digits already exceed every balance the amount fields can hold.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "250" runs 2, 25, 250. Leading zeros vanish here, so "05" gives 5 and callers that care must
    // look at the text. At twelve digits the value stays below 10^12, so the callers'
    // multiplication by 100 fits in 64 bits.
    n = n * 10 + (c - '0');
  }
  return n;
}

bool BankLayer::setupViews() {
  if (!loadLayout(kLayout)) {
    engine::log::error("BankLayer: layout", kLayout, "does not load");
    return false;
  }
  if (isWide())
    if (engine::Node* bg = node("image_Bg")) bg->setScale(0.9f);
  for (int d = 0; d <= 9; ++d)
    if (engine::Node* key = node("num" + std::to_string(d))) key->setTag(d);
  // The amount comes from the keys alone.
  if (auto* field = find<engine::TextField>(kField)) field->setTouchEnabled(false);
  // Sets the icon, lights and confirm caption to match mode_ before any touch arrives; the
  // layout's own state is not relied on.
  selectTab(kWithdrawMode);
  setAmount("");
  showBalances();
  services_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS,
                               [this](std::string_view, const MsgArgs&) { showBalances(); });
  services_.bus.addMsgCallBack(busOwner_, MSG_BANK_UPDATE_SUCCESS, [this](std::string_view, const MsgArgs& args) {
    // An acknowledgement without arguments becomes an empty value, which onBankAck then reads
    // through its defaults.
    onBankAck(args.empty() ? engine::Value() : args[0]);
  });
  return true;
}

std::string BankLayer::amountText() const {
  auto* field = find<engine::TextField>(kField);
  return field ? field->getString() : std::string();
}

void BankLayer::setAmount(std::string text) {
  if (auto* field = find<engine::TextField>(kField)) field->setString(std::move(text));
}

void BankLayer::showBalances() {
  setText("text_goldInHand", goldText(services_.player.getGoldCoinHundredths()));
  setText("text_goldInBox", goldText(services_.player.getBankGoldCoinHundredths()));
}

void BankLayer::selectTab(Mode mode) {
  mode_ = mode;
  const bool withdraw = mode == kWithdrawMode;
  for (auto [tab, on] : {std::pair{"panel_tab1", withdraw}, std::pair{"panel_tab2", !withdraw}}) {
    if (engine::Node* t = node(tab)) {
      if (engine::Node* light = t->findDescendant("light")) light->setVisible(on);
      if (engine::Node* image = t->findDescendant("image")) image->setVisible(on);
    }
  }
  setImage("sprite_goldSpr", withdraw ? kWithdrawIcon : kDepositIcon);
  if (engine::Node* ok = node("ok")) {
    if (engine::Node* out = ok->findDescendant("out")) out->setVisible(withdraw);
    if (engine::Node* in = ok->findDescendant("in")) in->setVisible(!withdraw);
  }
}

void BankLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "panel_tab1" || name == "panel_tab2") {
    playButtonSound();
    // The two modes draw on different balances, so an amount keyed for one is dropped rather than
    // carried to the other.
    setAmount("");
    selectTab(name == "panel_tab1" ? kWithdrawMode : kDepositMode);
  } else if (name == "back") {
    playButtonSound();
    std::string text = amountText();
    // Removing one byte removes one character, because the keys append ASCII digits. The empty
    // check matters: pop_back on an empty string is undefined.
    if (!text.empty()) text.pop_back();
    setAmount(std::move(text));
  } else if (name == "button_clearInputBtn") {
    playButtonSound();
    setAmount("");
  } else if (name == "ok") {
    playButtonSound();
    if (mode_ == kWithdrawMode) {
      handlePopBank();
    } else {
      handlePushBank();
    }
  } else if (name == "button_closeBtn") {
    close();
  } else if (sender.getTag() >= 0 && sender.getTag() <= 9) {
    // The named buttons are tested first; what remains is taken for a digit key by its tag, which
    // setupViews set to 0 to 9 on num0 to num9.
    playButtonSound();
    pressDigit(sender.getTag());
  }
}

// Tries the longer text first and stores it only if it passes, so a refused key leaves the field
// as it was, without a toast. With 25050 in the box, "25" plus 0 gives 250 * 100 = 25000, which is
// below 25050 and is kept; another 0 gives 250000 and is ignored.
void BankLayer::pressDigit(int digit) {
  std::string text = amountText() + static_cast<char>('0' + digit);
  const std::int64_t balance = mode_ == kWithdrawMode ? services_.player.getBankGoldCoinHundredths()
                                                      : services_.player.getGoldCoinHundredths();
  // Unset once the text passes twelve digits, which refuses the key just as a too large amount
  // does.
  std::optional<std::int64_t> n = digitsValue(text);
  if (n && *n * 100 < balance) setAmount(std::move(text));
}

// The tests run in a fixed order and the first failure toasts and returns unset: nothing keyed,
// not digits, over the balance, leading zero, over the request limit. The ids and texts passed in
// let each mode word its own empty and over-balance messages.
std::optional<std::int64_t> BankLayer::checkedAmount(int emptyId, std::string_view emptyText,
                                                     std::int64_t balanceHundredths, int overId,
                                                     std::string_view overText) {
  const std::string text = amountText();
  // Zeros alone, such as "0" or "000", count as nothing keyed.
  if (text.empty() || text.find_first_not_of('0') == std::string::npos) {
    toast(str(emptyId, emptyText));
    return std::nullopt;
  }
  std::optional<std::int64_t> n = digitsValue(text);
  if (!n) {
    // Unlike the other refusals, this one also empties the field, since text that is not a number
    // cannot be corrected by adding digits.
    setAmount("");
    toast(str(61, kDigitsOnly));
    return std::nullopt;
  }
  // The balance is in hundredths, so the whole-gold amount is scaled before comparing. An amount
  // equal to the balance passes here: 250 against 25000 is allowed.
  if (*n * 100 > balanceHundredths) {
    toast(str(overId, overText));
    return std::nullopt;
  }
  // "05" is not an amount the keys make from an empty field.
  if (text.front() == '0') {
    toast(str(60, kDepositEmpty));
    return std::nullopt;
  }
  // 42949672 * 100 = 4294967200 still fits in unsigned 32 bits, whose top is 4294967295; one more
  // gold would give 4294967300 and not fit.
  if (*n > kMaxGold) {
    toast(kOverLimit);
    return std::nullopt;
  }
  return *n * 100;
}

void BankLayer::handlePopBank() {
  std::optional<std::int64_t> amount =
      checkedAmount(59, kWithdrawEmpty, services_.player.getBankGoldCoinHundredths(), 4, kWithdrawOver);
  // The call's result is dropped and the field keeps its text; the player learns the outcome from
  // onBankAck.
  if (amount && services_.bank) (void)services_.bank->withdraw(*amount);
}

void BankLayer::handlePushBank() {
  std::optional<std::int64_t> amount =
      checkedAmount(60, kDepositEmpty, services_.player.getGoldCoinHundredths(), 9, kDepositOver);
  if (amount && services_.bank) (void)services_.bank->saveMoneyToBank(*amount, 0);
}

void BankLayer::onBankAck(const engine::Value& ack) {
  // A missing code reads as -1 and so takes the error path instead of passing for success.
  const std::int64_t code = ack.getInt("m_optCode", -1);
  if (code != 0) {
    showErrorTip(code);
    return;
  }
  // A successful acknowledgement of neither type stays silent.
  const std::int64_t type = ack.getInt("m_optType", -1);
  if (type == BankController::kDeposit) {
    toast(str(10, kDeposited));
  } else if (type == BankController::kWithdraw) {
    toast(str(6, kWithdrawn));
  }
}

void registerBankLayerViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory keeps this pointer, so the context must outlive the registration. The framework is
  // tested when the window is opened, not here.
  AppContext* c = &ctx;
  registry.registerWindow(BankLayer::kModule, [c](const engine::Value&) -> std::shared_ptr<engine::Node> {
    if (!c->uiFramework) return nullptr;
    return BankLayer::create(*c->uiFramework, WalletServices::of(*c));
  });
}

void addBankLayerGallery(gallery::Registry& r) {
  auto look = [](gallery::Stage& s, std::int64_t hand, std::int64_t box, bool deposit,
                 std::string keyed) -> std::shared_ptr<engine::Node> {
    // The balances must be set before create, because setupViews shows them straight away and no
    // player update follows in the gallery.
    auto data = std::make_unique<BankLayer::Look>();
    data->player.setGoldCoinHundredths(hand);
    data->player.setBankGoldCoinHundredths(box);
    auto layer = BankLayer::create(s.fw, WalletServices{data->player, data->bus});
    if (!layer) return nullptr;
    if (deposit) layer->selectTab(BankLayer::kDepositMode);
    // Goes straight to the field, past pressDigit's balance check.
    layer->setAmount(std::move(keyed));
    // The services point at this player and bus, so the layer takes ownership of them. Moving the
    // unique_ptr leaves both at the same address.
    layer->look_ = std::move(data);
    return layer;
  };
  r.fitsWindow(std::string(BankLayer::kLayout));
  r.add("BankLayer", "withdrawal, 250 keyed of 250.5 in the box",
        [=](gallery::Stage& s) { return look(s, 12345, 25050, false, "250"); });
  r.add("BankLayer", "deposit, nothing keyed", [=](gallery::Stage& s) { return look(s, 98765432100, 0, true, ""); });
}

}  // namespace hall::childLayer
