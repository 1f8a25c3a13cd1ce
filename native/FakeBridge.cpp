/*
 * Each bridge call is first appended to the call log and then looked up among the scripted
 * answers, so a test sets answers before the call and inspects the arguments after it. Answers are
 * keyed by class and method alone; arguments and signature do not influence which one comes back.
 * Answering a callback starts from the log too: the newest matching call is found, a pending
 * handle is picked from its arguments, and invokeCallback uses it up.
 */
#include "native/FakeBridge.h"

#include <algorithm>

namespace native {
namespace {
std::string key(std::string_view className, std::string_view method) {
  return std::string(className) + "." + std::string(method);
}
}  // namespace

void FakeBridge::answer(std::string_view className, std::string_view method, BridgeResult result) {
  std::string k = key(className, method);
  // A second answer for the same class and method replaces the first, so scripted() finds at most
  // one entry per key.
  auto it = std::find_if(answers_.begin(), answers_.end(), [&](const auto& a) { return a.first == k; });
  if (it != answers_.end())
    it->second = std::move(result);
  else
    answers_.emplace_back(std::move(k), std::move(result));
}

bool FakeBridge::called(std::string_view className, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return c.className == className && c.method == method; });
}

const FakeBridge::Call* FakeBridge::lastCall(std::string_view className, std::string_view method) const {
  // Walks backwards so that the newest call wins. The pointer leads into calls_, and the next
  // recorded call may move that vector's storage, so use it before calling again.
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->className == className && it->method == method) return &*it;
  return nullptr;
}

std::optional<int> FakeBridge::callbackOf(const Call& call) const {
  auto pending = [this](const engine::Value& v) -> std::optional<int> {
    // An integer counts as a callback only while its handle is registered; once answered or
    // dropped, the same recorded call yields nothing.
    if (v.isInt() && hasCallback(static_cast<int>(v.asInt()))) return static_cast<int>(v.asInt());
    return std::nullopt;
  };
  if (call.args.isRecord()) {
    if (const engine::Value* cb = call.args.find("callback"))
      if (auto h = pending(*cb)) return h;
    for (const auto& f : call.args.asRecord())
      if (auto h = pending(f.value)) return h;
  } else if (call.args.isList()) {
    for (const auto& v : call.args.asList())
      if (auto h = pending(v)) return h;
  }
  return std::nullopt;
}

bool FakeBridge::answerCallback(std::string_view className, std::string_view method, const engine::Value& text) {
  const Call* call = lastCall(className, method);
  if (!call) return false;
  std::optional<int> handle = callbackOf(*call);
  return handle && invokeCallback(*handle, text);
}

BridgeResult FakeBridge::scripted(std::string_view className, std::string_view method) const {
  std::string k = key(className, method);
  for (const auto& [name, result] : answers_)
    if (name == k) return result;
  return BridgeResult::failure(BridgeError::MethodNotFound);
}

BridgeResult FakeBridge::doCallAndroid(std::string_view className, std::string_view method,
                                       const engine::Value::List& args, std::string_view signature) {
  // Recorded before the lookup, so a call that fails for want of an answer is in the log as well.
  calls_.push_back({std::string(className), std::string(method), engine::Value(args), std::string(signature)});
  return scripted(className, method);
}

BridgeResult FakeBridge::doCallIos(std::string_view className, std::string_view method, const engine::Value& args) {
  calls_.push_back({std::string(className), std::string(method), args, {}});
  return scripted(className, method);
}

}  // namespace native
