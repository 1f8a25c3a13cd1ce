#pragma once
// What the hall asks of a sub-game's game controller. A game module gives
// its single instance through the loader it registers in
// GameControllerRegistry (its getInstance); the hall holds the controller of
// the game being entered or played in AppContext::gameController.
namespace hall {

class GameController {
 public:
  virtual ~GameController() = default;
  // Drops the controller's game-server registrations (the ones it tied to
  // its scene; a controller that keeps them says so by doing nothing).
  virtual void atuoClearGameNetData() = 0;
  // Ends the instance: the pointer the loader gave is not used again, and
  // the next load makes a fresh one.
  virtual void releaseInstance() = 0;
};

}  // namespace hall
