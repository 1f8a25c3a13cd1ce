/*
 * Gives the program its device functions, each choosing its path by the bridge's target platform.
 * Most go to one Android utility class and answer empty or do nothing elsewhere; a few also have
 * an iOS call or a fixed answer for the desktop. Failed calls and answers of the wrong type become
 * empty results instead of exceptions, so callers must tell "unknown" from "no". Screenshots are
 * drawn offscreen and saved before the function returns, and only the callback is put off through
 * the director's scheduler.
 */
#include "app/hall/base/toolkit/ToolKitDevice.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/HallActions.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "engine/base/Log.h"
#include "engine/nodes/DrawTree.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"
#include "native/HostApi.h"
#include "native/NativeBridge.h"
#include "native/UrlOpener.h"

namespace hall {

namespace android = native::host::android;
namespace method = native::host::method;
namespace sig = native::host::sig;

namespace {

bool onAndroid(const AppContext& ctx) { return ctx.bridge->targetPlatform() == native::TargetPlatform::Android; }

// The signature must match args in number and type: TextTextToNone, for example, goes with exactly
// two strings. Change both together.
native::BridgeResult callUtil(AppContext& ctx, std::string_view m, const engine::Value::List& args,
                              std::string_view signature) {
  return ctx.bridge->callAndroidStatic(android::PalvoPublicUtil, m, args, signature);
}

// Without a UI framework the text goes to the log, so device calls also work before or without a
// screen.
void toast(AppContext& ctx, const std::string& text) {
  if (ctx.uiFramework)
    ctx.uiFramework->showToast(text);
  else
    engine::log::print("TOAST ", text);
}

std::string str(AppContext& ctx, std::int64_t id, int table, std::string_view fallback) {
  return ctx.uiFramework ? ctx.uiFramework->STR(id, table, fallback) : std::string(fallback);
}

}  // namespace

// Both clipboard functions need ctx.hallActions to be set.
bool ToolKitDevice::setClipboardText(AppContext& ctx, std::string_view text) {
  return ctx.hallActions->setClipboardText(text);
}

void ToolKitDevice::getClipboardText(AppContext& ctx, std::function<void(const std::string&)> callback) {
  ctx.hallActions->getClipboardText(std::move(callback));
}

ToolKitDevice::NetworkStatus ToolKitDevice::getNetworkStatus(AppContext& ctx) {
  const int target = ctx.bridge->targetPlatform();
  // Platforms other than Android and iOS count as Wi-Fi without asking, so they never report a
  // missing network.
  if (target != native::TargetPlatform::Android && !native::isIos(target)) return kWifi;
  const std::string type = ctx.phoneInfo.getNetType();
  if (type.empty()) return kNoNetwork;
  // The comparison is exact: a non-empty type other than "wifi" in lower case counts as mobile
  // data.
  return type == "wifi" ? kWifi : kMobileData;
}

// The answer has three forms: an empty value off Android, the bridge's error when the call fails,
// and a bool otherwise. Callers must check the type before they read it as yes or no.
engine::Value ToolKitDevice::isExistSDCard(AppContext& ctx) {
  if (!onAndroid(ctx)) return {};
  auto r = callUtil(ctx, method::existSDCard, {}, sig::Bool);
  if (!r.ok) {
    engine::log::error(kSdCardFailed, r.error, "********");
    return r.error;
  }
  return r.value.isBool() ? r.value : engine::Value(false);
}

// No value means that the platform has no card path; an empty string means that Android was asked
// and gave none.
std::optional<std::string> ToolKitDevice::getSDcardPath(AppContext& ctx) {
  if (!onAndroid(ctx)) return std::nullopt;
  auto r = callUtil(ctx, method::getSDcardPath, {}, sig::Text);
  if (!r.ok) {
    engine::log::error(kSdPathFailed, r.error, "********");
    return std::string();
  }
  return r.value.isString() ? r.value.asString() : std::string();
}

void ToolKitDevice::copyFileToSDcard(AppContext& ctx, std::string_view source, std::string_view target) {
  if (!onAndroid(ctx)) return;
  (void)callUtil(ctx, method::copyFile, {std::string(source), std::string(target)}, sig::TextTextToNone);
}

void ToolKitDevice::assetToPath(AppContext& ctx, std::string_view asset, std::string_view target) {
  if (!onAndroid(ctx) || asset.empty() || target.empty()) return;
  (void)callUtil(ctx, method::assetToPath, {std::string(asset), std::string(target)}, sig::TextTextToNone);
}

// No value covers other platforms, a failed call and an answer that is not a bool, so false really
// is the host's "no".
std::optional<bool> ToolKitDevice::fileIsExists(AppContext& ctx, std::string_view path) {
  if (!onAndroid(ctx)) return std::nullopt;
  auto r = callUtil(ctx, method::fileIsExists, {std::string(path)}, sig::TextToBool);
  if (!r.ok || !r.value.isBool()) return std::nullopt;
  return r.value.asBool();
}

// The host method returns nothing. True therefore says that the call went through, not that the
// text is on the card.
std::optional<bool> ToolKitDevice::writeToSDFile(AppContext& ctx, std::string_view fileName, std::string_view text) {
  if (!onAndroid(ctx)) return std::nullopt;
  auto r = callUtil(ctx, method::writeToSDFile, {std::string(fileName), std::string(text)}, sig::TextTextToNone);
  if (!r.ok) return std::nullopt;
  return true;
}

std::optional<std::string> ToolKitDevice::getUserLoginInfor(AppContext& ctx) {
  if (!onAndroid(ctx)) return std::nullopt;
  auto r = callUtil(ctx, method::getUserLoginInfor, {}, sig::Text);
  if (!r.ok || !r.value.isString()) return std::nullopt;
  return r.value.asString();
}

void ToolKitDevice::openOtherApk(AppContext& ctx, std::string_view package, std::string_view className) {
  if (!onAndroid(ctx)) return;
  (void)callUtil(ctx, method::openOtherAppWithString, {std::string(package), std::string(className)},
                 sig::TextTextToNone);
}

std::optional<bool> ToolKitDevice::sendNotification(AppContext& ctx, std::int64_t time, std::string_view title,
                                                    std::string_view content) {
  if (!onAndroid(ctx)) return std::nullopt;
  auto r = callUtil(ctx, method::sendNotification, {time, std::string(title), std::string(content)},
                    sig::IntTextTextToBool);
  if (!r.ok || !r.value.isBool()) return std::nullopt;
  return r.value.asBool();
}

// The platforms differ on purpose in what they report: Android turns a failed call into false, iOS
// gives no value, and the desktop always says true.
std::optional<bool> ToolKitDevice::getGpsEnabled(AppContext& ctx) {
  const int target = ctx.bridge->targetPlatform();
  if (target == native::TargetPlatform::Android) {
    auto r = callUtil(ctx, method::getGpsEnabled, {}, sig::Bool);
    return r.ok && r.value.isBool() && r.value.asBool();
  }
  if (native::isIos(target)) return std::nullopt;
  return true;
}

ToolKitDevice::Location ToolKitDevice::getLocation(AppContext& ctx) {
  const int target = ctx.bridge->targetPlatform();
  auto fromRecord = [](const engine::Value& v) {
    return Location{v.getDouble("longitude"), v.getDouble("latitude")};
  };
  if (target == native::TargetPlatform::Android) {
    auto r = callUtil(ctx, method::getLocation, {}, sig::Text);
    // Texts of up to three characters, such as "{}", cannot hold a position and are dropped before
    // parsing.
    if (!r.ok || !r.value.isString() || r.value.asString().size() <= 3) return {};
    auto record = jsonValue(r.value.asString());
    if (record && record->isRecord()) return fromRecord(*record);
    if (!record.error().empty()) engine::log::warn("[WARNING] getLocation: ", record.error());
    return {};
  }
  if (native::isIos(target)) {
    auto r = ctx.bridge->callIosStatic(native::host::ios::PhoneInfo, method::getLocation);
    if (!r.ok || !r.value.isRecord()) return {};
    Location l = fromRecord(r.value);
    engine::log::print("getLocation ret = ", l.latitude);
    engine::log::print("getLocation ret = ", l.longitude);
    return l;
  }
  // A fixed position, longitude 113 and latitude 23, stands in where the platform has no location
  // call.
  return {113.0, 23.0};
}

void ToolKitDevice::MakePhoneCall(AppContext& ctx, std::string_view number) {
  const int target = ctx.bridge->targetPlatform();
  if (target == native::TargetPlatform::Android) {
    auto r = ctx.bridge->callAndroidStatic(android::AppActivity, method::makeTelePhoneCall, {std::string(number)},
                                           sig::TextToInt);
    // An answer of -1 makes the system's tel: address the second way to place the call. Other
    // answers, and a failed bridge call, end here without a message.
    if (r.ok && r.value.isNumber() && r.value.asInt() == -1 && ctx.urlOpener)
      (void)ctx.urlOpener->open("tel:" + std::string(number));
    return;
  }
  if (native::isIos(target)) {
    engine::log::print("ios 拨打电话 callPhoneNumber:", number);
    auto r = ctx.bridge->callIosStatic(native::host::ios::AppController, method::callPhoneNumber,
                                       engine::Value::record({{"phoneNumber", std::string(number)}}));
    if (!r.ok) return;
    engine::log::print("ios 拨打电话调用成功 callPhoneNumber:", number);
    // The toast needs an explicit can = 0. If the field is missing or the answer is not a record,
    // the call counts as placed.
    if (r.value.isRecord() && r.value.contains("can") && r.value.getInt("can", 1) == 0)
      toast(ctx, str(ctx, 18, 2, kNoSim));
    return;
  }
  // Linux takes the other platforms' branch.
  toast(ctx, str(ctx, 19, 2, kNoSim));
}

// Returns an empty string when there is no configuration, no "phonenub" row or a value that is not
// text; showPhoneCall then shows its prompt without a number.
std::string ToolKitDevice::customerServiceNumber(AppContext& ctx) {
  if (!ctx.design) return {};
  auto info = ctx.design->publicInfo("phonenub");
  if (info && info->value.isString()) return info->value.asString();
  if (!info.error().empty()) engine::log::error("customer-service number:", info.error());
  return {};
}

std::shared_ptr<DlgAlert> ToolKitDevice::showPhoneCall(AppContext& ctx) {
  if (!ctx.uiFramework) return nullptr;
  UiFramework& fw = *ctx.uiFramework;
  std::string number = customerServiceNumber(ctx);
  auto box = DlgAlert::create(fw);
  // The confirm handler keeps this pointer, so the context must outlive the box. The number is
  // copied into the handler, so the one dialled is the one shown.
  AppContext* c = &ctx;
  box->TowSubmitAlert({fw.STR(25, 2, "提示"), fw.STR(23, 5, "您即将拨打客服电话：") + number, fw.STR(23, 2, "确定"),
                       fw.STR(24, 2, "取消")},
                      [c, number] { MakePhoneCall(*c, number); });
  box->showDialog();
  return box;
}

// --- screenshots ----------------------------------------------------------------

bool ToolKitDevice::writeNodeJPEG(engine::Node& node, const std::string& fullPath) {
  const engine::Size size = node.getContentSize();
  std::string error;
  auto target = engine::OffscreenRenderer::createUnscaled(size, &error);
  if (!target) {
    engine::log::warn("[WARNING] capture: ", error);
    return false;
  }
  // Drawing applies the node's own transform, so its inverse is passed as the parent's to cancel
  // position, scale and rotation. A node placed at (100, 50) therefore starts at (0, 0) in the
  // image. Without it the picture would be shifted and partly cut off.
  target->beginFrame({0, 0, 0, 0});
  // The node's own content rectangle fills the image.
  engine::drawNode(*target, node, node.nodeToParentTransform().inverse(), {});
  target->endFrame();
  return target->saveJPG(fullPath);
}

namespace {

// Passes on the outcome of a capture that is already finished. Without a director the callback
// runs at once inside the capture call and the delay is ignored, so callers must cope with both
// orders. The path and callback are moved into the task because the caller's locals are gone by
// then.
void later(AppContext& ctx, double delay, ToolKitDevice::CaptureDone callback, bool written, std::string full) {
  if (!callback) return;
  if (!ctx.director) {
    callback(written, full);
    return;
  }
  ctx.director->scheduler().scheduleOnce(
      [callback = std::move(callback), written, full = std::move(full)](float) { callback(written, full); }, delay);
}

// Draws the running scene again into an offscreen target of the frame size instead of reading the
// window. It returns false without a director, a running scene or a target.
bool captureRunningScene(AppContext& ctx, const std::string& full) {
  engine::Scene* scene = ctx.director ? ctx.director->getRunningScene() : nullptr;
  if (!scene) return false;
  auto target = engine::OffscreenRenderer::create(ctx.director->getFrameSize());
  if (!target) return false;
  // The opaque black background fills the places that the scene leaves undrawn.
  engine::renderFrame(*target, *scene, {0, 0, 0, 255});
  return target->saveJPG(full);
}

}  // namespace

// The path is relative to the writable directory. The file is written before this returns;
// kCaptureDelay only holds back the callback, which also runs after a failure, with false.
void ToolKitDevice::captureScreenExSample(AppContext& ctx, CaptureDone callback, std::string_view relativePath,
                                          engine::Node& node) {
  std::string full = ctx.files.writablePath() + std::string(relativePath);
  bool written = writeNodeJPEG(node, full);
  later(ctx, kCaptureDelay, std::move(callback), written, std::move(full));
}

void ToolKitDevice::captureScreenEx(AppContext& ctx, CaptureDone callback, std::string_view relativePath) {
  std::string full = ctx.files.writablePath() + std::string(relativePath);
  bool written = captureRunningScene(ctx, full);
  later(ctx, kCaptureDelay, std::move(callback), written, std::move(full));
}

// Differs from captureScreenEx only in its delay of 0, which still goes through the scheduler when
// there is a director.
void ToolKitDevice::captureScreen(AppContext& ctx, CaptureDone callback, std::string_view relativePath) {
  std::string full = ctx.files.writablePath() + std::string(relativePath);
  bool written = captureRunningScene(ctx, full);
  later(ctx, 0, std::move(callback), written, std::move(full));
}

}  // namespace hall
