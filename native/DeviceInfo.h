#pragma once
// Device and application data of the start-up library, and the device id.
// Android and iOS answers come through the bridge; every other platform gets
// fixed desktop answers. A failed bridge call never stops the program: text
// queries give nothing, the others their fallback.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Value.h"
#include "native/HostApi.h"
#include "native/MachineKey.h"
#include "native/NativeBridge.h"

namespace native {

class DeviceInfo {
 public:
  // Android classes: the application's public utility and the
  // device-information class; iOS classes (native/HostApi.h).
  static constexpr std::string_view javaClassName = host::android::PalvoPublicUtil;
  static constexpr std::string_view phoneInfoJavaClass = host::android::PhoneInfoUtil;
  static constexpr std::string_view iosCurPhoneInfoClass = host::ios::CurPhoneInfo;
  static constexpr std::string_view ocClassName = host::ios::AppController;

  // officialChannel: the numeric official channel that counts as a channel
  // without store SDK.
  DeviceInfo(NativeBridge& bridge, std::string writablePath, std::string officialChannel = "0001");

  int targetPlatform() const { return bridge_.targetPlatform(); }

  std::optional<std::string> getNetType();   // "wifi" on desktop
  std::optional<std::string> getNetIp();     // "0.0.0.0" on desktop
  std::optional<std::string> getPhoneType(); // nothing on desktop
  std::optional<std::string> getIMEI();      // "" on desktop
  std::int64_t getAppVersionCode();          // 1 on desktop, 5 on iOS
  std::int64_t getApkVersion(std::string_view installerPath);  // 0 unless Android answers
  std::optional<std::string> getPlatformUserId();
  // Tells the native side the program has started; gives appVersion.
  std::optional<std::int64_t> setInit();
  // The last native version code read on Android.
  std::optional<std::int64_t> appVersion() const { return appVersion_; }

  // The stored id, else the device's own, else a drawn one that is stored.
  std::string getDeviceId();
  std::optional<std::string> getLauncher_machineKey() const { return machineKey_.read(); }
  bool writeLauncher_machineKey(std::string_view id) const { return machineKey_.write(id); }
  void writeTime(std::string_view value) const;

  // The promotion id: the first field of the launch parameters.
  std::string getParamsStr();
  std::string getSPID();
  // The channel word: "ROZuzadi" on iOS and Mac, else "zxrgame".
  std::string getChannelID();
  bool juageIsNoSDKChannel();
  // Whether the update-information file is missing from the update folder.
  bool isNewInstall(std::string_view updateDirName, std::string_view gameVersionName) const;
  // A flag and the second list: true when the lengths differ, or when the
  // count of equal pairs is neither zero nor the first list's length.
  static std::pair<bool, engine::Value::List> CheckData(const engine::Value::List& first,
                                                        const engine::Value::List& second);

 private:
  bool android() const { return targetPlatform() == TargetPlatform::Android; }
  bool ios() const { return isIos(targetPlatform()); }
  std::optional<std::string> androidText(std::string_view cls, std::string_view method);
  std::optional<std::string> iosText(std::string_view cls, std::string_view method, std::string_view logLabel,
                                     bool personal);

  NativeBridge& bridge_;
  std::string writablePath_;
  std::string officialChannel_;
  MachineKey machineKey_;
  std::optional<std::int64_t> appVersion_;
  std::optional<std::string> paramsStr_;  // iOS answer to setInit
  std::string channelWord_;
};

}  // namespace native
