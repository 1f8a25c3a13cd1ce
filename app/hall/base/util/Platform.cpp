/*
 * Picks a branch by the bridge's target platform at each call, then asks the host through a static
 * Android or iOS method or answers with a fixed value. Picture and pay requests register a
 * callback first, send its handle among the arguments and drop it again when the call fails; the
 * host's answer comes later and is passed on through the director. The other host calls use the
 * result at once or ignore it, where ok tells that the call went through and value holds the
 * answer.
 */
#include "app/hall/base/util/Platform.h"

#include <charconv>

#include "engine/base/Log.h"
#include "native/HostApi.h"

#ifndef HALL_PACKAGE_ID_IOS
#define HALL_PACKAGE_ID_IOS "com.palvo.hall"
#endif
#ifndef HALL_PACKAGE_ID_WINDOWS
// Adjacent string literals join, so a build that overrides only the iOS id changes all three. The
// override must itself be a string literal.
#define HALL_PACKAGE_ID_WINDOWS HALL_PACKAGE_ID_IOS ".windows"
#endif
#ifndef HALL_PACKAGE_ID_MAC
#define HALL_PACKAGE_ID_MAC HALL_PACKAGE_ID_IOS ".mac"
#endif

namespace hall {
namespace {

namespace host = native::host;
namespace TP = native::TargetPlatform;
using engine::Value;

// Takes the text only when the number fills it to the end: "0" gives 0 and "1.5" gives 1.5, while
// "12a", " 12" and an empty text give nothing. A number too large for a double gives nothing as
// well.
std::optional<double> numberOf(const std::string& text) {
  double n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

Platform::PackageIds Platform::buildPackageIds() {
  return {HALL_PACKAGE_ID_IOS, HALL_PACKAGE_ID_WINDOWS, HALL_PACKAGE_ID_MAC};
}

// The bridge and the director are held by reference and must outlive this object.
Platform::Platform(native::NativeBridge& bridge, engine::Director& director, PackageIds ids)
    : bridge_(bridge), director_(director), ids_(std::move(ids)) {}

bool Platform::android() const { return bridge_.targetPlatform() == TP::Android; }
bool Platform::ios() const { return native::isIos(bridge_.targetPlatform()); }
// Linux counts as Windows here, so it shares the Windows package id and the fixed answers.
bool Platform::windows() const {
  int t = bridge_.targetPlatform();
  return t == TP::Windows || t == TP::Linux;
}

// True means only that the request was made; the picture itself comes through the callback. After
// false the callback is not run.
bool Platform::askPicture(std::string_view androidMethod, std::string_view iosMethod, HostTextCallback callback,
                          std::optional<int> imageType) {
  // Mac and web builds take this way too, not just Windows and Linux.
  if (!android() && !ios()) {
    passOnLater(director_, std::move(callback), "");
    return true;
  }
  // The handle is one of the arguments, so the callback has to be registered before the call is
  // made.
  int handle = bridge_.addCallback(passedOnLater(director_, std::move(callback)));
  native::BridgeResult r;
  if (android()) {
    // The argument list and the signature must change together: without an image type the list is
    // the handle alone with the Callback signature, with type 2 it is the handle and 2 with
    // CallbackInt. A mismatch would leave the Android method unfound.
    Value::List args{Value(handle)};
    if (imageType) args.emplace_back(*imageType);
    r = bridge_.callAndroidStatic(host::android::PalvoImageUtil, androidMethod, args,
                                  imageType ? host::sig::CallbackInt : host::sig::Callback);
  } else {
    // iOS takes its arguments by name, so here the order does not matter but the key spelling
    // does.
    Value args = Value::record({{"callback", Value(handle)}});
    if (imageType) args.asRecord().set("imageType", Value(*imageType));
    r = bridge_.callIosStatic(host::ios::AppController, iosMethod, args);
  }
  // After a failed call no answer is expected, so the handle is released rather than left
  // registered with the caller's captures.
  if (!r.ok) bridge_.dropCallback(handle);
  return r.ok;
}

// The two hosts spell the method differently, and neither is sent an image type.
bool Platform::openCamara(HostTextCallback callback) {
  return askPicture(host::method::openCamara, host::method::openCamera, std::move(callback), std::nullopt);
}

bool Platform::openLocalPhoto(HostTextCallback callback, int imageType) {
  return askPicture(host::method::openLocalPhoto, host::method::openPhotoLibrary, std::move(callback), imageType);
}

bool Platform::isAppInstalled(std::string_view packageName) {
  if (android()) {
    native::BridgeResult r = bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::isAppInstalled,
                                                       {Value(packageName)}, host::sig::TextToBool);
    // A failed call or an answer that is not a boolean counts as not installed.
    return r.ok && r.value.isBool() && r.value.asBool();
  }
  // iOS, Mac and web builds say yes for any package without asking; Windows and Linux say no.
  return !windows();
}

std::optional<Value> Platform::isExistSDCard() {
  if (!android()) return std::nullopt;
  native::BridgeResult r =
      bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::existSDCard, {}, host::sig::Bool);
  if (!r.ok) {
    engine::log::warn("Platform: existSDCard failed", r.error);
    // The error travels in the same optional as a real answer, so a caller must look at the value
    // and not take its mere presence for a yes.
    return Value(r.error);
  }
  return r.value;
}

// An empty path stands both for a platform other than Android and for a failed call.
std::string Platform::getSDcardPath() {
  if (!android()) return {};
  native::BridgeResult r =
      bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::getSDcardPath, {}, host::sig::Text);
  return r.ok ? hostText(r.value) : std::string();
}

