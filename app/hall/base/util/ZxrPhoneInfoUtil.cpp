/*
 * Answers questions about the device by asking the native host through the bridge, with fixed or
 * locally stored answers on desktops. kind() folds the platform number into a few cases, and the
 * getters branch on it. Plain texts go through androidText and iosText, which turn a failed call
 * into an empty text. The launch parameters are fetched once by getParamsStr, which fills three
 * cached fields together; their getters call it on first use and then put defaults in place of
 * empty values.
 */
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"

#include <SDL.h>
#include <arpa/inet.h>

#include <algorithm>

#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Log.h"
#include "native/HostApi.h"
#include "native/Text.h"

namespace hall {
namespace {

namespace host = native::host;
namespace TP = native::TargetPlatform;

// A number is never empty here. That is what makes the numeric defaults of the share and spread
// type stick once they are stored.
bool emptyText(const std::optional<engine::Value>& v) { return !v || (v->isString() && v->asString().empty()); }

}  // namespace

// Accepts IPv4 and IPv6 in the strict forms of inet_pton, so host names and shortened IPv4 forms
// are refused. The buffer has the size of the larger IPv6 result and serves both attempts; its
// content is not used.
bool isIpLiteral(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string s(text);
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

ZxrPhoneInfoUtil::ZxrPhoneInfoUtil(native::NativeBridge& bridge, std::string writablePath,
                                   const std::optional<std::string>& phoneIP, bool& areadyLoginIp)
    : bridge_(bridge), machineKey_(std::move(writablePath)), phoneIP_(phoneIP), areadyLoginIp_(areadyLoginIp) {}

ZxrPhoneInfoUtil::Kind ZxrPhoneInfoUtil::kind() const {
  int t = bridge_.targetPlatform();
  if (t == TP::Android) return Kind::Android;
  if (native::isIos(t)) return Kind::Ios;
  // Linux is a desktop like Windows and takes its answers.
  if (t == TP::Windows || t == TP::Linux) return Kind::Windows;
  return Kind::Other;
}

bool ZxrPhoneInfoUtil::isAndroid() const { return kind() == Kind::Android; }

// Calls a static host method without arguments that returns text. A failure is logged and gives an
// empty text, so callers cannot tell it from an empty answer.
std::string ZxrPhoneInfoUtil::androidText(std::string_view cls, std::string_view method) {
  native::BridgeResult r = bridge_.callAndroidStatic(cls, method, {}, host::sig::Text);
  if (!r.ok) {
    engine::log::warn("ZxrPhoneInfoUtil: host call failed", method);
    return {};
  }
  return hostText(r.value);
}

std::string ZxrPhoneInfoUtil::iosText(std::string_view cls, std::string_view method) {
  native::BridgeResult r = bridge_.callIosStatic(cls, method);
  if (!r.ok) {
    engine::log::warn("ZxrPhoneInfoUtil: host call failed", method);
    return {};
  }
  return hostText(r.value);
}

std::string ZxrPhoneInfoUtil::getPhoneType() {
  switch (kind()) {
    case Kind::Android: return androidText(host::android::PalvoPublicUtil, host::method::getPhoneType);
    case Kind::Ios: return iosText(host::ios::CurPhoneInfo, host::method::getCurrentDeviceModel);
    case Kind::Windows: return "windows";
    // Listing each kind instead of using a default lets the compiler warn here when Kind gains a
    // value.
    case Kind::Other: break;
  }
  return {};
}

std::string ZxrPhoneInfoUtil::getNetType() {
  switch (kind()) {
    case Kind::Android: return androidText(host::android::PalvoPublicUtil, host::method::getNetType);
    case Kind::Ios: return iosText(host::ios::CurPhoneInfo, host::method::getNetworkTypeFromStatusBar);
    case Kind::Windows: return "windows";
    case Kind::Other: break;
  }
  return {};
}

std::string ZxrPhoneInfoUtil::getWifiName() {
  switch (kind()) {
    case Kind::Android: return androidText(host::android::PalvoPublicUtil, host::method::getWifiName);
    case Kind::Ios: return iosText(host::ios::CurPhoneInfo, host::method::getWifiName);
    case Kind::Windows: return "windows";
    case Kind::Other: break;
  }
  return {};
}

std::string ZxrPhoneInfoUtil::getIMEI() {
  switch (kind()) {
    case Kind::Android: return androidText(host::android::PalvoPublicUtil, host::method::uniqueGlobalDeviceIdentifier);
    case Kind::Ios: return iosText(host::ios::CurPhoneInfo, host::method::getUUIDName);
    case Kind::Windows: {
      // A stored key wins, so the id stays the same from one run to the next. A new one is drawn
      // only when the read gives nothing.
      if (std::optional<std::string> id = machineKey_.read()) return *id;
      std::string id = native::MachineKey::draw();
      // A failed write is logged; the id still serves this run.
      (void)machineKey_.write(id);
      return id;
    }
    case Kind::Other: break;
  }
  return {};
}

std::string ZxrPhoneInfoUtil::getSystemVersion() {
  switch (kind()) {
    case Kind::Android: return androidText(host::android::PalvoPublicUtil, host::method::getSystemVersion);
    case Kind::Ios: return iosText(host::ios::PhoneInfo, host::method::getSystemVersion);
    // Desktops and unknown platforms share this answer, unlike the getters above, which give an
    // empty text for unknown ones.
    default: return "0.0";
  }
}

bool ZxrPhoneInfoUtil::getRecordPermisson() {
  // Other platforms count as permitted without being asked; on Android a failed call counts as
  // refused.
  if (kind() != Kind::Android) return true;
  native::BridgeResult r =
      bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::getRecordPermisson, {}, host::sig::Bool);
  if (!r.ok) {
    engine::log::warn("ZxrPhoneInfoUtil: host call failed", host::method::getRecordPermisson);
    return false;
  }
  // The host's answer may arrive as a boolean or as a number, where anything but 0 means yes.
  // Other types mean no.
  return r.value.isBool() ? r.value.asBool() : (r.value.isNumber() && r.value.asInt() != 0);
}

// Android's number is passed on as it comes, while the iOS one is multiplied by 20, so 3 becomes
// 60. Failed calls or answers that are no number give 0, and the remaining platforms report 100.
std::int64_t ZxrPhoneInfoUtil::getWifiStrength() {
  if (kind() == Kind::Android) {
    native::BridgeResult r =
        bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::getWifiStrength, {}, host::sig::Int);
    if (!r.ok || !r.value.isNumber()) {
      engine::log::warn("ZxrPhoneInfoUtil: host call failed", host::method::getWifiStrength);
      return 0;
    }
    return r.value.asInt();
  }
  if (kind() == Kind::Ios) {
    native::BridgeResult r = bridge_.callIosStatic(host::ios::PhoneInfo, host::method::getWifiStrength);
    if (!r.ok || !r.value.isNumber()) return 0;
    return r.value.asInt() * 20;
  }
  return 100;
}

