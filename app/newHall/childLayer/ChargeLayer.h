#pragma once
// ChargeLayer ("app.hall.charge.ChargeLayer"): the hall's recharge window on
// "csb/charge/charge_layer". Tab 1 shows the backup panel, tab 2 the amount
// entry: preset buttons "Button_<yuan>" fill the field, and the pay button
// orders the field's amount as gold with pay row 51.
//
// The amount is whole yuan, digits only without a sign or leading zero,
// from 1 to 4294967295 (the order carries it unsigned 32-bit); anything else
// toasts "请输入正确的充值金额" and orders nothing. There is no minimum,
// whatever the placeholder says. While the window is open it shows the
// controller's refusals: a code as its error tip, a text as a toast.
//
// ChargSecLayer: a small dialog with a WeChat contact id that copies it and
// opens WeChat; the running hall does not open it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "engine/ui/Widget.h"

namespace hall {
class ViewRegistry;
struct AppContext;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::childLayer {

class ChargeLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(ChargeLayer)
  static constexpr std::string_view kModule = "app.hall.charge.ChargeLayer";
  static constexpr std::string_view kLayout = "csb/charge/charge_layer";
  static constexpr std::string_view kTab1Image = "dt/image/jik_chongzhi/jik_czzfbde3.png";
  static constexpr std::string_view kTab2Image = "dt/image/jik_chongzhi/jik_czzfbde1.png";
  static constexpr std::string_view kPlaceholder = "请输入充值金额，最低100元";
  static constexpr std::string_view kNoAmount = "您未选中金额";
  static constexpr std::string_view kBadAmount = "请输入正确的充值金额";
  static constexpr std::string_view kPresetPrefix = "Button_";
  static constexpr float kTabScale = 0.9f;

  struct Services {
    // RechargeController::doRecharge (row, yuan, goods type).
    std::function<bool(std::int64_t payRow, std::uint32_t yuan, int goodsType)> pay;
    // The bus the refusals come on; none: they are not shown.
    MsgEvent* bus = nullptr;
  };

  ChargeLayer(UiFramework& fw, Services services);
  ~ChargeLayer() override;
  // The running client's: the first opening of the run makes the controller.
  static std::shared_ptr<ChargeLayer> create(AppContext& ctx);
  static std::shared_ptr<ChargeLayer> create(UiFramework& fw, Services services);

  // Whole yuan as the pay button accepts them.
  static std::optional<std::uint32_t> parseAmount(std::string_view text);

  void onTouchCallback(engine::Widget& sender);
  // 0 or 1.
  void selectTab(std::size_t index);
  void updateZfbInfo(std::string_view yuan);
  void updateWxInfo(std::string_view yuan);
  void onCleanup() override;

  engine::Node* node(std::string_view name) const;
  std::vector<engine::Node*> tabs() const { return tabs_; }
  const std::string& rmb() const { return m_rmb_; }

 private:
  bool setupViews();
  void createTabs();
  void highlight(std::size_t index);
  void pay();
  void onResult(const MsgArgs& args);

  Services services_;
  std::shared_ptr<engine::Node> root_;
  std::vector<engine::Node*> tabs_;
  std::string m_rmb_ = "0";
  MsgOwner msgOwner_;
};

class ChargSecLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ChargSecLayer)
  static constexpr std::string_view kLayout = "csb/charge/charge_sec_layer";

  // content: the WeChat id; copy and openWx stand for the clipboard and
  // ToolKit::openWX.
  ChargSecLayer(UiFramework& fw, std::string content, std::string title, std::function<bool(std::string_view)> copy,
                std::function<bool()> openWx);
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }

 private:
  void onTouch(engine::Widget& sender);
  std::string content_;
  std::function<bool(std::string_view)> copy_;
  std::function<bool()> openWx_;
  std::shared_ptr<engine::Node> layout_;
};

// The layout at the window's centre, squeezed to a window wider than 16:9.
void placeAtCentre(engine::Node& layout, engine::Size win);

// The recharge window, registered when the hall core loads.
void registerChargeViews(ViewRegistry& registry, AppContext& ctx);
void addChargeLayerGallery(gallery::Registry& r);

}  // namespace hall::childLayer
