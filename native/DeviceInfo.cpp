/*
 * Answers questions about the device, the application and its channel by choosing, on each call,
 * the Android bridge, the iOS bridge or a fixed desktop value. androidText and iosText turn a
 * failed call into nothing. The channel queries build on one another: juageIsNoSDKChannel asks
 * getChannelID and getSPID, and getSPID starts from getParamsStr. getAppVersionCode fills
 * appVersion_ on Android and setInit returns it, so the order of those two calls matters.
 */
#include "native/DeviceInfo.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "native/Text.h"

namespace native {
namespace {
// JNI signature of a method without arguments that returns a Java string.
constexpr std::string_view kTextSig = "()Ljava/lang/String;";

// The answer as text: strings as they are, anything else in JSON form.
std::string textOf(const engine::Value& v) {
  if (v.isString()) return v.asString();
  // A call that succeeds with null thus gives "", while a failed call gives nothing.
  if (v.isNull()) return {};
  return v.dump();
}
std::string flag(bool b) { return b ? "true" : "false"; }
}  // namespace

DeviceInfo::DeviceInfo(NativeBridge& bridge, std::string writablePath, std::string officialChannel)
    : bridge_(bridge),
      writablePath_(std::move(writablePath)),
      officialChannel_(std::move(officialChannel)),
      machineKey_(writablePath_) {
  // Later code appends file names directly, so "/data" becomes "/data/". An empty path stays
  // empty, since a lone '/' would point at the root.
  if (!writablePath_.empty() && writablePath_.back() != '/') writablePath_ += '/';
}

std::optional<std::string> DeviceInfo::androidText(std::string_view cls, std::string_view method) {
  BridgeResult r = bridge_.callAndroidStatic(cls, method, {}, kTextSig);
  if (!r.ok) return std::nullopt;
  return textOf(r.value);
}

// Masking with personal touches the log line only; the caller gets the whole answer.
std::optional<std::string> DeviceInfo::iosText(std::string_view cls, std::string_view method,
                                               std::string_view logLabel, bool personal) {
  BridgeResult r = bridge_.callIosStatic(cls, method);
  std::string answer = r.ok ? textOf(r.value) : std::string();
  engine::log::print(std::string(logLabel), r.ok ? (personal ? text::masked(answer) : answer) : std::string("nil"));
  if (!r.ok) return std::nullopt;
  return answer;
}

std::optional<std::string> DeviceInfo::getNetType() {
  if (android()) return androidText(phoneInfoJavaClass, "getNetType");
  if (ios()) return iosText(iosCurPhoneInfoClass, "getNetworkTypeFromStatusBar", "ios  getNetworkTypeFromStatusBar:", false);
  return "wifi";
}

std::optional<std::string> DeviceInfo::getNetIp() {
  if (android()) return androidText(phoneInfoJavaClass, "getPhoneIP");
  if (ios()) return iosText(iosCurPhoneInfoClass, "deviceIPAdress", "ios  deviceIPAdress:", true);
  return "0.0.0.0";
}

std::optional<std::string> DeviceInfo::getPhoneType() {
  if (android()) return androidText(phoneInfoJavaClass, "getPhoneType");
  if (ios()) return iosText(iosCurPhoneInfoClass, "getCurrentDeviceModel", "ios  getCurrentDeviceModel:", false);
  return std::nullopt;
}

std::optional<std::string> DeviceInfo::getIMEI() {
  if (android()) return androidText(javaClassName, "uniqueGlobalDeviceIdentifier");
  if (ios()) return iosText(iosCurPhoneInfoClass, "getUUIDName", "ios  getUUIDName:", true);
  return "";
}

std::int64_t DeviceInfo::getAppVersionCode() {
  if (android()) {
    BridgeResult r = bridge_.callAndroidStatic(javaClassName, "getAppVersionCode", {}, "()I");
    // A failed or non-numeric answer leaves the last good code in place: after 37, a failure still
    // gives 37.
    if (r.ok && r.value.isNumber()) appVersion_ = r.value.asInt();
    // Before any code was read, a failed call answers as the first version.
    return appVersion_.value_or(1);
  }
  if (ios()) {
    engine::log::print("ios getAppVersionCode");
    // The call is made but its answer is dropped; appVersion_ stays unset here.
    bridge_.callIosStatic(iosCurPhoneInfoClass, "getAppVersionCode");
    return 5;
  }
  return 1;
}

std::int64_t DeviceInfo::getApkVersion(std::string_view installerPath) {
  if (!android()) return 0;
  BridgeResult r =
      bridge_.callAndroidStatic(javaClassName, "getApkVersion", {engine::Value(installerPath)}, "(Ljava/lang/String;)I");
  // Zero stands for a failed call and for an answer that is not a number.
  return r.ok && r.value.isNumber() ? r.value.asInt() : 0;
}

std::optional<std::string> DeviceInfo::getPlatformUserId() {
  if (android()) return androidText(javaClassName, "getPlatformUserId");
  if (ios()) {
    engine::log::print("ios platform ");
    BridgeResult r = bridge_.callIosStatic(ocClassName, "getPlatformUserId");
    std::string answer = r.ok ? textOf(r.value) : std::string();
    engine::log::print("ios getParamsStr ", flag(r.ok), text::masked(answer));
    if (!r.ok) return std::nullopt;
    return answer;
  }
  return std::nullopt;
}

std::optional<std::int64_t> DeviceInfo::setInit() {
  if (android()) {
    bridge_.callAndroidStatic(javaClassName, "setInit", {}, "()V");
  } else if (ios()) {
    engine::log::print("ios setScriptInit");
    BridgeResult r = bridge_.callIosStatic(ocClassName, "setScriptInit");
    // A failed call keeps the answer of an earlier one.
    if (r.ok) paramsStr_ = textOf(r.value);
  }
  // Nothing until getAppVersionCode has read a code on Android.
  return appVersion_;
}

std::string DeviceInfo::getDeviceId() {
  std::optional<std::string> id = machineKey_.read();
  // The device's own identifier is not written to the key file, so it is asked for again as long
  // as no id is stored. On desktop getIMEI gives "", which leads on to drawing an id.
  if (!id || id->empty()) id = getIMEI();
  if (!id || id->empty()) {
    std::string drawn = MachineKey::draw();
    // A failed write is printed; the id still serves this run.
    machineKey_.write(drawn);
    id = std::move(drawn);
  }
  return *id;
}

// A failed write shows only in the log; the caller is not told.
void DeviceInfo::writeTime(std::string_view value) const {
  bool ok = engine::FileUtils::writeFileAtomic(writablePath_ + "Time.txt", "Time = " + std::string(value));
  engine::log::print("writeLauncher_machineKey Time =  ", flag(ok));
}

std::string DeviceInfo::getParamsStr() {
  engine::log::print("===UpdateFunctions.getParamsStr==", platformName(targetPlatform()));
  std::string params;
  if (android()) {
    BridgeResult r = bridge_.callAndroidStatic(javaClassName, "getParamsStr", {}, kTextSig);
    engine::log::print("===UpdateFunctions.ret==", r.ok ? textOf(r.value) : std::string("nil"));
    engine::log::print("===UpdateFunctions.ok==", flag(r.ok));
    if (r.ok) params = textOf(r.value);
  } else if (ios()) {
    BridgeResult r = bridge_.callIosStatic(iosCurPhoneInfoClass, "getParamsStr");
    if (r.ok) params = textOf(r.value);
  }
  // "promo7_2_1" gives "promo7". "_2_1" gives "2", because the empty piece before the first
  // separator does not come out of the split.
  auto pieces = text::split(params, "_");
  engine::log::print("===UpdateFunctions.paramsStr==", params);
  return pieces.empty() ? params : pieces.front();
}

std::string DeviceInfo::getSPID() {
  std::string spid = getParamsStr();
  engine::log::print("===Launcher:getSPID===", spid);
  // Only Android has this second source; if it fails too, the promotion id is "".
  if (spid.empty() && android()) spid = androidText(javaClassName, "getChannel").value_or("");
  return spid;
}

std::string DeviceInfo::getChannelID() {
  int t = targetPlatform();
  // Worked out anew on each call; channelWord_ just keeps the last result.
  channelWord_ = (isIos(t) || t == TargetPlatform::Mac) ? "ROZuzadi" : "zxrgame";
  return channelWord_;
}

bool DeviceInfo::juageIsNoSDKChannel() {
  std::string channel = getChannelID();
  if (channel != "zxrgame" && channel != officialChannel_) return false;
  // The channel word alone is not enough: a promotion id must exist as well. Desktop has none, so
  // the answer there is false.
  std::string spid = getSPID();
  if (spid.empty()) return false;
  engine::log::print("juageIsNoSDKChannel spid = ", spid);
  engine::log::print("juageIsNoSDKChannel = true");
  return true;
}

bool DeviceInfo::isNewInstall(std::string_view updateDirName, std::string_view gameVersionName) const {
  // The names are joined as they are, so updateDirName must bring its own trailing slash, as in
  // "upd/".
  return !engine::FileUtils::isFile(writablePath_ + std::string(updateDirName) + std::string(gameVersionName));
}

std::pair<bool, engine::Value::List> DeviceInfo::CheckData(const engine::Value::List& first,
                                                           const engine::Value::List& second) {
  engine::log::print("len1:", first.size());
  engine::log::print("len2:", second.size());
  if (first.size() != second.size()) return {true, second};
  std::size_t equalPairs = 0;
  // Every element is compared with every other list's element, so order does not matter and a
  // repeated value counts once per match. {1, 2} with {2, 5} has one equal pair of two and gives
  // true; {1, 2} with {2, 1} has two and gives false; with {3, 4} it has none, also false.
  for (const auto& a : first)
    for (const auto& b : second)
      if (a == b) ++equalPairs;
  engine::log::print("iTmep:", equalPairs);
  engine::log::print("t2:", second.size());
  return {equalPairs != 0 && equalPairs != first.size(), second};
}

}  // namespace native
