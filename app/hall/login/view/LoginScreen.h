#pragma once
// What the login scene asks of the screen it shows at z-order 100 and of
// the debug server picker. The scene reaches them only through this, so its
// tests can watch the calls without the screen's layouts and dialogs.
#include <functional>
#include <memory>
#include <string_view>

namespace engine {
class Node;
}

namespace hall {

class LoginScene;

class LoginScreen {
 public:
  virtual ~LoginScreen() = default;
  // The node the scene adds; never null.
  virtual std::shared_ptr<engine::Node> node() = 0;
  virtual void showPakcageInfo(bool show) = 0;
  virtual void setMsgListener() = 0;
  virtual void setBottomVisible(bool visible) = 0;
  virtual void setProgressLayoutVisible(bool visible) = 0;
  virtual void showProgress(std::string_view percent) = 0;
  virtual void showBigTipsStr(std::string_view text) = 0;
  virtual void showLoginWayView() = 0;
  virtual void setWxLoginBtn() = 0;
};

struct LoginScreens {
  std::function<std::shared_ptr<LoginScreen>(LoginScene&)> screen;
  std::function<void(LoginScene&)> openServerPicker;
};

// The screens of this build: defined beside the login screen
// (app/newHall/rootLayer), which reads the scene through LoginLayerScene, so
// the scene needs only this declaration.
LoginScreens builtInLoginScreens();

}  // namespace hall
