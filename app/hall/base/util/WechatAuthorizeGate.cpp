/*
 * Passes an attempt on only outside the cool-down, raising the flag before start_ so that nested
 * calls are dropped.
 */
#include "app/hall/base/util/WechatAuthorizeGate.h"

namespace hall {

void WechatAuthorizeGate::getWechatAuthorizeCode(std::function<void(bool ok)> callback) {
  if (coolingDown_) return;
  coolingDown_ = true;
  coolDown_ = scheduler_.scheduleOnce([this](float) { coolingDown_ = false; }, kCoolDownSeconds);
  if (start_) start_(std::move(callback));
}

}  // namespace hall
