#pragma once
// The utility class's device functions: files on external storage and in
// the package, a phone call to customer service, the clipboard, screenshots
// saved as JPEG, the location and the GPS switch, notifications and other
// applications. The Android-only calls go through the native bridge and do
// nothing (answer nothing) on other platforms; this desktop build answers
// as the other non-phone platforms do.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine {
class Node;
}

namespace hall {

struct AppContext;
class DlgAlert;

class ToolKitDevice {
 public:
  ToolKitDevice() = delete;
  static constexpr std::string_view kSdCardFailed = "******判断是否存在sd卡失败，错误码：";
  static constexpr std::string_view kSdPathFailed = "******获取sd卡路径失败，错误码：";
  static constexpr std::string_view kNoSim =
      "对不起，您的设备还没有插入手机卡，可以输入问题反馈给我们，我们会及时跟您联系。";
  static constexpr double kCaptureDelay = 0.3;

  // True when the text was copied (ClipboardTextController).
  [[nodiscard]] static bool setClipboardText(AppContext& ctx, std::string_view text);
  // The callback gets the clipboard text, or "" when it cannot be read.
  static void getClipboardText(AppContext& ctx, std::function<void(const std::string&)> callback);

  // The device's internet reachability. Phones: the host's network type
  // stands for it ("wifi" Wi-Fi, no type no network, any other mobile
  // data); every other platform always has Wi-Fi, as Windows builds.
  enum NetworkStatus { kNoNetwork = 0, kWifi = 1, kMobileData = 2 };
  static NetworkStatus getNetworkStatus(AppContext& ctx);

  // --- Android only -------------------------------------------------------
  // The boolean; the bridge's error code when the call failed; null off
  // Android.
  static engine::Value isExistSDCard(AppContext& ctx);
  // "" when the call failed; nothing off Android.
  static std::optional<std::string> getSDcardPath(AppContext& ctx);
  static void copyFileToSDcard(AppContext& ctx, std::string_view source, std::string_view target);
  // Nothing is called when either path is empty.
  static void assetToPath(AppContext& ctx, std::string_view asset, std::string_view target);
  static std::optional<bool> fileIsExists(AppContext& ctx, std::string_view path);
  static std::optional<bool> writeToSDFile(AppContext& ctx, std::string_view fileName, std::string_view text);
  static std::optional<std::string> getUserLoginInfor(AppContext& ctx);
  static void openOtherApk(AppContext& ctx, std::string_view package, std::string_view className);
  static std::optional<bool> sendNotification(AppContext& ctx, std::int64_t time, std::string_view title,
                                              std::string_view content);
  // Android: the answer, false when the call failed; iOS: nothing;
  // desktop: true.
  static std::optional<bool> getGpsEnabled(AppContext& ctx);

  struct Location {
    double longitude = 0;
    double latitude = 0;
    bool operator==(const Location&) const = default;
  };
  // Android: the host's JSON when longer than 3 characters, else zeros;
  // iOS: the host's record or zeros; desktop: (113, 23).
  static Location getLocation(AppContext& ctx);

  // --- phone calls ----------------------------------------------------------
  // Android dials (and opens "tel:<number>" without a SIM); iOS asks the
  // application; elsewhere the no-SIM toast.
  static void MakePhoneCall(AppContext& ctx, std::string_view number);
  // The public information "phonenub" ("" when the tables lack it).
  static std::string customerServiceNumber(AppContext& ctx);
  // Two buttons: "确定" calls the customer-service number, "取消" closes.
  static std::shared_ptr<DlgAlert> showPhoneCall(AppContext& ctx);

  // --- screenshots (JPEG under the writable path) -----------------------------
  // callback(written, full path) 0.3 s later (captureScreen: next tick).
  using CaptureDone = std::function<void(bool written, const std::string& fullPath)>;
  static void captureScreenExSample(AppContext& ctx, CaptureDone callback, std::string_view relativePath,
                                    engine::Node& node);
  static void captureScreenEx(AppContext& ctx, CaptureDone callback, std::string_view relativePath);
  static void captureScreen(AppContext& ctx, CaptureDone callback, std::string_view relativePath);
  // Draws the node alone into an image of its content size; false when the
  // file could not be written.
  [[nodiscard]] static bool writeNodeJPEG(engine::Node& node, const std::string& fullPath);
};

}  // namespace hall
