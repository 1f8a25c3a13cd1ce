#pragma once
// ToolKit's start-up family (its init is toolKitInit, ToolKitInit.h): the
// search paths for updated files, the clean-up hook of nodes, module checks, data files and
// the clocks. The screen operations of the family that keep state (the
// blocker, the loading-dialog slot, delayed calls, the running scene and
// its page stack, the frame rate) live on UiFramework.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/log/LogUtil.h"
#include "engine/base/Value.h"

namespace engine {
class Clock;
class Node;
}  // namespace engine

namespace hall {

class ToolKitStartup {
 public:
  // The search path toolKitInit adds for updated hall settings.
  static constexpr std::string_view kConfigCodePath = "src/app/hall/config/code";

  // Appends "<writable>upd/<path>" and then "<path>" to the search paths,
  // so an updated file wins over the packaged one.
  static void addSearchPath(AppContext& ctx, std::string_view path);
  // Runs handler once when the node leaves for good (cleanup) or is
  // destroyed.
  static void registDistructor(engine::Node& node, std::function<void()> handler);
  // Whether a module of that dotted path exists: a registered view or scene,
  // or a data file under the search paths. Runs of "."
  // count as one.
  [[nodiscard]] static bool isScriptExist(const AppContext& ctx, std::string_view dottedPath);
  // The data file's value; its error message as a string when it is
  // missing or malformed. Data only: nothing is run.
  [[nodiscard]] static engine::Value doFile(const AppContext& ctx, std::string_view path);
  // Wall-clock seconds since the epoch, with the fraction.
  static double getTimeMs(const engine::Clock& clock);
  // Local whole seconds plus the server's difference (0 before the first
  // heartbeat answer, or without the hall core).
  static std::int64_t getServerTimeStamp(const AppContext& ctx, const engine::Clock& clock);
};

// The run's local log writer, made on first use on every platform (the
// console mirror, TLOG or a log-upload command, whichever comes first).
LogUtil& logUtilOf(AppContext& ctx);

// One line of the local log on every platform, whatever the local-log
// setting.
template <typename... Items>
void TLOG(AppContext& ctx, const Items&... items) {
  logUtilOf(ctx).writeLog(items...);
}

}  // namespace hall
