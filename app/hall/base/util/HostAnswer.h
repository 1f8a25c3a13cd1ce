#pragma once
// A text the native host delivers through a callback reaches its caller
// 0.1 s later, on the running scene: an action on that scene waits and then
// calls. With no scene running the answer is dropped; a scene that leaves
// before the delay takes the pending answer with it.
#include <functional>
#include <string>

#include "engine/base/Value.h"
#include "native/NativeBridge.h"

namespace engine {
class Director;
}

namespace hall {

using HostTextCallback = std::function<void(const std::string& text)>;

inline constexpr double kHostAnswerDelay = 0.1;

// The answer as text: strings as they are, null as "", anything else in
// JSON form.
std::string hostText(const engine::Value& answer);

void passOnLater(engine::Director& director, HostTextCallback callback, std::string text);

// A bridge callback that passes its answer on this way. The director must
// outlive the handle.
native::NativeBridge::Callback passedOnLater(engine::Director& director, HostTextCallback callback);

}  // namespace hall
