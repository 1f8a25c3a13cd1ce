#pragma once
// What the client knows of the device: model, network type, Wi-Fi name,
// device id, public IP, system version, microphone permission and the
// launch parameters. Phones answer through the native host; this desktop
// build takes the Windows answers, and keeps its device id in
// "machineKey.txt" of the writable folder. The public IP is read from the
// reply of the public-IP lookup, which the context keeps.
//
// A failed host call gives "" for a text and false for the permission, with
// the method in the log.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "native/MachineKey.h"
#include "native/NativeBridge.h"

namespace hall {

class ZxrPhoneInfoUtil {
 public:
  // phoneIP: the lookup's raw reply (unset until it came); areadyLoginIp is
  // set when the address is asked for before that. Both belong to the
  // context and outlive this table.
  ZxrPhoneInfoUtil(native::NativeBridge& bridge, std::string writablePath, const std::optional<std::string>& phoneIP,
                   bool& areadyLoginIp);

  std::string getPhoneType();
  // "wifi", "2g", "3g", "4g" or "" on phones; "windows" here.
  std::string getNetType();
  std::string getWifiName();
  std::string getIMEI();
  std::string getSystemVersion();
  bool getRecordPermisson();
  // 0-100; the iOS host answers in dots (0-5), each worth 20.
  std::int64_t getWifiStrength();
  // The public IP address, or "" (and the early-ask flag) while unknown.
  std::string getPhoneIP();
  // 100 full, 0 empty, -1 when the device tells nothing.
  int getBatteryLevel() const;
  bool isAndroid() const;

  // Launch parameters "spid_shareType_spreadType", read from the host once.
  void getParamsStr();
  std::string getSPID();
  // Text, or the number 99 when none is known.
  engine::Value getShareType();
  // Text, or the number -1 when none is known.
  engine::Value getSpreadType();
  // The Android launch channel; nothing elsewhere.
  std::optional<std::string> getChannel();
  std::optional<std::string> getIOSChannelID();
  void returnToOldPlatform();

  // The "cip" of a lookup reply (var x = {...};) when it is an IPv4 or IPv6
  // address literal.
  static std::optional<std::string> cipOf(std::string_view reply);

  const std::optional<engine::Value>& spid() const { return spid_; }

 private:
  enum class Kind { Android, Ios, Windows, Other };
  Kind kind() const;
  std::string androidText(std::string_view cls, std::string_view method);
  std::string iosText(std::string_view cls, std::string_view method);

  native::NativeBridge& bridge_;
  native::MachineKey machineKey_;
  const std::optional<std::string>& phoneIP_;
  bool& areadyLoginIp_;
  std::optional<engine::Value> spid_, shareType_, spreadType_;
  std::optional<std::string> channel_;
};

// An IPv4 or IPv6 address literal (inet_pton).
bool isIpLiteral(std::string_view text);

}  // namespace hall
