/*
 * Carries traffic both ways between the client and the phone's code. Outgoing calls pass through
 * the public call methods to the virtual doCall methods of the concrete bridge. Later answers
 * arrive through a table of callbacks keyed by integer handle, and an entry leaves the table when
 * it is used. Calls that the host starts arrive by name in callEntry, which runs the matching
 * function under a guard.
 */
#include "native/NativeBridge.h"

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "native/HostApi.h"
#include "native/Text.h"

namespace native {

std::string_view platformName(int target) {
  switch (target) {
    case TargetPlatform::Windows: return "windows";
    case TargetPlatform::Linux: return "linux";
    case TargetPlatform::Mac: return "mac";
    case TargetPlatform::Android: return "android";
    case TargetPlatform::IPhone:
    case TargetPlatform::IPad: return "ios";
    case TargetPlatform::WinRT: return "winrt";
    case TargetPlatform::WP8: return "wp8";
    // BlackBerry, NaCl, Emscripten and Tizen have codes but no name here, so they end up as
    // "unknown" too.
    default: return "unknown";
  }
}

std::string_view bridgeErrorName(int code) {
  switch (code) {
    case BridgeError::InvalidParameters: return "INVALID PARAMETERS";
    case BridgeError::ClassNotFound: return "CLASS NOT FOUND";
    case BridgeError::MethodNotFound: return "METHOD NOT FOUND";
    case BridgeError::ExceptionOccurred: return "EXCEPTION OCCURRED";
    case BridgeError::InvalidMethodSignature: return "INVALID METHOD SIGNATURE";
    default: return "UNKNOWN";
  }
}

BridgeResult NativeBridge::callAndroidStatic(std::string_view className, std::string_view method,
                                             const engine::Value::List& args, std::string_view signature) {
  return doCallAndroid(className, method, args, signature);
}

BridgeResult NativeBridge::callIosStatic(std::string_view className, std::string_view method,
                                         const engine::Value& args) {
  BridgeResult r = doCallIos(className, method, args);
  if (!r.ok) {
    std::string argText;
    if (args.isRecord()) {
      for (const auto& f : args.asRecord()) {
        if (!argText.empty()) argText += ", ";
        // A value that is not a string is dumped to text first, so numbers and nested values are
        // masked as well.
        argText += f.key + "=" + text::masked(f.value.isString() ? f.value.asString() : f.value.dump());
      }
    }
    engine::log::print("callIosStatic " + std::string(className) + "." + std::string(method) + "(" + argText +
                       ") failed: [" + std::to_string(r.error) + "] " + std::string(bridgeErrorName(r.error)));
  }
  return r;
}

int NativeBridge::addCallback(Callback cb) {
  // Handles count up from 1 and are not reused, so a late answer to an old handle cannot reach a
  // newer callback.
  int h = nextHandle_++;
  callbacks_.emplace(h, std::move(cb));
  return h;
}

bool NativeBridge::invokeCallback(int handle, const engine::Value& result) {
  auto it = callbacks_.find(handle);
  if (it == callbacks_.end()) return false;
  // Taken out of the table before it runs, because the callback may itself add or drop callbacks,
  // or answer the same handle again, which then finds nothing.
  Callback cb = std::move(it->second);
  callbacks_.erase(it);
  cb(result);
  return true;
}

bool NativeBridge::callEntry(std::string_view name) {
  std::function<void()>* fn = nullptr;
  if (name == host::entry::g_ENTER_GAME) fn = &entries_.g_ENTER_GAME;
  else if (name == host::entry::g_ThirdSwitchAccount) fn = &entries_.g_ThirdSwitchAccount;
  else if (name == host::entry::g_GetUserId) fn = &entries_.g_GetUserId;
  else if (name == host::entry::g_exitGame) fn = &entries_.g_exitGame;
  // An unknown name leaves fn null; a known but unset one points to an empty function, and calling
  // that would throw.
  if (!fn || !*fn) {
    engine::log::warn("native entry not set:", name);
    return false;
  }
  // The host calls from its own code: a throwing entry must not unwind into it.
  std::function<void()> run = *fn;
  // run is a copy, so an entry may replace its own slot while running. True means the entry was
  // found and started, even if it threw.
  engine::guarded(name, run);
  return true;
}

}  // namespace native
