#pragma once
// ExchangeRmbLayer (module "app.newHall.childLayer.ExchangeLayer"): the
// exchange screen on "dt/ChangeView". Two tabs choose where the money goes
// (bank card, Alipay); the amount of gold comes from the field (digits only,
// taken down to a multiple of 10000 when editing ends), the slider or the
// maximum button, and the exchange goes to g_ExchangeRmbController. The
// account bound for the tab is shown masked; its bind button opens the
// tab's binding form above the screen. Amounts are whole gold, compared
// with the player's gold in hundredths.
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

namespace engine {
class Slider;
class TextField;
enum class TextFieldEventType;
}  // namespace engine

namespace hall::childLayer {

class ExchangeRmbLayer : public WalletWindow {
 public:
  HALL_CLASS_NAME(ExchangeRmbLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.ExchangeLayer";
  static constexpr std::string_view kLayout = "dt/ChangeView";
  static constexpr std::string_view kBoundArt = "dt/image/pulvex_grxx/jik_dh13.png";
  static constexpr std::string_view kUnboundArt = "dt/image/pulvex_grxx/jik_dh12.png";
  static constexpr std::string_view kAlipayCaption = "dt/image/jik_duihuan/jik_dh3.png";
  static constexpr std::string_view kBankCaption = "dt/image/jik_duihuan/jik_dh23.png";
  static constexpr std::string_view kNoBank = "未绑定银行卡", kNoAlipay = "未绑定支付宝";
  static constexpr std::string_view kPlaceholder = "输入兑换金额";
  static constexpr std::int64_t kStep = 10000;
  static constexpr std::int64_t kMaxGold = 42949672;
  static constexpr std::string_view kOverLimit = "单次最多可兑换42949672金币";
  // exchangeType: the value sent as m_type.
  enum Target : std::int64_t { zfb = 1, yhk = 2 };

  ExchangeRmbLayer(UiFramework& fw, WalletServices services);
  ~ExchangeRmbLayer() override;
  static std::shared_ptr<ExchangeRmbLayer> create(UiFramework& fw, WalletServices services);

  // "6222020012345678" -> "**** 5678"; "13812345678" -> "138****5678".
  static std::string maskCard(std::string_view card);
  static std::string maskAlipay(std::string_view account);
  // 37.5 -> "37.5%", 75 -> "75%".
  static std::string percentText(double percent);

  Target target() const { return target_; }
  // Steps, public for the tests that drive them.
  void onEditingEnded();
  void onPercentChanged(int percent);
  void pressMax();
  void pressExchange();
  void selectTab(Target target);

 protected:
  void onTouch(engine::Widget& sender) override;

 private:
  friend void addExchangeRmbLayerGallery(gallery::Registry& r);
  struct Look;
  bool setupViews();
  void showAccount();
  void setAmount(std::optional<std::int64_t> gold);
  void setSlider(int percent);
  void openBindForm();
  void onExchangeAck(const engine::Value& ack);
  void onBindAck(const engine::Value& ack, Target of);
  std::int64_t goldHundredths() const;
  engine::TextField* field() const;

  Target target_ = yhk;
  int lastPercent_ = 0;
  std::unique_ptr<Look> look_;
};

void registerExchangeRmbLayerViews(ViewRegistry& registry, AppContext& ctx);
void addExchangeRmbLayerGallery(gallery::Registry& r);

}  // namespace hall::childLayer
