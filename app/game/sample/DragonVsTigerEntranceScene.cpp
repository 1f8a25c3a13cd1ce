#include "app/game/sample/DragonVsTigerEntranceScene.h"

namespace hall {

DragonVsTigerEntranceScene::DragonVsTigerEntranceScene(UiFramework& fw, std::function<void()> onLeave,
                                                       std::function<void()> enterRoom)
    : DragonVsTigerScene(fw, std::move(onLeave)), enterRoom_(std::move(enterRoom)) {}

void DragonVsTigerEntranceScene::onEnter() {
  DragonVsTigerScene::onEnter();
  // Once: coming back on top of the stack is no new request.
  if (!asked_ && enterRoom_) {
    asked_ = true;
    enterRoom_();
  }
}

}  // namespace hall
