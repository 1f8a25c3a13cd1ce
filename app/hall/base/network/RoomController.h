#pragma once
// What the scene-entry service asks of a sub-game's room controller. A game
// module gives its single instance through the loader it registers in
// RoomControllerRegistry (its getInstance); the service ends it with
// onDestory when another game is entered.
namespace hall {

class RoomController {
 public:
  virtual ~RoomController() = default;
  // Ends the instance: the pointer the loader gave is not used again.
  virtual void onDestory() = 0;
};

}  // namespace hall
