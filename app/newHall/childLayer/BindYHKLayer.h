#pragma once
// BindYHKLayer ("app.newHall.childLayer.BindYHKLayer"): the bank-card
// binding form on "dt/BindBankpayView". Holder, card number, branch, city
// and the bank picked from the fixed list are all required; only the card
// number and the holder's name are sent (the message has two fields). The
// form tells the result of its own request: "绑定成功!" and it closes, or
// the code's tip and it stays open. Its opener adds it as a plain child.
#include <array>
#include <memory>
#include <string_view>

#include "app/newHall/childLayer/BindForm.h"

namespace hall::gallery {
class Registry;
}

namespace hall::childLayer {

class BindYHKLayer : public BindForm {
 public:
  HALL_CLASS_NAME(BindYHKLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.BindYHKLayer";
  static constexpr std::string_view kLayout = "dt/BindBankpayView";
  static constexpr std::string_view kUnboundTitle = "dt/image/jik_duihuan/jik_dh39.png";
  static constexpr std::string_view kBoundTitle = "dt/image/jik_duihuan/jik_dh40.png";
  static constexpr std::array<std::string_view, 13> kBanks = {
      "中国银行", "工商银行", "农业银行", "交通银行", "建设银行", "招商银行",    "兴业银行",
      "民生银行", "平安银行", "中信银行", "浦发银行", "光大银行", "中国邮储银行"};

  BindYHKLayer(UiFramework& fw, WalletServices services);
  ~BindYHKLayer() override;
  static std::shared_ptr<BindYHKLayer> create(UiFramework& fw, WalletServices services);

  // Steps, public for the tests that drive them.
  void pickBank(std::size_t row);
  void pressBind();

 protected:
  void onTouch(engine::Widget& sender) override;

 private:
  friend void addBindFormsGallery(gallery::Registry& r);
  bool setupViews();
};

}  // namespace hall::childLayer
