#pragma once
// The global error handler: where every failed entry from the frame loop
// into program code ends (engine::guarded). It prints the failure between
// two lines of 40 dashes, with a stack trace, and once the hall core is
// loaded (AppContext::busLoaded) broadcasts MSG_RUNTIME_ERROR with
// {title: message, content: trace}, which the hall scene shows and reports.
// A MSG_RUNTIME_ERROR listener that fails itself is printed, not broadcast
// again. The failed call is abandoned and the loop goes on.
//
// Installed for the life of the object; the default handler returns after.
#include <string_view>

namespace hall {

struct AppContext;

class GlobalErrorHandler {
 public:
  explicit GlobalErrorHandler(AppContext& ctx);
  ~GlobalErrorHandler();
  GlobalErrorHandler(const GlobalErrorHandler&) = delete;
  GlobalErrorHandler& operator=(const GlobalErrorHandler&) = delete;

  void handle(std::string_view label, std::string_view message);

 private:
  AppContext& ctx_;
  bool broadcasting_ = false;
};

}  // namespace hall
