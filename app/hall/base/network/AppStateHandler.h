#pragma once
// Where the application object forwards the change to background and
// foreground: the network dispatcher, which tells the rest of the program
// by broadcast. The application object puts the dispatcher into
// AppContext::appState when the hall core loads.
namespace hall {

class AppStateHandler {
 public:
  virtual ~AppStateHandler() = default;
  virtual void onEnterBackground() = 0;
  virtual void onEnterForeground() = 0;
};

}  // namespace hall
