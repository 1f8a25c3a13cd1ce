#pragma once
// Starts the application (the login scene replaces the update scene). An
// update run calls it at most once; the default one is MyApp::enterGame.
namespace hall {

struct AppContext;

class AppStarter {
 public:
  virtual ~AppStarter() = default;
  virtual void start() = 0;
};

class EnterGame final : public AppStarter {
 public:
  explicit EnterGame(AppContext& ctx) : ctx_(ctx) {}
  void start() override;

 private:
  AppContext& ctx_;
};

// Ends the application: through the dispatcher once the hall core is up,
// else the frame loop ends.
void exitApplication(AppContext& ctx);

}  // namespace hall
