#pragma once
// ExchangeRmbRecordLayer ("app.newHall.childLayer.ExchangeRmbRecordLayer"):
// the withdrawal-record dialog on "csb/exchange_rmb/dlg_exchange_rmb_record".
// It asks g_ExchangeRmbController for the records when it is made and lists
// each as a row of five labels: order number, target, money, time, status.
// Rows are kept in a pool (55 built hidden up front, more when a list needs
// them) and placed from the top of a content node in the scroll view.
// Nothing in the hall opens it: the exchange screen's record button has no
// action.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace engine {
class ScrollView;
}

namespace hall {
class ExchangeRmbController;
class ViewRegistry;
struct AppContext;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::childLayer {

class ExchangeRmbRecordLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ExchangeRmbRecordLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.ExchangeRmbRecordLayer";
  static constexpr std::string_view kLayout = "csb/exchange_rmb/dlg_exchange_rmb_record";
  static constexpr std::string_view kRowImage = "csb/exchange_rmb/rank_di_lanse.png";
  static constexpr std::string_view kFont = "ttf/jcy.TTF";
  static constexpr float kRowWidth = 880, kRowHeight = 84, kViewHeight = 420, kInnerWidth = 550;
  static constexpr float kFontSize = 24;
  static constexpr std::size_t kPrebuiltRows = 55;
  static constexpr std::string_view kLabels[] = {"label_order", "label_type", "label_money", "label_time",
                                                  "label_status"};

  ExchangeRmbRecordLayer(UiFramework& fw, MsgEvent& bus, ExchangeRmbController* exchange, engine::Value params);
  ~ExchangeRmbRecordLayer() override;
  static std::shared_ptr<ExchangeRmbRecordLayer> create(UiFramework& fw, MsgEvent& bus,
                                                        ExchangeRmbController* exchange,
                                                        engine::Value params = engine::Value::record());

  // The texts of a record's five labels; an unknown target or status is "".
  static std::vector<std::string> rowTexts(const engine::Value& record);
  // "%Y/%m/%d %H:%M:%S" in local time.
  static std::string timeText(std::int64_t seconds);

  void updateList(const engine::Value& records);
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  engine::ScrollView* scrollView() const;
  engine::Node* content() const { return content_.get(); }
  const std::vector<std::shared_ptr<engine::Node>>& rows() const { return rows_; }
  // Sample data a gallery state's dialog keeps while it lives.
  void keepAlive(std::shared_ptr<void> data) { kept_ = std::move(data); }

 protected:
  void onCleanup() override;

 private:
  void onTouch(engine::Widget& sender);
  std::shared_ptr<engine::Node> makeRow();
  void fillRow(engine::Node& row, const engine::Value& record);

  engine::Value params_;
  MsgEvent& bus_;
  std::shared_ptr<engine::Node> layout_, content_;
  std::vector<std::shared_ptr<engine::Node>> rows_;
  std::shared_ptr<void> kept_;
  MsgOwner busOwner_;
};

void registerExchangeRmbRecordViews(ViewRegistry& registry, AppContext& ctx);
void addExchangeRmbRecordGallery(gallery::Registry& r);

}  // namespace hall::childLayer
