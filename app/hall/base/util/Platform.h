#pragma once
// Cross-platform calls into the native host: camera and photo library, the
// installed-app test, external storage and files, the older platform's
// login information, opening another app, restarting, the package name and
// the native pay entry. Phones ask the host; desktops answer with fixed
// values (this build takes the Windows column).
//
// Pictures and pay results the host delivers reach the caller 0.1 s later on
// the running scene, or never when no scene runs (HostAnswer.h). A desktop
// has no camera: the picture callbacks get "" after the same delay, so no
// caller waits for ever.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Value.h"
#include "native/NativeBridge.h"

namespace engine {
class Director;
}

namespace hall {

class Platform {
 public:
  // Reverse-domain package identifiers of the builds that have no host to ask
  // (build settings).
  struct PackageIds {
    std::string ios, windows, mac;
  };
  static PackageIds buildPackageIds();

  Platform(native::NativeBridge& bridge, engine::Director& director, PackageIds ids = buildPackageIds());

  // imageType 1: a cropped avatar, 2: the whole picture. False when the host
  // call failed.
  bool openCamara(HostTextCallback callback);
  bool openLocalPhoto(HostTextCallback callback, int imageType = 1);
  bool isAppInstalled(std::string_view packageName);
  // Android: the host's answer, or its error value when the call failed.
  std::optional<engine::Value> isExistSDCard();
  std::string getSDcardPath();
  void copyFileToSDcard(std::string_view src, std::string_view dst);
  // Nothing at all when either argument is empty.
  void assetToPath(std::string_view assetPath, std::string_view path);
  std::optional<bool> fileIsExists(std::string_view fileName);
  // True when the host took it; nothing when it did not or elsewhere.
  std::optional<bool> writeToSDFile(std::string_view fileName, std::string_view text);
  // The older platform's account as JSON ({"zxruserid", "zxruserkey",
  // "zxruserNickName"}). It holds the account key: never log it.
  std::optional<std::string> getUserLoginInfor();
  void openOtherApk(std::string_view packageName, std::string_view className);
  void restartApp();
  std::optional<std::string> getAppPackageName();
  // The host's result as a number (nothing when it is not one).
  void zxrpay(std::string_view type, std::string_view params, std::function<void(std::optional<double>)> callback);

 private:
  bool android() const;
  bool ios() const;
  bool windows() const;
  // A picture request: Android argument list, or iOS record with "callback".
  bool askPicture(std::string_view androidMethod, std::string_view iosMethod, HostTextCallback callback,
                  std::optional<int> imageType);

  native::NativeBridge& bridge_;
  engine::Director& director_;
  PackageIds ids_;
};

}  // namespace hall
