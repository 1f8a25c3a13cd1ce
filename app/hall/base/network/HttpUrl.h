#pragma once
// HttpUrl: the web endpoints of the operator's servers for this build's
// product and server type. Each address is a base address of the
// deployment settings (scheme, host, port; https included) followed by the
// endpoint's fixed path. Only two product groups have endpoints, each with
// an internal-test and a production set; any other product, and the
// external-test server type, get an empty table.
//
// The table is a value: the hall configuration builds it again each time it
// runs, from the configuration of that moment.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

class HttpUrl {
 public:
  static constexpr std::string_view RANK_URL = "RANK_URL";
  static constexpr std::string_view RECHARGE_ANY = "RECHARGE_ANY";
  static constexpr std::string_view SERVICE_CENTER = "SERVICE_CENTER";
  static constexpr std::string_view CHECK_SERVER = "CHECK_SERVER";
  static constexpr std::string_view DIAMOND_SHOP_PRODUCT_LIST = "DIAMOND_SHOP_PRODUCT_LIST";
  static constexpr std::string_view DIAMOND_SHOP_ORDER_CREATE = "DIAMOND_SHOP_ORDER_CREATE";
  static constexpr std::string_view DIAMOND_SHOP_ORDER_LIST = "DIAMOND_SHOP_ORDER_LIST";
  static constexpr std::string_view GET_ACCESS_TOKEN = "GET_ACCESS_TOKEN";
  static constexpr std::string_view GET_USER_INFOR = "GET_USER_INFOR";

  // Key, host role in the settings, fixed path.
  struct Endpoint {
    std::string_view key, role, path;
  };
  static const std::array<Endpoint, 9>& endpoints();

  // Server types as the build configuration numbers them.
  static constexpr int kInternalTest = GlobalConf::NC, kExternalTest = GlobalConf::WC, kProduction = GlobalConf::WW;

  // The deployment's endpoint settings, with the request time-outs.
  static constexpr std::string_view kSettingsFile = "app.config.HttpEndpoints";
  // The settings record; an empty record (with a log line) when unreadable.
  static engine::Value loadSettings(const engine::FileUtils& files);

  HttpUrl() = default;

  // settings: the record of the endpoint settings file:
  //   "groups": [{"products": [102, ...],
  //               "internalTest": {role: base, ...}, "production": {role: base, ...}}, ...],
  //   "review": {"pay": base, "oauth": base}
  // Roles: "customerService", "update", "webPage", "pay", "oauth".
  // isReviewBuild: the iOS review build, whose production recharge goes to
  // the review pay address.
  static HttpUrl build(const engine::Value& settings, std::optional<int> productId, int serverType,
                       bool isReviewBuild = false);

  // The table of the configuration as it is now.
  static HttpUrl build(const engine::Value& settings, const GlobalConf& conf) {
    return build(settings, conf.PRODUCT_ID, conf.CurServerType, conf.IS_IOS_TS);
  }

  std::optional<std::string> get(std::string_view key) const;
  bool empty() const { return urls_.empty(); }
  std::size_t size() const { return urls_.size(); }
  const std::map<std::string, std::string, std::less<>>& all() const { return urls_; }

 private:
  std::map<std::string, std::string, std::less<>> urls_;
};

}  // namespace hall
