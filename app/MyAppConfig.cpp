/*
 * Reads the build settings from a data module and applies them in two ways: as a GlobalConf stored
 * in the context, and as process-wide limits for JSON depth and logging. `load` drives the steps
 * and stops at the first module it cannot use. A single bad field does not stop it: the field is
 * logged and its default or current value stays.
 */
#include "app/MyAppConfig.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/ConfigModule.h"
#include "app/hall/config/code/HallConfig.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

// The field when it is a boolean; logs a field of another type.
std::optional<bool> readBool(const engine::Value& module, std::string_view key) {
  const engine::Value* v = module.find(key);
  // A null field counts as absent and is not logged, so the caller's default applies without a
  // message.
  if (!v || v->isNull()) return std::nullopt;
  if (v->isBool()) return v->asBool();
  engine::log::error("MyAppConfig:", key, "is not a boolean:", v->dump());
  return std::nullopt;
}

// The field when it is a non-empty text; logs a field of another type.
std::optional<std::string> readText(const engine::Value& module, std::string_view key) {
  const engine::Value* v = module.find(key);
  if (!v || v->isNull()) return std::nullopt;
  // An empty text fails this test too, so it is logged below and then treated as absent.
  if (v->isString() && !v->asString().empty()) return v->asString();
  engine::log::error("MyAppConfig:", key, "is not a text:", v->dump());
  return std::nullopt;
}

}  // namespace

std::optional<GlobalConf> MyAppConfig::fromModule(const engine::Value& module) {
  if (!module.isRecord()) {
    engine::log::error("MyAppConfig is not a record:", module.dump());
    return std::nullopt;
  }
  GlobalConf conf;
  if (const engine::Value* type = module.find("CurServerType"); type && !type->isNull()) {
    // Both ends are accepted. A number outside them, or a value that is not an integer, leaves the
    // value GlobalConf starts with.
    if (type->isInt() && type->asInt() >= GlobalConf::NC && type->asInt() <= GlobalConf::WW)
      conf.CurServerType = static_cast<GlobalConf::ServerType>(type->asInt());
    else
      engine::log::error("MyAppConfig: CurServerType out of range, production kept:", type->dump());
  }
  conf.TOTAL_UPDATE = readBool(module, "TOTAL_UPDATE").value_or(true);
  // The four separate switches have no fields of their own here; each takes the master's value, so
  // false turns all of them off.
  conf.UPDATELOBBY = conf.UPDATE_GAME = conf.UPDATE_APK = conf.UPDATE_IPA = conf.TOTAL_UPDATE;
  conf.SHOW_DEBUG_SERVER = readBool(module, "SHOW_DEBUG_SERVER").value_or(false);
  // Stays optional, so an absent field can still be told from an explicit false.
  conf.DEBUG_MODE = readBool(module, "DEBUG_MODE");
  conf.fixedUpdateInfoUrl = readText(module, "fixedUpdateInfoUrl");
  conf.UPDATE_SERVER_MAIN = readText(module, "updateServerMain");
  conf.UPDATE_SERVER = readText(module, "updateServer");
  // Assigned only when a text was read, because the path already has a default that an absent
  // field must not erase.
  if (auto apk = readText(module, "apkPath")) conf.APK_PATH = *apk;
  return conf;
}

void MyAppConfig::applyJsonDepth(const engine::Value& module) {
  const engine::Value* depth = module.find("JSON_MAX_DEPTH");
  if (!depth || depth->isNull()) return;
  // Past a few thousand levels the conversions' callers could run out of stack.
  if (!depth->isInt() || depth->asInt() < kMinJsonDepth || depth->asInt() > kMaxJsonDepth) {
    // With bounds of 16 and 2048, both of those are accepted, while 15 and 2049 are logged and
    // change nothing.
    engine::log::error("MyAppConfig: JSON_MAX_DEPTH out of range, kept:", depth->dump(),
                       engine::Value::jsonLimits().maxDepth);
    return;
  }
  // Starts from a copy of the current limits, so the other limits survive when the depth is
  // replaced.
  engine::Value::JsonLimits limits = engine::Value::jsonLimits();
  limits.maxDepth = static_cast<int>(depth->asInt());
  engine::Value::setJsonLimits(limits);
}

void MyAppConfig::applyLogLevel(const engine::Value& module) {
  using engine::log::Level;
  // The level is set on every call: without a usable name this one applies, whatever level was
  // active before.
  Level level = kShippedLogLevel;
  if (const engine::Value* v = module.find("LOG_LEVEL"); v && !v->isNull()) {
    static constexpr std::pair<std::string_view, Level> kNames[] = {
        {"debug", Level::Debug}, {"info", Level::Info}, {"warning", Level::Warning}, {"error", Level::Error}};
    const auto* named = std::find_if(std::begin(kNames), std::end(kNames), [v](const auto& n) {
      return v->isString() && v->asString() == n.first;
    });
    if (named != std::end(kNames))
      level = named->second;
    else
      engine::log::error("MyAppConfig: LOG_LEVEL is none of debug, info, warning, error; info kept:", v->dump());
  }
  engine::log::setLevel(level);
}

// The record is checked before the process-wide settings are touched, so a module that is not a
// record changes nothing. The new configuration is stored before HallConfig runs, as that step
// receives the same context.
bool MyAppConfig::load(AppContext& ctx) {
  auto module = ConfigModule::load(ctx.files, kModule);
  if (!module) return false;
  auto conf = fromModule(*module);
  if (!conf) return false;
  applyJsonDepth(*module);
  applyLogLevel(*module);
  ctx.conf = std::move(*conf);
  return HallConfig::run(ctx);
}

}  // namespace hall
