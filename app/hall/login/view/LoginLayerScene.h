#pragma once
// The one seam between the login scene and what it shows: both login
// layers and the debug server picker read the scene through it. The object
// is the scene base itself (the loading dialog goes on it).
namespace hall {

class LoginController;

class LoginLayerScene {
 public:
  virtual ~LoginLayerScene() = default;
  // May be null.
  virtual LoginController* logonController() const = 0;
  // The scene's preload has finished; a login tap before that waits.
  virtual bool isLoadResCompleted() const = 0;
};

}  // namespace hall
