/*
 * Turns the channel id module and the endpoint settings into GlobalConf and passes the results on
 * to the design tables, the network and the HTTP addresses. The order in run() matters:
 * applyChannelModule() derives PRODUCT_ID, which the design tables and chooseEndpoints() need, and
 * the addresses are built last from the finished configuration. A bad channel module makes run()
 * fail, while a missing or malformed endpoint setting only leaves its field empty. The stored
 * INIT_FUNCTION later leads to initFunction(), which picks the update scene or the application.
 */
#include "app/hall/config/code/HallConfig.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ConfigModule.h"
#include "app/hall/config/code/ConsoleMirror.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/DataFile.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// Empty text does not count as digits. The unsigned char parameter matters because isdigit() is
// undefined for negative values.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A missing or null key is a normal case and stays silent. Another type is logged and then treated
// as absent, so a bad override does not cost the channel id.
std::optional<int> optionalInt(const engine::Value& record, std::string_view key) {
  const engine::Value* v = record.find(key);
  if (!v || v->isNull()) return std::nullopt;
  if (v->isNumber()) return static_cast<int>(v->asInt());
  engine::log::error("MyAppID:", key, "is not a number:", v->dump());
  return std::nullopt;
}

// A text setting; absent (and logged) when missing or not a non-empty text.
std::optional<std::string> setting(const engine::Value& record, std::string_view key, std::string_view where) {
  const engine::Value* v = record.find(key);
  if (v && v->isString() && !v->asString().empty()) return v->asString();
  engine::log::error("endpoint settings: no", key, "for", where);
  return std::nullopt;
}

// Returns the port as the text it was written in, once it is known to lie in 1 to 65535. "90000"
// does not fit the 16 bits and "0" fails the lower bound. A missing port was already logged by
// setting(), so only a present one is logged here.
std::optional<std::string> portSetting(const engine::Value& record, std::string_view where) {
  auto port = setting(record, "loginPort", where);
  auto n = port && allDigits(*port) ? engine::parseWholeNumber<std::uint16_t>(*port) : std::nullopt;
  if (n && *n >= 1) return port;
  if (port) engine::log::error("endpoint settings: loginPort is not a port:", *port);
  return std::nullopt;
}

// A field of a record; null for anything else, so a settings file of the
// wrong shape reads as missing settings.
const engine::Value& field(const engine::Value& v, std::string_view key) {
  static const engine::Value kNull;
  return v.isRecord() ? v[key] : kNull;
}

