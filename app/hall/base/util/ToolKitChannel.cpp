/*
 * Answers what channel and login type a build has, and passes requests on to the Java side of an
 * Android build. SDK and login types come from explicit configuration first, then from the
 * official or store split made by getChannelType, and only for store builds from the platform
 * table. Java methods are called on Android alone; elsewhere the answer is fixed or nothing
 * happens. A failed table lookup gives an empty optional and a log line. WeChat binding, WeChat
 * login and the maintenance check are handed to ctx.hallActions.
 */
#include "app/hall/base/util/ToolKitChannel.h"

#include <charconv>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/HallActions.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"
#include "native/HostApi.h"
#include "native/NativeBridge.h"

namespace hall {
namespace {

namespace TP = native::TargetPlatform;

constexpr std::string_view kActivity = native::host::android::AppActivity;
constexpr std::string_view kPublicUtil = native::host::android::PalvoPublicUtil;
// A JNI signature holds the argument types in parentheses, here none, followed by the return type.
// It has to match the Java method, or the lookup fails.
constexpr std::string_view kTextResult = "()Ljava/lang/String;";
constexpr std::string_view kNoResult = "()V";

bool isDebug(const GlobalConf& conf) { return conf.DEBUG_MODE.value_or(false); }

bool isAndroid(const native::NativeBridge& bridge) { return bridge.targetPlatform() == TP::Android; }

// The channel id's characters at positions from..to, counted from 1.
std::string_view digits(const GlobalConf& conf, std::size_t from, std::size_t to) {
  // Position 4 is offset 3, so 4 to 7 of "1020009001" gives "0009". An id that ends early gives a
  // shorter or empty text. The result points into conf and must not outlive it.
  std::string_view id = conf.CHANNEL_ID;
  if (id.size() < from) return {};
  return id.substr(from - 1, to - from + 1);
}

// A table cell as the text it was written from: 1020009001 -> "1020009001".
std::string cellText(const engine::Value& cell) {
  if (cell.isString()) return cell.asString();
  if (cell.isInt()) return std::to_string(cell.asInt());
  // A double counts only when it is whole: 1020009001.0 gives "1020009001", while a fraction falls
  // through to the empty text.
  if (cell.isDouble() && cell.asDouble() == static_cast<double>(static_cast<std::int64_t>(cell.asDouble())))
    return std::to_string(static_cast<std::int64_t>(cell.asDouble()));
  return {};
}

std::optional<std::int64_t> parseInt(std::string_view text) { return engine::parseWholeNumber(text); }

ConfigUtil::Table platformTable(ConfigUtil& design, std::string_view missingLine) {
  auto table = design.designTable("VjoThirdPlatformCfg");
  if (table && *table && (*table)->isRecord()) return *table;
  // Only a failed read has a reason to log; an empty table or one that is no record gets the
  // caller's line alone. Both end in nullptr, so callers have one thing to test.
  if (!table) engine::log::error("ToolKit: the platform table:", table.error());
  engine::log::error(missingLine);
  return nullptr;
}

// The row of the platform table whose channel key is this channel id:
// its key (the external login type) and its SDK type.
struct PlatformRow {
  std::int64_t key;
  std::int64_t type;
};
std::optional<PlatformRow> rowOfChannel(const engine::Value& table, std::string_view channelId) {
  for (const auto& field : table.asRecord()) {
    if (cellText(field.value["channelKey"]) != channelId) continue;
    auto key = parseInt(field.key);
    // A matching row whose key is no whole number is passed over and the search goes on, so the
    // first usable match wins.
    if (!key) continue;
    return PlatformRow{*key, field.value.getInt("type")};
  }
  return std::nullopt;
}

std::optional<std::string> textOf(const native::BridgeResult& r) {
  // A failed call and an answer of another type look the same to callers. An empty string is still
  // an answer and does not set off their fallbacks.
  if (!r.ok || !r.value.isString()) return std::nullopt;
  return r.value.asString();
}

// Android asks the application; Windows (and so this desktop build) has no
// WeChat; the other platforms are taken to have it.
bool isAppInstalled(native::NativeBridge& bridge, std::string_view package) {
  switch (bridge.targetPlatform()) {
    case TP::Android: {
      auto r = bridge.callAndroidStatic(kPublicUtil, "isAppInstalled", {engine::Value(package)},
                                        "(Ljava/lang/String;)Z");
      // A failed query counts as not installed, so openWX shows its toast rather than trying the
      // link.
      return r.ok && r.value.isBool() && r.value.asBool();
    }
    case TP::Windows:
    case TP::Linux:
      return false;
    default:
      return true;
  }
}

}  // namespace

int ToolKitChannel::getChannelType(const GlobalConf& conf) {
  // Debug mode turns any channel id into an official one, so getSdkType and getThirdLoginType then
  // skip the platform table.
  if (digits(conf, 4, 7) == "0001" || isDebug(conf)) return GlobalDefine::ChannelType::zxr;
  return GlobalDefine::ChannelType::third;
}

bool ToolKitChannel::checkOfficialWxLogin(const GlobalConf& conf) {
  if (getChannelType(conf) != GlobalDefine::ChannelType::zxr) return false;
  // "1020001401" gives 401 and passes, "1020001400" gives 400 and fails. Digits that do not parse
  // give false as well.
  auto version = parseInt(digits(conf, 8, 10));
  return version && *version >= 401;
}

int ToolKitChannel::getLoginType(const engine::Preferences& prefs) {
  return static_cast<int>(prefs.getInteger(kLoginTypeKey, GlobalDefine::LoginType::none));
}

void ToolKitChannel::setLoginType(engine::Preferences& prefs, std::optional<int> loginType) {
  if (!loginType) {
    engine::log::error("[ERROR]: get nil when attempt to set login type !");
    return;
  }
  prefs.setInteger(kLoginTypeKey, *loginType);
  if (!prefs.flush()) engine::log::warn("login type not saved yet, the store will retry");
}

std::optional<std::int64_t> ToolKitChannel::getSdkType(const GlobalConf& conf, ConfigUtil& design) {
  // The configured value wins even for an official build. Official builds return before the table
  // is touched, so they work without it.
  if (conf.SDK_TYPE) return *conf.SDK_TYPE;
  if (getChannelType(conf) == GlobalDefine::ChannelType::zxr) return 1;
  auto table = platformTable(design, "[ERROR]: get nil when attempt to get sdk type!");
  if (!table) return std::nullopt;
  if (auto row = rowOfChannel(*table, conf.CHANNEL_ID)) return row->type;
  engine::log::error("[ERROR]: 获取sdk类型失败!");
  return std::nullopt;
}

std::optional<std::int64_t> ToolKitChannel::getThirdLoginType(const GlobalConf& conf, ConfigUtil& design,
                                                              int targetPlatform) {
  if (conf.LOGIN_TYPE) return *conf.LOGIN_TYPE;
  if (getChannelType(conf) == GlobalDefine::ChannelType::zxr) {
    // The WeChat rows of the platform table, known without reading it.
    if (targetPlatform == TP::Android) return 1;
    // Other platforms, such as Linux, fall through to the error below although the channel is
    // official.
    if (native::isIos(targetPlatform)) return 0;
  } else {
    auto table = platformTable(design, "[ERROR]: get nil when attempt to get sdk type!");
    // platformTable has already logged, so the error line at the end is kept for a missing row or
    // platform.
    if (!table) return std::nullopt;
    // The row's key is the answer here, where getSdkType takes the type of the same row.
    if (auto row = rowOfChannel(*table, conf.CHANNEL_ID)) return row->key;
  }
  engine::log::error("[ERROR]: 获取第三方登录类型失败!");
  return std::nullopt;
}

std::string ToolKitChannel::getThirdLoginExt(native::NativeBridge& bridge) {
  // Two quote characters: an empty string written as JSON, not an empty text.
  static constexpr std::string_view kEmptyJsonText = "\"\"";
  if (!isAndroid(bridge)) return std::string(kEmptyJsonText);
  return textOf(bridge.callAndroidStatic(kActivity, "getThirdLoginExt", {}, kTextResult))
      .value_or(std::string(kEmptyJsonText));
}

std::optional<std::string> ToolKitChannel::getThirdpartyUserID(native::NativeBridge& bridge) {
  if (!isAndroid(bridge)) return std::nullopt;
  return textOf(bridge.callAndroidStatic(kActivity, "getThirdpartyUserID", {}, kTextResult));
}

std::optional<std::string> ToolKitChannel::getThirdpartyAccesstoken(native::NativeBridge& bridge) {
  if (!isAndroid(bridge)) return std::nullopt;
  return textOf(bridge.callAndroidStatic(kActivity, "getThirdpartyAccesstoken", {}, kTextResult));
}

void ToolKitChannel::setScriptInit(native::NativeBridge& bridge) {
  if (isAndroid(bridge)) bridge.callAndroidStatic(kActivity, "setScriptInit", {}, kNoResult);
}

int ToolKitChannel::getThirdExitType(native::NativeBridge& bridge) {
  if (!isAndroid(bridge)) return GlobalDefine::ThirdExitType::zxr;
  auto r = bridge.callAndroidStatic(kActivity, "getThirdExitType", {}, "()I");
  if (!r.ok || !r.value.isNumber()) return GlobalDefine::ThirdExitType::zxr;
  return static_cast<int>(r.value.asInt());
}

void ToolKitChannel::sendUserInforToSdk(native::NativeBridge& bridge, std::string_view id, std::string_view account,
                                        std::string_view vipLevel, std::string_view level) {
  if (!isAndroid(bridge)) return;
  // Java methods are looked up by name and signature, so this spelling is part of the contract.
  // The signature names one String for each argument, in the same order.
  bridge.callAndroidStatic(kActivity, "sendPlyerInforToSdk",
                           {engine::Value(id), engine::Value(account), engine::Value(vipLevel), engine::Value(level)},
                           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
}

void ToolKitChannel::thirdPartyRechaege(native::NativeBridge& bridge, const ThirdPartyOrder& o) {
  engine::log::print("****************启动第三方充值****************");
  if (!isAndroid(bridge)) return;
  std::string signature = "(";
  // The nine repeats stand for the nine texts passed below; a field added to the order needs both
  // changed.
  for (int i = 0; i < 9; ++i) signature += "Ljava/lang/String;";
  signature += ")V";
  bridge.callAndroidStatic(kActivity, "reqPay",
                           {o.userId, o.account, o.orderNumber, o.amountYuan, o.itemCount, o.itemId, o.subject, o.body,
                            o.extra},
                           signature);
}

std::optional<std::int64_t> ToolKitChannel::getRechargeId(const GlobalConf& conf, ConfigUtil& design,
                                                          std::optional<int> goodsType) {
  if (!goodsType) {
    engine::log::error("ERROR:输  入  的  商  品  类  型  是  nil  !");
    return std::nullopt;
  }
  auto channel = parseInt(conf.CHANNEL_ID);
  auto pay = design.designTable("VjoPayCfg");
  if (!pay) engine::log::error("ToolKit: the pay table:", pay.error());
  ConfigUtil::Table table = pay.optional().value_or(nullptr);
  if (channel && table && table->isRecord()) {
    for (const auto& field : table->asRecord()) {
      const engine::Value& num = field.value["channelNum"];
      // Channels are compared as numbers here, not as text as in rowOfChannel. A cell holding ""
      // is no number and is skipped.
      if (!num.isNumber() || num.asInt() != *channel) continue;
      // The default of -1 keeps a row without a goods type from being taken for type 0.
      if (field.value.getInt("goodsType", -1) != *goodsType) continue;
      auto key = parseInt(field.key);
      if (!key) continue;
      engine::log::print("*********获得的充值号是：", *key, "************");
      return key;
    }
  }
  engine::log::error("ERROR: 没  有  找  到  充  值  号   !");
  return std::nullopt;
}

engine::Value ToolKitChannel::getThirdRechargeExtInfor(int targetPlatform, const PayExtInfo& payExtInfo,
                                                       std::int64_t itemId, double price,
                                                       std::string_view goodsName) {
  if (targetPlatform != TP::Android || !payExtInfo) return engine::Value("");
  return payExtInfo(itemId, price, goodsName);
}

bool ToolKitChannel::openWX(native::NativeBridge& bridge, const Toast& toast, const OpenUrl& openUrl) {
  if (!isAppInstalled(bridge, kWechatPackage)) {
    if (toast) toast("没有安装微信");
    return false;
  }
  int target = bridge.targetPlatform();
  // The true returned below means that WeChat counts as installed, not that it came up: other
  // platforms only log, and a missing openUrl is passed over.
  if (target == TP::Android || native::isIos(target)) {
    if (openUrl) openUrl("weixin://");
  } else {
    engine::log::print("打开了微信");
  }
  return true;
}

bool ToolKitChannel::checkBindWx(const GlobalConf& conf, std::string_view bindThirdAccList) {
  // Debug needs its own test, since getChannelType calls debug builds official. Store builds pass
  // as bound without the list being read.
  if (isDebug(conf) || getChannelType(conf) == GlobalDefine::ChannelType::third) return true;
  std::string error;
  auto list = engine::Value::parseJson(bindThirdAccList, &error);
  // An empty text means no bindings and gives false without a warning.
  if (!list && !bindThirdAccList.empty()) engine::log::warn("[WARNING]: WeChat binding list refused:", error);
  if (!list || !list->isList() || list->size() == 0) return false;
  const engine::Value& first = list->at(0);
  if (!first.isRecord()) return false;
  const engine::Value& type = first["type"];
  if (!type.isNumber()) return false;
  double t = type.asDouble();
  // Compared as doubles, so a type of 1.5 is not cut down to 1 and accepted.
  return t == 0 || t == 1 || t == 2 || t == 3 || t == 4;
}

bool ToolKitChannel::checkFromOldPlatform(native::NativeBridge& bridge) {
  if (!isAndroid(bridge)) return false;
  auto info = textOf(bridge.callAndroidStatic(kPublicUtil, "getUserLoginInfor", {}, kTextResult));
  // The content is not parsed; a text of two bytes or more counts, so "{}" passes.
  return info && info->size() > 1;
}

void ToolKitChannel::addBeginGameNotice(RollNoticeService* controller, std::shared_ptr<engine::Node> notice,
                                        std::optional<double> seconds) {
  if (!controller) return;
  // The start comes first, so that the notice goes to a controller that has been started. Absent
  // seconds are passed on as absent.
  if (!controller->started()) controller->start();
  controller->addGameNotice(std::move(notice), seconds);
}

void g_GetUserId(native::NativeBridge& bridge, std::string_view accountId) {
  if (bridge.targetPlatform() != TP::Android) return;
  bridge.callAndroidStatic(kActivity, "setGameId", {engine::Value(accountId)}, "(Ljava/lang/String;)V");
}

void ToolKitChannel::bindingWx(AppContext& ctx, std::function<void(int result)> callback) {
  // hallActions must be set, as it is not tested here. The callback has been given away by the
  // time false comes back, so this function cannot run it and only logs.
  if (!ctx.hallActions->bindingWx(std::move(callback)))
    engine::log::error("ToolKit: no user centre for the WeChat binding");
}

void ToolKitChannel::loginByWx(AppContext& ctx, std::function<void(int result)> callback) {
  if (!ctx.hallActions->loginByWx(std::move(callback)))
    engine::log::error("ToolKit: no login controller for the WeChat login");
}

void ToolKitChannel::checkServerStatus(AppContext& ctx, std::int64_t roomId) {
  if (!ctx.hallActions->checkServerStatus(roomId))
    engine::log::error("ToolKit: no login controller for the maintenance check");
}

}  // namespace hall
