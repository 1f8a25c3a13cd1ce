/*
 * Keeps one process-wide callback in the engine that sends every reported failure to the log and,
 * when the context allows, on to the message bus. The callback holds `this`, so the destructor
 * replaces it with an empty one.
 */
#include "app/GlobalErrorHandler.h"

#include <string>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {

GlobalErrorHandler::GlobalErrorHandler(AppContext& ctx) : ctx_(ctx) {
  engine::setErrorHandler([this](std::string_view label, std::string_view message) { handle(label, message); });
}

GlobalErrorHandler::~GlobalErrorHandler() { engine::setErrorHandler({}); }

void GlobalErrorHandler::handle(std::string_view label, std::string_view message) {
  const std::string dashes(40, '-');
  const std::string trace = engine::backtraceText();
  engine::log::error(dashes);
  engine::log::error(engine::formatErrorLine(label, message));
  engine::log::error(trace);
  engine::log::error(dashes);
  if (!ctx_.busLoaded || broadcasting_) return;
  broadcasting_ = true;
  // Clears the flag on every way out, even if sendMsg throws; left set, it would suppress all
  // later broadcasts.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{broadcasting_};
  ctx_.bus.sendMsg(MSG_RUNTIME_ERROR,
                   engine::Value::record({{"title", std::string(message)}, {"content", trace}}));
}

}  // namespace hall
