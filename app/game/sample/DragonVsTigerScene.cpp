/*
 * Builds the table from its layout and writes the seat into its labels. Seat and table may come in
 * either order: setSeat stores the seat and draws it only if the table exists, and onEnter draws
 * the stored seat once the table is built.
 */
#include "app/game/sample/DragonVsTigerScene.h"

#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Log.h"
#include "engine/ui/Text.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"

namespace hall {
namespace {

// A label that is missing or is no Text is skipped without a message.
void setText(engine::Node& root, std::string_view name, std::string_view text) {
  if (auto* t = dynamic_cast<engine::Text*>(root.findDescendant(name))) t->setString(std::string(text));
}

}  // namespace

DragonVsTigerScene::DragonVsTigerScene(UiFramework& fw, std::function<void()> onLeave)
    : SceneBase(fw), onLeave_(std::move(onLeave)) {
  setIsGameScene(true);
  // The back key leaves the table the way the button does.
  registBackClickHandler([this] {
    if (onLeave_) onLeave_();
  });
}

void DragonVsTigerScene::onEnter() {
  SceneBase::onEnter();
  // onEnter runs again when the scene returns to the top; the table is built and added only once.
  if (table_) return;
  table_ = buildTable(fw_, [this] {
    if (onLeave_) onLeave_();
  });
  // Without a layout the scene stays up empty, and the back key still leaves.
  if (!table_) return;
  showSeat(*table_, seat_);
  addChild(table_);
}

std::shared_ptr<engine::Node> DragonVsTigerScene::buildTable(UiFramework& fw, std::function<void()> onLeave) {
  auto root = fw.adapter().createNode(kLayout);
  if (!root) {
    engine::log::error("DragonVsTigerScene: no table layout", kLayout, "(package 900000 not installed?)");
    return nullptr;
  }
  fw.adapter().adapter(root.get(), [onLeave = std::move(onLeave)](engine::Widget& sender) {
    // The handler is given to the adapter for the whole tree, so the sender's name picks out the
    // leave button. An empty onLeave is allowed.
    if (sender.getName() == "btn_leave" && onLeave) onLeave();
  });
  return root;
}

void DragonVsTigerScene::showSeat(engine::Node& table, const std::optional<DragonVsTigerSeat>& seat) {
  // The name sits on the gold line's row while it waits alone on the plate.
  if (engine::Node* name = table.findDescendant("label_name")) name->setPosition(122, seat ? 76 : 58);
  if (!seat) {
    setText(table, "label_name", kWaiting);
    setText(table, "label_gold", "");
    setText(table, "label_chair", "");
    return;
  }
  setText(table, "label_name", seat->nickName);
  setText(table, "label_gold", "金币 " + goldText(seat->goldHundredths));
  setText(table, "label_chair", std::to_string(seat->chairId) + "号座");
}

void DragonVsTigerScene::setSeat(std::optional<DragonVsTigerSeat> seat) {
  seat_ = std::move(seat);
  if (table_) showSeat(*table_, seat_);
}

}  // namespace hall