bool isCrashReporterId(std::string_view id) {
  return id.size() == 10 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// The two overrides are cleared first, so a bare channel id after a record leaves no old values
// behind. When this returns false, the other channel keys still hold what they had before.
bool HallConfig::applyChannelModule(GlobalConf& conf, const engine::Value& module) {
  std::string channel;
  conf.LOGIN_TYPE.reset();
  conf.SDK_TYPE.reset();
  if (module.isRecord()) {
    const engine::Value& id = module["channel"];
    if (id.isString()) {
      channel = id.asString();
    } else if (id.isInt()) {
      channel = std::to_string(id.asInt());
    } else {
      engine::log::error("MyAppID has no channel:", module.dump());
      return false;
    }
    conf.LOGIN_TYPE = optionalInt(module, "loginType");
    conf.SDK_TYPE = optionalInt(module, "sdkType");
  } else if (module.isString()) {
    channel = module.asString();
  } else if (module.isInt()) {
    channel = std::to_string(module.asInt());
  } else {
    engine::log::error("MyAppID is not a channel id:", module.dump());
    return false;
  }
  // An odd id is only warned about and still used, so the cuts below have to cope with short text.
  if (channel.size() != 10 || !allDigits(channel))
    engine::log::warn("[WARNING] channel id is not 10 digits:", channel);

  // "1020001001" gives product 102 and sub id "0001001"; "x020001001" gives no product. The size
  // check is needed because substr(3) throws on an id shorter than three characters.
  const std::string product = channel.substr(0, 3);
  conf.PRODUCT_ID = allDigits(product) ? engine::parseWholeNumber<int>(product) : std::nullopt;
  conf.CHANNEL_SUB_ID = channel.size() > 3 ? channel.substr(3) : std::string();
  conf.CHANNEL_ID = channel;
  conf.IS_IOS_TS = false;
  conf.LOCAL_LOG = true;
  // App-store builds are updated by their store.
  if (conf.channelPart() != kOfficialChannel) conf.UPDATE_APK = false;
  return true;
}

std::optional<HallConfig::Group> HallConfig::productGroup(std::optional<int> productId) {
  if (!productId) return std::nullopt;
  switch (*productId) {
    case 102:
    case 247:
    case 249: return Group::A;
    case 103:
    case 248: return Group::B;
    default: return std::nullopt;
  }
}

// Everything is cleared before anything is read, so a second call never mixes old endpoints with
// new ones.
void HallConfig::chooseEndpoints(GlobalConf& conf, const engine::Value& settings, int targetPlatform) {
  conf.LOGIN_SERVER_IP.reset();
  conf.LOGIN_SERVER_PORT.reset();
  conf.POINT_URL_MAIN.reset();
  conf.POINT_URL.reset();
  conf.CHECK_UPDATE.reset();
  conf.BUGLY_APPID.reset();
  conf.LOGIN_FALLBACK_ADDRESSES.clear();

  // Read before the product is looked at, so the fallback addresses also apply to products without
  // a group. A bad entry is logged and dropped; the others keep their order.
  if (const engine::Value* list = settings.find("loginFallbackAddresses"); list && list->isList()) {
    for (const auto& ip : list->asList()) {
      in_addr parsed{};
      if (ip.isString() && ::inet_pton(AF_INET, ip.asString().c_str(), &parsed) == 1)
        conf.LOGIN_FALLBACK_ADDRESSES.push_back(ip.asString());
      else
        engine::log::error("endpoint settings: a login fallback address is no IPv4 address:", ip.dump());
    }
  }

  const auto group = productGroup(conf.PRODUCT_ID);
  if (!group || (conf.CurServerType != GlobalConf::NC && conf.CurServerType != GlobalConf::WW)) return;
  // The server type's number is the key in the settings: product 102 with type 3 reads groups,
  // then A, then "3".
  const std::string type = std::to_string(static_cast<int>(conf.CurServerType));
  const std::string where = std::string(*group == Group::A ? "group A" : "group B") + ", server type " + type;

  const engine::Value& servers = field(field(field(settings, "groups"), *group == Group::A ? "A" : "B"), type);
  if (!servers.isRecord()) {
    engine::log::error("endpoint settings: nothing for", where);
  } else {
    conf.LOGIN_SERVER_IP = setting(servers, "loginHost", where);
    conf.LOGIN_SERVER_PORT = portSetting(servers, where);
    if (auto host = setting(servers, "updateHost", where)) {
      conf.POINT_URL_MAIN = "http://" + *host + std::string(kPointUpdatePath);
      conf.POINT_URL = conf.POINT_URL_MAIN;
    }
    if (auto host = setting(servers, "customerServiceHost", where))
      conf.CHECK_UPDATE = "http://" + *host + std::string(kPointUpdatePath);
  }

  // These ids depend on server type and platform but not on the group, so they are read even when
  // the group has no servers.
  const engine::Value& ids = field(field(settings, "crashReporter"), type);
  const char* kind = native::isIos(targetPlatform) ? "ios" : "other";
  if (const engine::Value& id = field(ids, kind); id.isString() && isCrashReporterId(id.asString()))
    conf.BUGLY_APPID = id.asString();
  else
    engine::log::error("endpoint settings: no crash-reporter id (10 lowercase hex) for", kind, "server type",
                       type);

  // Stands last because it replaces the login host chosen above. If the review host is missing,
  // the field ends up empty and does not fall back to the group's host.
  if (conf.CurServerType == GlobalConf::WW && conf.IS_IOS_TS)
    conf.LOGIN_SERVER_IP = setting(settings, "reviewLoginHost", "review builds");
}

// ctx.design must exist before the call; ctx.network may still be null.
bool HallConfig::run(AppContext& ctx) {
  auto module = ConfigModule::load(ctx.files, kChannelModule);
  if (!module || !applyChannelModule(ctx.conf, *module)) return false;
  // The design tables give the rows of the product the channel names.
  ctx.design->setProductId(ctx.conf.PRODUCT_ID.value_or(0));
  if (ctx.conf.LOCAL_LOG) ctx.consoleMirror.install();
  // The function holds the context by reference, so a copy of it must not be called after the
  // context is gone.
  ctx.conf.INIT_FUNCTION = [&ctx] { initFunction(ctx); };
  auto settings = engine::loadDataFile(ctx.files, kEndpointSettings);
  // Settings that cannot be loaded are passed on as null, so the endpoints of an earlier run are
  // still cleared.
  chooseEndpoints(ctx.conf, settings.value_or(engine::Value()), ctx.updateFunctions.targetPlatform());
  if (ctx.network) {
    // The sockets made from now on go where this run of the settings says.
    ctx.network->env().loginHost = ctx.conf.LOGIN_SERVER_IP.value_or("");
    ctx.network->env().loginFallbackAddresses = ctx.conf.LOGIN_FALLBACK_ADDRESSES;
  }
  ctx.httpUrl = HttpUrl::build(HttpUrl::loadSettings(ctx.files), ctx.conf);
  return true;
}

bool HallConfig::isNeedUpdate(const AppContext& ctx) {
  if (!ConfigModule::exists(ctx.files, ConfigModule::kBuildConfiguration)) return false;
  return ctx.conf.TOTAL_UPDATE;
}

// The writer is attached before either scene starts, so that lines logged during the start are
// mirrored too. Without a starter, both branches only log an error.
void HallConfig::initFunction(AppContext& ctx) {
  if (ctx.conf.LOCAL_LOG && native::isIos(ctx.updateFunctions.targetPlatform())) {
    ctx.consoleMirror.attach(logUtilOf(ctx));
  }
  if (!isNeedUpdate(ctx)) {
    // The entry's starter (MyApp::enterGame): the configuration knows the
    // application only by it.
    if (ctx.enter_game)
      ctx.enter_game->start();
    else
      engine::log::error("[ERROR] HallConfig: no application to start");
    return;
  }
  if (ctx.enter_game)
    ctx.enter_game->showUpdateScene();
  else
    engine::log::error("HallConfig: no update scene to show");
}

}  // namespace hall
