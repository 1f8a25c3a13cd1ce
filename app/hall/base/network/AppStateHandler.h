#pragma once
// Where the application object forwards the change to background and
// foreground: the network dispatcher, which tells the rest of the program
// by broadcast. It registers itself in AppContext::appState when created.
namespace hall {

class AppStateHandler {
 public:
  virtual ~AppStateHandler() = default;
  virtual void onEnterBackground() = 0;
  virtual void onEnterForeground() = 0;
};

}  // namespace hall
