#pragma once
// Every entry from the frame loop into program code (scheduler callbacks,
// input, socket data, HTTP completions, bus deliveries) goes through
// guarded(): an exception is reported to the installed handler and the
// abandoned call is dropped, so the loop goes on.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// label: where the call entered (e.g. "schedule", "touch"); message: what().
using ErrorHandler = std::function<void(std::string_view label, std::string_view message)>;

// Replaces the handler; an empty one restores the default, which logs
// the label and message between lines of 40 dashes with a backtrace.
void setErrorHandler(ErrorHandler handler);
void reportError(std::string_view label, std::string_view message);
// "ERROR: [label] message" and a line break: the handler's second line.
std::string formatErrorLine(std::string_view label, std::string_view message);
// The current call stack as text, one frame a line (glibc backtrace).
std::string backtraceText();

template <typename F>
bool guarded(std::string_view label, F&& fn) {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (const std::exception& e) {
    reportError(label, e.what());
  } catch (...) {
    reportError(label, "unknown exception");
  }
  return false;
}

}  // namespace engine
