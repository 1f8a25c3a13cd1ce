#pragma once
// GetGoodsLayer ("app.hall.bag.view.GetGoodsLayer", layout
// "csb/bag/get_goods_layer"): the goods just received, one cell each (icon
// and count) in rows of seven, from a list of {m_itemId, m_count} (or a
// record holding it as "list", as the share rewards give it); goods
// the table does not know show a generic gift. Rows past those the panel
// holds scroll in a list ("goods_list") inside it. "btn_ok" closes it.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/Value.h"

namespace engine {
class ScrollView;
}

namespace hall {
struct AppContext;
class ViewRegistry;
}  // namespace hall

namespace hall::bag {

class GoodsData;

class GetGoodsLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(GetGoodsLayer)
  static constexpr std::string_view kModule = "app.hall.bag.view.GetGoodsLayer";
  static constexpr std::string_view kLayout = "csb/bag/get_goods_layer";
  static constexpr int kPerRow = 7;
  static constexpr float kCellStep = 94, kRowStep = 104;
  static constexpr std::string_view kUnknownIcon = "app/hall/bag/icons/gift.png";

  GetGoodsLayer(UiFramework& fw, const GoodsData* goods, const engine::Value& entries);
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  const std::vector<engine::Node*>& cells() const { return cells_; }
  // The scrolling list of the cells; null while they fit the panel.
  engine::ScrollView* list() const { return list_; }

 private:
  std::shared_ptr<engine::Node> layout_;
  std::vector<engine::Node*> cells_;
  engine::ScrollView* list_ = nullptr;
};

// The bag folder's views.
void registerBagViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall::bag
