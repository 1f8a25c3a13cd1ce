#pragma once
// The application object. Its first creation loads the hall core: the
// framework settings go to the Director and the broadcast bus counts as
// loaded, so run-time errors are broadcast from then on. It follows the
// engine's background and foreground events while it lives.
#include <memory>

#include "app/assetmgr/AppStarter.h"
#include "engine/event/EventListener.h"

namespace hall {

struct AppContext;

class MyApp {
 public:
  explicit MyApp(AppContext& ctx);
  ~MyApp();
  MyApp(const MyApp&) = delete;
  MyApp& operator=(const MyApp&) = delete;

  // The utility class's init, then the login scene becomes the running
  // scene at once, without transition.
  void run();
  void onEnterBackground();
  void onEnterForeground();

  // Creates the run's one application object and runs it: what the start
  // function does without an update, and the update scene when it is done.
  // A second call (a start path asking twice) is logged and ignored.
  static void enterGame(AppContext& ctx);

 private:
  static void loadModule(AppContext& ctx);

  AppContext& ctx_;
  std::shared_ptr<engine::CustomListener> background_;
  std::shared_ptr<engine::CustomListener> foreground_;
};

// The start-up's default starter: MyApp::enterGame.
class EnterGame final : public AppStarter {
 public:
  explicit EnterGame(AppContext& ctx) : ctx_(ctx) {}
  void start() override { MyApp::enterGame(ctx_); }
  void showUpdateScene() override;

 private:
  AppContext& ctx_;
};

}  // namespace hall
