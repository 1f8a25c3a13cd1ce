/*
 * Builds the whole page in the constructor: it looks up each listed entry in the node table, sorts
 * the copies, creates the layout and fills the slots with tiles from the caller's factory. Later a
 * tap on the background becomes a "back" message on the bus, which leaves closing the page to the
 * receiver. A null table, bus, layout or factory leaves that part out.
 */
#include "app/hall/main/view/HomeTwoLayer.h"

#include <algorithm>
#include <string>

#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/UiContext.h"
#include "engine/ui/Widget.h"

namespace hall {

using engine::Value;

HomeTwoLayer::HomeTwoLayer(UiFramework& fw, MsgEvent* bus, ConfigUtil* design, Value params, const SubTile& subTile)
    : StackLayer(fw, std::move(params)), bus_(bus) {
  // The portal id and the games are read before the layout, so they are available even when the
  // layout cannot be created.
  const Value& info = getParams()["_info"];
  portalId_ = info.getInt("m_portalId");
  const Value& list = info["m_portalList"];
  if (list.isList()) {
    for (const Value& entry : list.asList()) {
      const std::int64_t id = entry.getInt("m_portalId");
      const Value* row = design ? design->fromFunction(id) : nullptr;
      if (!row) {
        // An entry the table does not know has nothing to show.
        engine::log::warn("HomeTwoLayer: no node for portal", id);
        continue;
      }
      Value game = *row;
      game.asRecord().set("setSort", entry["m_sort"]);
      games_.push_back(std::move(game));
    }
  }
  // Stable, so entries with equal keys keep the order of the entry's list.
  std::stable_sort(games_.begin(), games_.end(),
                   [](const Value& a, const Value& b) { return a.getDouble("setSort") < b.getDouble("setSort"); });

  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return;
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& sender) { onTouchCallback(sender); });
  if (engine::Node* menu = node("layout_menu")) menu->setVisible(false);
  if (engine::Node* holder = node("layout_5"))
    if (engine::UiContext* ui = fw_.ui())
      if (auto grid = engine::loadLayout(*ui, kGridLayout)) holder->addChild(grid);
  // Wider than 16:9, the page is squeezed to the window's height, as the
  // hall screen is.
  const engine::Size win = fw_.winSize();
  // At 1440 by 720 the ratio is 2.0, so the page is scaled by 1.125 and 1 from its lower left
  // corner. Exactly 16:9 is about 1.777 and stays below the limit.
  if (win.height > 0 && win.width / win.height > kWideAspect) {
    root_->setAnchorPoint({0, 0});
    root_->setScale(win.width / 1280, win.height / 720);
  }
  for (int n = 1; n <= kSlots; ++n) {
    engine::Node* place = slot(n);
    if (!place) continue;
    // Slot n takes game n - 1. With three games, slots 4 to 9 are hidden; with twelve, the last
    // three stay in games_ without a tile.
    const bool used = static_cast<int>(games_.size()) >= n;
    place->setVisible(used);
    if (!used || !subTile) continue;
    if (auto tile = subTile(games_[static_cast<std::size_t>(n - 1)].getInt("id"))) place->addChild(tile);
  }
}

engine::Node* HomeTwoLayer::slot(int n) const {
  return root_ ? root_->getChildByName("item_" + std::to_string(n)) : nullptr;
}

void HomeTwoLayer::onTouchCallback(engine::Widget& sender) {
  if (sender.getName() == "layout_bg" && bus_) bus_->sendMsg(MSG_ENTER_SOME_LAYER, Value::record({{"name", "back"}}));
  // "btn_gold" and the rest: nothing.
}

void HomeTwoLayer::adapter() {
  if (root_) fw_.adapter().adapter(root_.get(), {});
}

}  // namespace hall
