#include "app/hall/base/network/GameControllerSlot.h"

#include "app/hall/base/network/GameController.h"

namespace hall {

void GameControllerSlot::replace(GameController* next) {
  if (next == held_) return;
  // Emptied before the calls: a controller that enters another game from
  // its own release finds the slot free, not itself.
  GameController* old = held_;
  held_ = nullptr;
  if (old) {
    old->atuoClearGameNetData();
    old->releaseInstance();
  }
  held_ = next;
}

}  // namespace hall
