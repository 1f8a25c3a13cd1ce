#pragma once
// Starts the application (the login scene replaces the update scene). An
// update run calls it at most once; the default one, EnterGame (app/MyApp.h),
// is MyApp::enterGame: the update knows the application only by this.
namespace hall {

struct AppContext;

class AppStarter {
 public:
  virtual ~AppStarter() = default;
  virtual void start() = 0;
};

// Ends the application: through the dispatcher once the hall core is up,
// else the frame loop ends.
void exitApplication(AppContext& ctx);

}  // namespace hall
