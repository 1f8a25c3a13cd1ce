/*
 * Builds the whole dialog in its constructor: it takes the list out of the given value, counts the
 * rows, puts a scroll view into the panel if they do not fit, and then places one cell per entry.
 * Nothing is refreshed later, so new goods need a new dialog. The registry entry at the end
 * creates it by module path.
 */
#include "app/hall/bag/view/GetGoodsLayer.h"

#include <algorithm>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/ToolKitText.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::bag {

GetGoodsLayer::GetGoodsLayer(UiFramework& fw, const GoodsData* goods, const engine::Value& entries) : ZxrDialog(fw) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) {
    if (sender.getName() == "btn_ok") closeDialog();
  });
  // Without a layout the dialog stays empty: node() then gives null and cells() has no entries.
  if (!layout_) return;
  addChild(layout_);
  engine::Node* panel = node("goods_panel");
  engine::UiContext* ui = fw_.ui();
  const engine::Value::List none;
  // The share rewards come as {"list": [...]}.
  const engine::Value& given = entries.isRecord() ? entries["list"] : entries;
  const engine::Value::List& list = given.isList() ? given.asList() : none;
  // Set before the panel and UI check, so the notice is right even when no cells can be built.
  if (auto* empty = node("text_none")) empty->setVisible(list.empty());
  if (!panel || !ui) return;
  engine::Size area = panel->getContentSize();
  const int rows = static_cast<int>((list.size() + kPerRow - 1) / kPerRow);
  // Rows past those the panel holds (a claim-all of many mails) scroll
  // inside it instead of running off the dialog.
  const int fit = std::max(1, static_cast<int>(area.height / kRowStep));
  // Cells go into the panel itself, or into the scroll view's inner container once there are too
  // many rows.
  engine::Node* parent = panel;
  if (rows > fit) {
    auto scroll = engine::ScrollView::create(*ui);
    scroll->setName("goods_list");
    scroll->setDirection(engine::ScrollDirection::Vertical);
    scroll->setContentSize(area);
    // From here area is the size of the scrolled content, which the placing below uses. With 15
    // goods and room for two rows, three rows are needed and the height grows by 104.
    area.height += static_cast<float>(rows - fit) * kRowStep;
    scroll->setInnerContainerSize(area);
    panel->addChild(scroll);
    list_ = scroll.get();
    parent = scroll->getInnerContainer();
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int row = static_cast<int>(i) / kPerRow, col = static_cast<int>(i) % kPerRow;
    // The last row may be short: of nine goods, row 1 holds two, placed 47 left and right of the
    // middle.
    const int inRow = std::min<int>(kPerRow, static_cast<int>(list.size()) - row * kPerRow);
    auto cell = std::make_shared<engine::Node>();
    cell->setName("goods_" + std::to_string(i + 1));
    // Each row centred; rows from the top of the panel.
    const float x = area.width / 2 + (static_cast<float>(col) - (inRow - 1) / 2.0f) * kCellStep;
    const float y = area.height / 2 + ((rows - 1) / 2.0f - static_cast<float>(row)) * kRowStep + 10;
    cell->setPosition(x, y);
    const std::int64_t id = list[i].getInt("m_itemId");
    // Without a table each id counts as unknown. The generic picture is for unknown ids only; a
    // known good whose icon cannot be made shows just its count.
    auto info = goods ? goods->getItemInfoByID(id) : std::nullopt;
    // Goods newer than our table still get a picture beside their count.
    if (auto icon = info ? info->getItemIconSprite(ui) : engine::Sprite::create(*ui, kUnknownIcon)) {
      icon->setName("icon");
      const engine::Size s = icon->getContentSize();
      // Shrinks the longer side to 76 and never enlarges: a 152 by 76 picture is scaled by 0.5, a
      // 40 by 40 one stays as it is.
      if (s.width > 0) icon->setScale(std::min(1.0f, 76 / std::max(s.width, s.height)));
      cell->addChild(icon);
    }
    auto count = engine::Text::create(*ui, ToolKitText::shorterNumber(static_cast<double>(list[i].getInt("m_count"))),
                                      "ttf/jcy.TTF", 22);
    count->setName("count");
    count->setTextColor({90, 52, 24});
    count->setPosition(0, -50);
    cell->addChild(count);
    parent->addChild(cell);
    cells_.push_back(cell.get());
  }
}

void registerBagViews(ViewRegistry& registry, AppContext& ctx) {
  // The context's members are read when a view is created, not here, so registration does not need
  // the goods table to exist yet. The context must outlive the registry's use of this function.
  AppContext* c = &ctx;
  registry.registerView(GetGoodsLayer::kModule, [c](const engine::Value& params) {
    return std::make_shared<GetGoodsLayer>(*c->uiFramework, c->itemInfo.get(), params);
  });
}

}  // namespace hall::bag
