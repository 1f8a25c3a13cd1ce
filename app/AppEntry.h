#pragma once
// The start-up sequence, run once on the main thread:
//   1. the global error handler (for the life of this object);
//   2-3. the search paths "res/" then "src/";
//   4. the build configuration, which runs the hall configuration;
//   5. (no file-error dialogs exist here);
//   6. the public-IP lookup;
//   7. the start-up library, which appends the writable path;
//   8. the start function: the update scene or the application;
//   9. the crash reporter with its id and the channel.
// A failed step ends start-up there: the later steps, the crash reporter
// included, do not run. The sequence may run again (AppContext::startAgain);
// what it reads that outlives one run (the preferences, the application
// starter) the constructor makes once (StartupServices::beforeStart).
#include <memory>

#include "app/GlobalErrorHandler.h"
#include "engine/base/Scheduler.h"

namespace hall {

struct AppContext;

class AppEntry {
 public:
  // ctx.director must be set.
  explicit AppEntry(AppContext& ctx);
  ~AppEntry();
  AppEntry(const AppEntry&) = delete;
  AppEntry& operator=(const AppEntry&) = delete;

  // False when a step failed; the reason is on the console.
  [[nodiscard]] bool start();

 private:
  AppContext& ctx_;
  GlobalErrorHandler errorHandler_;
  // Collects ended browser starts now and then.
  engine::TimerHandle urlOpenerPoll_;
  // Moves the HTTP client's transfers on every frame.
  engine::TimerHandle httpPoll_;
  engine::Scheduler* pollScheduler_ = nullptr;
  // What the context's startAgain hook reaches while the entry lives.
  std::shared_ptr<AppEntry*> self_ = std::make_shared<AppEntry*>(this);
};

}  // namespace hall
