#pragma once
// The hall configuration: derives GlobalConf's channel keys from the
// channel id module app/MyAppID, installs the console mirror, sets the
// start function and chooses the endpoints from the endpoint settings
// (res/app/config/endpoints.json, described in res/app/config/README.md).
// The login scene runs it again each time it is created, which undoes the
// debug server picker's changes.
//
// Channel id: 10 digits, product (3) + channel (4, "0001" official) +
// version of the channel build (3).
#include <optional>
#include <string_view>

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class HallConfig {
 public:
  static constexpr std::string_view kChannelModule = "app/MyAppID";
  static constexpr std::string_view kEndpointSettings = "app/config/endpoints.json";
  static constexpr std::string_view kOfficialChannel = "0001";
  static constexpr std::string_view kPointUpdatePath = "/api/ConfigManage/Find";

  // False, with the reason logged, when the channel id module cannot be read
  // or holds no channel id.
  static bool run(AppContext& ctx);

  // The channel keys from the module's value: a record {channel, loginType,
  // sdkType} or the channel id alone.
  static bool applyChannelModule(GlobalConf& conf, const engine::Value& module);

  // Group A: products 102, 247, 249; group B: 103, 248.
  enum class Group { A, B };
  static std::optional<Group> productGroup(std::optional<int> productId);
  // The six endpoint fields for the product group and the server type
  // (absent for server type 2 and other products).
  static void chooseEndpoints(GlobalConf& conf, const engine::Value& settings, int targetPlatform);

  // False when the package holds no build configuration, else TOTAL_UPDATE.
  static bool isNeedUpdate(const AppContext& ctx);
  // The start function: the update scene when an update is wanted, else the
  // application at once.
  static void initFunction(AppContext& ctx);
};

}  // namespace hall
