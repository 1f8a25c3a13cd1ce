#pragma once
// The slot of the sub-game controller being entered or played
// (g_GameController). It changes only through replace(), which first
// clears and releases the controller it held, so an old game never keeps
// its game-server registrations or its instance behind a new one.
namespace hall {

class GameController;

class GameControllerSlot {
 public:
  GameControllerSlot() = default;
  GameControllerSlot(const GameControllerSlot&) = delete;
  GameControllerSlot& operator=(const GameControllerSlot&) = delete;

  GameController* get() const { return held_; }
  explicit operator bool() const { return held_ != nullptr; }

  // Clears (atuoClearGameNetData) and releases (releaseInstance) the held
  // controller, then holds next (null empties the slot). Giving the one it
  // holds changes nothing: releasing it would leave the slot dangling. To
  // take a fresh instance of the same game, replace with null first, then
  // load.
  void replace(GameController* next);

 private:
  GameController* held_ = nullptr;
};

}  // namespace hall
