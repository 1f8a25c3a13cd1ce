/*
 * Shows the table with an "entering" text and fires the room request the first time the scene is
 * entered.
 */
#include "app/game/sample/DragonVsTigerEntranceScene.h"

#include "engine/scene/Node.h"
#include "engine/ui/Text.h"

namespace hall {

DragonVsTigerEntranceScene::DragonVsTigerEntranceScene(UiFramework& fw, std::function<void()> onLeave,
                                                       std::function<void()> enterRoom)
    : DragonVsTigerScene(fw, std::move(onLeave)), enterRoom_(std::move(enterRoom)) {}

void DragonVsTigerEntranceScene::showEntering(engine::Node& table) {
  // This must run first: it writes the waiting text into the same label that is then overwritten.
  showSeat(table, std::nullopt);
  if (auto* name = dynamic_cast<engine::Text*>(table.findDescendant("label_name"))) name->setString(std::string(kEntering));
}

void DragonVsTigerEntranceScene::onEnter() {
  DragonVsTigerScene::onEnter();
  if (table()) showEntering(*table());
  // Once: coming back on top of the stack is no new request.
  if (!asked_ && enterRoom_) {
    // Set before the call, so even a nested onEnter cannot send a second request.
    asked_ = true;
    enterRoom_();
  }
}

}  // namespace hall
