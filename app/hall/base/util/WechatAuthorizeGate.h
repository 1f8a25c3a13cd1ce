#pragma once
// Starts WeChat authorisations with a cool-down: a tap within 5 s of the
// last started attempt is dropped without a word and its callback is never
// called, so an impatient player cannot start two authorisations at once.
// The cool-down runs on the scheduler (a ManualClock in tests).
#include <functional>

#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Scheduler.h"

namespace hall {

class WechatAuthorizeGate {
 public:
  static constexpr double kCoolDownSeconds = 5;

  WechatAuthorizeGate(engine::Scheduler& scheduler, WechatAuthorizeStart start)
      : scheduler_(scheduler), start_(std::move(start)) {}
  ~WechatAuthorizeGate() { scheduler_.unschedule(coolDown_); }
  WechatAuthorizeGate(const WechatAuthorizeGate&) = delete;
  WechatAuthorizeGate& operator=(const WechatAuthorizeGate&) = delete;

  // The callback gets true when the WeChat data are in, else false.
  void getWechatAuthorizeCode(std::function<void(bool ok)> callback);
  bool isCoolingDown() const { return coolingDown_; }

 private:
  engine::Scheduler& scheduler_;
  WechatAuthorizeStart start_;
  bool coolingDown_ = false;
  engine::TimerHandle coolDown_;
};

}  // namespace hall
