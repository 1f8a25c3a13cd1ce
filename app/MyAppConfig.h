#pragma once
// The build configuration, the data file app/MyAppConfig: a record of
//   CurServerType      1 internal test, 2 external test, 3 production (3)
//   TOTAL_UPDATE       master switch of the hot update (true)
//   SHOW_DEBUG_SERVER  offer the debug login-server picker (false)
//   DEBUG_MODE         local debug mode (absent)
// Absent fields keep the value in brackets. Loading it makes a new
// GlobalConf and then runs the hall configuration.
#include <string_view>

#include "app/GlobalConf.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class MyAppConfig {
 public:
  static constexpr std::string_view kModule = "app/MyAppConfig";

  // False, with the reason logged, when this module or the channel id module
  // cannot be read; start-up then ends.
  static bool load(AppContext& ctx);
  // A new configuration from the module's record; nothing for another value.
  static std::optional<GlobalConf> fromModule(const engine::Value& module);
};

}  // namespace hall
