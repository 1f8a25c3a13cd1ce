#pragma once
// BankLayer ("app.newHall.childLayer.BankLayer"): the safe-box window on
// "dt/SafeBoxView". Two tabs choose the mode, withdrawal (from the box to
// the hand) or deposit; the amount is keyed on the window's own keypad in
// whole gold, never typed, and a key is taken only while the amount stays
// strictly below the balance the mode draws on. Confirm checks the amount
// and asks GlobalBankController; the acknowledgement only toasts, and the
// balances change when the server's player update arrives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/newHall/childLayer/WalletWindow.h"

namespace hall {
class ViewRegistry;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::childLayer {

class BankLayer : public WalletWindow {
 public:
  HALL_CLASS_NAME(BankLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.BankLayer";
  static constexpr std::string_view kLayout = "dt/SafeBoxView";
  static constexpr std::string_view kWithdrawIcon = "dt/image/jik_bxx/bxx8.png";
  static constexpr std::string_view kDepositIcon = "dt/image/jik_bxx/bxx13.png";
  // The most whole gold one request carries (unsigned 32-bit hundredths).
  static constexpr std::int64_t kMaxGold = 42949672;
  static constexpr std::string_view kOverLimit = "单次最多可操作42949672金币";
  enum Mode { kWithdrawMode = 1, kDepositMode = 2 };

  BankLayer(UiFramework& fw, WalletServices services);
  ~BankLayer() override;
  // Null when the layout does not load.
  static std::shared_ptr<BankLayer> create(UiFramework& fw, WalletServices services);

  // Plain digits without a sign, as a number; unset for anything else or
  // a number too long for any balance.
  static std::optional<std::int64_t> digitsValue(std::string_view text);

  Mode mode() const { return mode_; }
  std::string amountText() const;
  // Steps, public for the tests that drive them.
  void pressDigit(int digit);
  void handlePopBank();
  void handlePushBank();
  void showBalances();

 protected:
  void onTouch(engine::Widget& sender) override;

 private:
  friend void addBankLayerGallery(gallery::Registry& r);
  struct Look;
  bool setupViews();
  void selectTab(Mode mode);
  void setAmount(std::string text);
  void onBankAck(const engine::Value& ack);
  // Checks shared by both modes; the amount in hundredths when they pass.
  std::optional<std::int64_t> checkedAmount(int emptyId, std::string_view emptyText, std::int64_t balanceHundredths,
                                            int overId, std::string_view overText);

  Mode mode_ = kWithdrawMode;
  std::unique_ptr<Look> look_;
};

void registerBankLayerViews(ViewRegistry& registry, AppContext& ctx);
void addBankLayerGallery(gallery::Registry& r);

}  // namespace hall::childLayer
