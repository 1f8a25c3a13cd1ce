#pragma once
// The build configuration, the data file app/MyAppConfig: a record of
//   CurServerType      1 internal test, 2 external test, 3 production (3)
//   TOTAL_UPDATE       master switch of the hot update (true)
//   SHOW_DEBUG_SERVER  offer the debug login-server picker (false)
//   DEBUG_MODE         local debug mode (absent)
//   JSON_MAX_DEPTH     nesting limit of every JSON text read (512, 16..2048)
//   LOG_LEVEL          lowest level logged: "debug", "info", "warning" or
//                      "error" ("info": what an operator reads, without a
//                      line per message decoded)
//   fixedUpdateInfoUrl address of the update description (absent: the check's)
//   updateServerMain   main address server of the description's address (absent)
//   updateServer       its backup (absent)
//   apkPath            where an Android build keeps a new installer
//                      ("/sdcard/PalvoGame.apk")
// Absent fields keep the value in brackets. Loading it makes a new
// GlobalConf and then runs the hall configuration.
#include <string_view>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/ConfigModule.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class MyAppConfig {
 public:
  static constexpr std::string_view kModule = ConfigModule::kBuildConfiguration;

  // False, with the reason logged, when this module or the channel id module
  // cannot be read; start-up then ends.
  static bool load(AppContext& ctx);
  // A new configuration from the module's record; nothing for another value.
  static std::optional<GlobalConf> fromModule(const engine::Value& module);
  // Sets the process-wide JSON nesting limit from the module, if it names one.
  static void applyJsonDepth(const engine::Value& module);
  // Sets the process-wide log level from the module; absent, the shipped one.
  static void applyLogLevel(const engine::Value& module);
  static constexpr engine::log::Level kShippedLogLevel = engine::log::Level::Info;
  static constexpr int kMinJsonDepth = 16;
  static constexpr int kMaxJsonDepth = 2048;
};

}  // namespace hall
