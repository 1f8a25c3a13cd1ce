#pragma once
// A phone for tests: plays the answers scripted per class and method and
// records every call. Unscripted calls fail with METHOD NOT FOUND.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/NativeBridge.h"

namespace native {

class FakeBridge final : public NativeBridge {
 public:
  struct Call {
    std::string className;
    std::string method;
    engine::Value args;     // a list on Android, a record (or null) on iOS
    std::string signature;  // Android only
  };

  explicit FakeBridge(int target = TargetPlatform::Android) : target_(target) {}
  int targetPlatform() const override { return target_; }
  void setTargetPlatform(int target) { target_ = target; }

  void answer(std::string_view className, std::string_view method, BridgeResult result);
  void answerValue(std::string_view className, std::string_view method, engine::Value v) {
    answer(className, method, BridgeResult::success(std::move(v)));
  }
  void fail(std::string_view className, std::string_view method, int code) {
    answer(className, method, BridgeResult::failure(code));
  }

  const std::vector<Call>& calls() const { return calls_; }
  bool called(std::string_view className, std::string_view method) const;
  // The newest recorded call of class.method, or null.
  const Call* lastCall(std::string_view className, std::string_view method) const;
  // The callback handle a recorded call carries: the iOS field "callback",
  // else its first argument that is a pending handle.
  std::optional<int> callbackOf(const Call& call) const;
  // Plays the host answering the newest call of class.method through its
  // callback; false when there is no such call or callback.
  bool answerCallback(std::string_view className, std::string_view method, const engine::Value& text);

 protected:
  BridgeResult doCallAndroid(std::string_view className, std::string_view method, const engine::Value::List& args,
                             std::string_view signature) override;
  BridgeResult doCallIos(std::string_view className, std::string_view method, const engine::Value& args) override;

 private:
  BridgeResult scripted(std::string_view className, std::string_view method) const;
  int target_;
  std::vector<std::pair<std::string, BridgeResult>> answers_;  // "class.method"
  std::vector<Call> calls_;
};

}  // namespace native