void Platform::copyFileToSDcard(std::string_view src, std::string_view dst) {
  if (!android()) return;
  bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::copyFile, {Value(src), Value(dst)},
                            host::sig::TextTextToNone);
}

void Platform::assetToPath(std::string_view assetPath, std::string_view path) {
  if (assetPath.empty() || path.empty() || !android()) return;
  bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::assetToPath, {Value(assetPath), Value(path)},
                            host::sig::TextTextToNone);
}

// Nothing means unknown (not Android, a failed call or an answer that is not a boolean), which
// callers must keep apart from false, the host's own no.
std::optional<bool> Platform::fileIsExists(std::string_view fileName) {
  if (!android()) return std::nullopt;
  native::BridgeResult r = bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::fileIsExists,
                                                     {Value(fileName)}, host::sig::TextToBool);
  if (!r.ok || !r.value.isBool()) return std::nullopt;
  return r.value.asBool();
}

std::optional<bool> Platform::writeToSDFile(std::string_view fileName, std::string_view text) {
  if (!android()) return std::nullopt;
  native::BridgeResult r = bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::writeToSDFile,
                                                     {Value(fileName), Value(text)}, host::sig::TextTextToNone);
  // The signature returns nothing, so success says that the method ran, not that the text reached
  // the file.
  if (!r.ok) return std::nullopt;
  return true;
}

std::optional<std::string> Platform::getUserLoginInfor() {
  if (!android()) return std::nullopt;
  native::BridgeResult r =
      bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::getUserLoginInfor, {}, host::sig::Text);
  if (!r.ok) return std::nullopt;
  // Only the length: the answer carries the old platform's account key.
  std::string info = hostText(r.value);
  engine::log::print("Platform: old-platform login information, length", info.size());
  return info;
}

void Platform::openOtherApk(std::string_view packageName, std::string_view className) {
  if (!android()) return;
  bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::openOtherAppWithString,
                            {Value(packageName), Value(className)}, host::sig::TextTextToNone);
}

void Platform::restartApp() {
  if (!android()) return;
  bridge_.callAndroidStatic(host::android::AppActivity, host::method::restartApplication, {}, host::sig::None);
}

std::optional<std::string> Platform::getAppPackageName() {
  if (android()) {
    native::BridgeResult r =
        bridge_.callAndroidStatic(host::android::AppActivity, host::method::getMyPackageName, {}, host::sig::Text);
    // A failed call gives an empty name, while a platform without an id gives nothing at all;
    // callers can tell the two apart.
    return r.ok ? hostText(r.value) : std::string();
  }
  if (ios()) return ids_.ios;
  if (windows()) return ids_.windows;
  if (bridge_.targetPlatform() == TP::Mac) return ids_.mac;
  return std::nullopt;
}

// The callback runs only when a phone's host answers. On other platforms, and after a failed call,
// it is not called, so a caller must not wait on it there.
void Platform::zxrpay(std::string_view type, std::string_view params,
                      std::function<void(std::optional<double>)> callback) {
  if (!android() && !ios()) return;
  // The text becomes a number only on delivery, so a result that is not numeric still reaches the
  // caller, as nothing. An empty callback is allowed and skipped.
  int handle = bridge_.addCallback(passedOnLater(
      director_, [callback = std::move(callback)](const std::string& text) { if (callback) callback(numberOf(text)); }));
  native::BridgeResult r;
  // Android gets type, params and handle by position, in the order the signature names; iOS gets
  // the same three under its own keys.
  if (android())
    r = bridge_.callAndroidStatic(host::android::AppActivity, host::method::zxrpay,
                                  {Value(type), Value(params), Value(handle)}, host::sig::TextTextCallback);
  else
    r = bridge_.callIosStatic(
        host::ios::PalvoPublicUtil, host::method::zxrpay,
        Value::record({{"m_type", Value(type)}, {"m_params", Value(params)}, {"m_callback", Value(handle)}}));
  if (!r.ok) bridge_.dropCallback(handle);
}

}  // namespace hall
