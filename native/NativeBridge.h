#pragma once
// The calls into the phone application's own code: static methods of its
// Android classes and class methods of its iOS classes. A desktop build has
// no such code (DesktopBridge); tests play the phone's answers (FakeBridge).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace native {

// The engine's target-platform codes.
namespace TargetPlatform {
inline constexpr int Windows = 0, Linux = 1, Mac = 2, Android = 3, IPhone = 4, IPad = 5, BlackBerry = 6, NaCl = 7,
                     Emscripten = 8, Tizen = 9, WinRT = 10, WP8 = 11;
}
// "linux" for this desktop build; "ios" for both iPhone and iPad.
std::string_view platformName(int target);
inline bool isIos(int target) { return target == TargetPlatform::IPhone || target == TargetPlatform::IPad; }

// Error codes of a failed bridge call.
namespace BridgeError {
inline constexpr int InvalidParameters = -1, ClassNotFound = -2, MethodNotFound = -3, ExceptionOccurred = -4,
                     InvalidMethodSignature = -5;
}
// "INVALID PARAMETERS", "CLASS NOT FOUND", ... or "UNKNOWN".
std::string_view bridgeErrorName(int code);

// Success and the method's result, or failure and a negative error code.
struct BridgeResult {
  bool ok = false;
  engine::Value value;
  int error = 0;
  static BridgeResult success(engine::Value v = {}) { return {true, std::move(v), 0}; }
  static BridgeResult failure(int code) { return {false, {}, code}; }
};

class NativeBridge {
 public:
  using Callback = std::function<void(const engine::Value&)>;
  virtual ~NativeBridge() = default;

  virtual int targetPlatform() const = 0;

  // Android: a static method; signature in JNI notation ("()Ljava/lang/String;",
  // "()I", "(Ljava/lang/String;)I"). A callback travels as a handle (addCallback).
  BridgeResult callAndroidStatic(std::string_view className, std::string_view method, const engine::Value::List& args,
                                 std::string_view signature);
  // iOS: a class method with a record of named arguments (null for none).
  // A failure prints the class, the method, the argument names and the
  // error; argument values are masked, they may be personal data.
  BridgeResult callIosStatic(std::string_view className, std::string_view method, const engine::Value& args = {});

  // Keeps a callback for the native side and gives its handle; the native
  // side answers through invokeCallback, once.
  int addCallback(Callback cb);
  bool invokeCallback(int handle, const engine::Value& result);
  bool hasCallback(int handle) const { return callbacks_.count(handle) != 0; }
  // Forgets a callback the host will never answer (its call failed).
  void dropCallback(int handle) { callbacks_.erase(handle); }

  // The global functions the host calls into the client. Later parts of the
  // client set them; one left unset does nothing when called.
  struct Entries {
    std::function<void()> g_ENTER_GAME;          // the channel SDK finished its login
    std::function<void()> g_ThirdSwitchAccount;  // the channel SDK switched accounts
    std::function<void()> g_GetUserId;           // the host asks for the account id
    std::function<void()> g_exitGame;            // the host ends the application
  };
  Entries& entries() { return entries_; }
  // The host's call of a global by name (native::host::entry). False for an
  // unknown or unset name, with a log line.
  bool callEntry(std::string_view name);

 protected:
  virtual BridgeResult doCallAndroid(std::string_view className, std::string_view method,
                                     const engine::Value::List& args, std::string_view signature) = 0;
  virtual BridgeResult doCallIos(std::string_view className, std::string_view method, const engine::Value& args) = 0;

 private:
  std::map<int, Callback> callbacks_;
  int nextHandle_ = 1;
  Entries entries_;
};

// The Linux desktop: no application classes behind the bridge, so every
// call fails with CLASS NOT FOUND; the callers take their desktop answers
// without calling.
class DesktopBridge final : public NativeBridge {
 public:
  int targetPlatform() const override { return TargetPlatform::Linux; }

 protected:
  BridgeResult doCallAndroid(std::string_view, std::string_view, const engine::Value::List&, std::string_view) override {
    return BridgeResult::failure(BridgeError::ClassNotFound);
  }
  BridgeResult doCallIos(std::string_view, std::string_view, const engine::Value&) override {
    return BridgeResult::failure(BridgeError::ClassNotFound);
  }
};

}  // namespace native
