#pragma once
// Starts the application (the login scene replaces the update scene). An
// update run calls it at most once; the default one, EnterGame (app/MyApp.h),
// is MyApp::enterGame: the update knows the application only by this. The
// start function knows the update scene only by it too, so the hall
// configuration stays below the update screens.
namespace hall {

struct AppContext;

class AppStarter {
 public:
  virtual ~AppStarter() = default;
  virtual void start() = 0;
  // Replaces the running scene with a new update scene, which calls start
  // once the update is done.
  virtual void showUpdateScene() = 0;
};

// Ends the application: through the dispatcher once the hall core is up,
// else the frame loop ends.
void exitApplication(AppContext& ctx);

}  // namespace hall