// Takes the "cip" field out of a script-like reply such as name = {"cip": "..."}; where the JSON
// stands after the equals sign. Nothing comes back unless there is an equals sign, the JSON parses
// to a record and the field is a string holding an IP literal.
std::optional<std::string> ZxrPhoneInfoUtil::cipOf(std::string_view reply) {
  auto eq = reply.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view piece = reply.substr(eq + 1);
  // A second equals sign ends the piece. Without one, find gives npos and substr keeps everything.
  piece = piece.substr(0, piece.find('='));
  std::string json(piece);
  // The closing semicolon of the statement is not JSON and would make the parse fail. All
  // semicolons go, including ones inside strings.
  json.erase(std::remove(json.begin(), json.end(), ';'), json.end());
  std::optional<engine::Value> v = engine::Value::parseJson(json);
  if (!v || !v->isRecord()) return std::nullopt;
  const engine::Value* cip = v->find("cip");
  if (!cip || !cip->isString() || !isIpLiteral(cip->asString())) return std::nullopt;
  return cip->asString();
}

std::string ZxrPhoneInfoUtil::getPhoneIP() {
  // With no reply at hand the flag is raised as well. A reply that is there but cannot be read
  // gives the same empty text and leaves the flag alone.
  if (!phoneIP_) {
    areadyLoginIp_ = true;
    return {};
  }
  return cipOf(*phoneIP_).value_or("");
}

