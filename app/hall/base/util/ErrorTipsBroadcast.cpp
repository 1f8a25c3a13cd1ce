#include "app/hall/base/util/ErrorTipsBroadcast.h"

#include <utility>

namespace hall {

void ErrorTipsBroadcast::send(int tipId, std::function<void()> onClosed) {
  // A listener may send a tip of its own; the outer callback waits for it.
  auto outer = std::exchange(pending_, std::move(onClosed));
  bus_.sendMsg(MSG_SHOW_ERROR_TIPS, static_cast<std::int64_t>(tipId));
  pending_ = std::move(outer);
}

ShowErrorTips ErrorTipsBroadcast::action() {
  return [this](int tipId, std::function<void()> onClosed) { send(tipId, std::move(onClosed)); };
}

std::function<void()> ErrorTipsBroadcast::takeCallback() { return std::exchange(pending_, {}); }

}  // namespace hall
