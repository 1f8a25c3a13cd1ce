/*
 * Passes a labelled error to the handler in one process-wide slot, or to a default that logs it
 * with a stack trace.
 */
#include "engine/base/ErrorGuard.h"

#include <execinfo.h>

#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {
namespace {
ErrorHandler& handler() {
  // Built on first use, so a static initialiser elsewhere can already install a handler.
  static ErrorHandler h;
  return h;
}

void defaultHandler(std::string_view label, std::string_view message) {
  const std::string dashes(40, '-');
  log::error(dashes);
  log::error(formatErrorLine(label, message));
  log::error(backtraceText());
  log::error(dashes);
}
}  // namespace

std::string formatErrorLine(std::string_view label, std::string_view message) {
  return std::string("ERROR: [").append(label).append("] ").append(message).append("\n");
}

void setErrorHandler(ErrorHandler h) { handler() = std::move(h); }

void reportError(std::string_view label, std::string_view message) {
  // A throwing handler must not take the loop down with it.
  try {
    if (handler())
      handler()(label, message);
    else
      defaultHandler(label, message);
  } catch (...) {
    defaultHandler(label, message);
  }
}

std::string backtraceText() {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  char** names = ::backtrace_symbols(frames, n);
  std::string out;
  // Frame 0 is this function itself, so it is left out; if the symbol lookup returns null, the
  // text stays empty.
  for (int i = 1; names && i < n; ++i) {
    out += names[i];
    out += '\n';
  }
  // One free is enough: backtrace_symbols puts the array and its strings in a single block.
  std::free(names);
  return out;
}

}  // namespace engine