int ZxrPhoneInfoUtil::getBatteryLevel() const {
  // SDL reports -1 when it cannot tell the level, and the start value gives the same result if
  // percent is left unset.
  int percent = -1;
  SDL_GetPowerInfo(nullptr, &percent);
  return percent < 0 ? -1 : std::min(percent, 100);
}

void ZxrPhoneInfoUtil::getParamsStr() {
  // The fields are set to empty texts first, so they hold a value even when the call fails or
  // pieces are missing. The getters rely on this when they dereference them.
  spid_ = engine::Value("");
  shareType_ = engine::Value("");
  spreadType_ = engine::Value("");
  std::string params;
  if (kind() == Kind::Android) {
    native::BridgeResult r =
        bridge_.callAndroidStatic(host::android::AppActivity, host::method::getParamsStr, {}, host::sig::Text);
    if (r.ok) params = hostText(r.value);
  }
  // Position decides the meaning: "7_2_5" gives spid 7, share type 2 and spread type 5, all as
  // texts, while "7" leaves the other two empty.
  std::vector<std::string> pieces = native::text::split(params, "_");
  if (pieces.size() > 0) spid_ = engine::Value(pieces[0]);
  if (pieces.size() > 1) shareType_ = engine::Value(pieces[1]);
  if (pieces.size() > 2) spreadType_ = engine::Value(pieces[2]);
}

std::string ZxrPhoneInfoUtil::getSPID() {
  if (!spid_) getParamsStr();
  return hostText(*spid_);
}

engine::Value ZxrPhoneInfoUtil::getShareType() {
  if (!shareType_) getParamsStr();
  // The launch parameters come first, then a separate host call on Android, then 99. Whatever is
  // found is stored, so the host call is not repeated once a value or the default is in place.
  if (emptyText(shareType_) && kind() == Kind::Android) {
    native::BridgeResult r =
        bridge_.callAndroidStatic(host::android::AppActivity, host::method::getShareType, {}, host::sig::Text);
    if (r.ok) shareType_ = engine::Value(hostText(r.value));
  }
  if (emptyText(shareType_)) shareType_ = engine::Value(99);
  return *shareType_;
}

engine::Value ZxrPhoneInfoUtil::getSpreadType() {
  if (!spreadType_) getParamsStr();
  if (emptyText(spreadType_)) spreadType_ = engine::Value(-1);
  return *spreadType_;
}

std::optional<std::string> ZxrPhoneInfoUtil::getChannel() {
  // Only a non-empty channel is kept; after an empty answer the next call asks again. Off Android
  // the field is returned as it stands.
  if (kind() == Kind::Android && (!channel_ || channel_->empty()))
    channel_ = androidText(host::android::PalvoPublicUtil, host::method::getChannel);
  return channel_;
}

std::optional<std::string> ZxrPhoneInfoUtil::getIOSChannelID() {
  if (kind() != Kind::Ios) return std::nullopt;
  native::BridgeResult r = bridge_.callIosStatic(host::ios::CurPhoneInfo, host::method::getParamsStr);
  // No value means another platform or a failed call, so an empty text is an answer the host
  // really gave.
  if (!r.ok) return std::nullopt;
  return hostText(r.value);
}

void ZxrPhoneInfoUtil::returnToOldPlatform() {
  if (kind() == Kind::Android)
    bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::returnToOldPlatform, {}, host::sig::None);
}

}  // namespace hall
