/*
 * Sends copy, read and clear requests to the Android host, the iOS host or the desktop clipboard,
 * picking the route anew on each call from the bridge's target platform. The two private call
 * methods hold the platform branches; the public ones add the log line and the remembered text.
 * That text changes only after a copy or clear has succeeded.
 */
#include "app/hall/clipboardText/ClipboardTextController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Log.h"
#include "native/HostApi.h"

namespace hall {
namespace {
namespace host = native::host;
namespace TP = native::TargetPlatform;
}  // namespace

ClipboardTextController& ClipboardTextController::getInstance(AppContext& ctx) {
  return *ctx.clipboardText;
}

bool ClipboardTextController::callSetClipboardText(std::string_view text) {
  int target = bridge_.targetPlatform();
  if (target == TP::Android) {
    native::BridgeResult r = bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::setClipboardText,
                                                       {engine::Value(text)}, host::sig::TextToBool);
    // A call that went through can still be refused, so the answer must also be a boolean and
    // true; isBool comes before asBool.
    return r.ok && r.value.isBool() && r.value.asBool();
  }
  if (native::isIos(target)) {
    // The host's own answer does not count: a call that went through copied.
    return bridge_
        .callIosStatic(host::ios::PhoneInfo, host::method::setClipboardText,
                       engine::Value::record({{"text", engine::Value(text)}}))
        .ok;
  }
  // The desktop clipboard when there is one; headless, the remembered text
  // stands in for it.
  if (!clipboard_.available()) return true;
  return clipboard_.setText(text);
}

bool ClipboardTextController::setClipboardText(std::string_view text) {
  bool ok = callSetClipboardText(text);
  engine::log::print("ClipboardTextController: copy of", text.size(), "bytes", ok ? "done" : "failed");
  if (ok) m_sCopycontent = std::string(text);
  return ok;
}

void ClipboardTextController::callGetClipboardText(TextCallback callback) {
  int target = bridge_.targetPlatform();
  if (target == TP::Android) {
    // Registered before the call because the host is given the handle as its argument. If the call
    // fails, the handle is dropped first, so a late answer cannot run the callback again after the
    // empty text.
    int handle = bridge_.addCallback([callback](const engine::Value& v) { callback(hostText(v)); });
    native::BridgeResult r = bridge_.callAndroidStatic(host::android::PalvoPublicUtil, host::method::getClipboardTextNew,
                                                       {engine::Value(handle)}, host::sig::Callback);
    if (r.ok) return;  // the host answers through the handle
    bridge_.dropCallback(handle);
    callback("");
    return;
  }
  if (native::isIos(target)) {
    native::BridgeResult r = bridge_.callIosStatic(host::ios::PhoneInfo, host::method::getClipboardText);
    callback(r.ok && r.value.isString() ? r.value.asString() : std::string());
    return;
  }
  if (!clipboard_.available()) {
    callback(m_sCopycontent);
    return;
  }
  callback(clipboard_.getText().value_or(""));
}

void ClipboardTextController::getClipboardText(TextCallback callback) {
  // An empty std::function would throw when called, so nothing is asked of the host.
  if (!callback) return;
  callGetClipboardText(std::move(callback));
}

void ClipboardTextController::cleanupClipboardText() {
  if (callSetClipboardText("")) m_sCopycontent.clear();
}

}  // namespace hall
