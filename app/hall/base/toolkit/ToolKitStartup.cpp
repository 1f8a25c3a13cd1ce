/*
 * Answers toolkit calls from what the AppContext holds: its files, view registry, network core and
 * log writer. The methods keep no state of their own. Paths given to addSearchPath decide which
 * files isScriptExist and doFile find later, so they belong before those lookups. logUtilOf stores
 * the writer it makes in the context for later calls.
 */
#include "app/hall/base/toolkit/ToolKitStartup.h"

#include <cmath>

#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "engine/base/Clock.h"
#include "engine/platform/DataFile.h"
#include "engine/scene/Node.h"

namespace hall {

namespace {
// Where the hot update keeps its copies, under the writable path.
constexpr std::string_view kUpdateDirName = "upd/";
}  // namespace

void ToolKitStartup::addSearchPath(AppContext& ctx, std::string_view path) {
  // Joined without a separator, so the writable path must end in a slash. This entry goes in first
  // because the order of the search paths decides which copy wins.
  ctx.files.addSearchPath(ctx.files.writablePath() + std::string(kUpdateDirName) + std::string(path));
  ctx.files.addSearchPath(std::string(path));
}

void ToolKitStartup::registDistructor(engine::Node& node, std::function<void()> handler) {
  // An empty function is dropped here, since calling it at clean-up would throw.
  if (handler) node.addDestructor(std::move(handler));
}

bool ToolKitStartup::isScriptExist(const AppContext& ctx, std::string_view dottedPath) {
  std::string module = ViewRegistry::normalise(dottedPath);
  if (module.empty()) return false;
  if (ctx.uiFramework && ctx.uiFramework->registry().contains(module)) return true;
  return ctx.files.exists(engine::dataFilePath(module));
}

engine::Value ToolKitStartup::doFile(const AppContext& ctx, std::string_view path) {
  std::string file = engine::dataFilePath(path);
  // Checked before loading so that a missing file and a malformed one give different messages.
  if (!ctx.files.exists(file)) return engine::Value("cannot open " + file);
  auto value = engine::loadDataFile(ctx.files, path);
  if (!value) return engine::Value(file + ": not a valid data file");
  return *value;
}

double ToolKitStartup::getTimeMs(const engine::Clock& clock) { return clock.unixTime(); }

std::int64_t ToolKitStartup::getServerTimeStamp(const AppContext& ctx, const engine::Clock& clock) {
  std::int64_t diff = ctx.network ? ctx.network->dispatcher().serverTimestampDiff() : 0;
  // The fraction is dropped before the difference is added: 1700000000.25 with a difference of 5
  // gives 1700000005.
  return static_cast<std::int64_t>(std::floor(clock.unixTime())) + diff;
}

LogUtil& logUtilOf(AppContext& ctx) {
  // Uploads go to the cloud store once it exists (it also hands itself over
  // to a writer made before it).
  if (!ctx.logUtil)
    ctx.logUtil = std::make_unique<LogUtil>(
        LogUtil::Options{.writablePath = ctx.files.writablePath(), .uploader = ctx.aliYun.get(), .bridge = ctx.bridge.get()});
  return *ctx.logUtil;
}

}  // namespace hall
