#pragma once
// One verification answer in flight at a time. The mark clears with the
// server's answer, when the login connection closes (no answer can come any
// more), or after 10 s, so one lost answer never blocks confirm for good.
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"

namespace hall {

class VerifyAnswerGuard {
 public:
  static constexpr double kAnswerTimeoutSeconds = 10;

  VerifyAnswerGuard(engine::Scheduler& scheduler, MsgEvent& bus);
  ~VerifyAnswerGuard();
  VerifyAnswerGuard(const VerifyAnswerGuard&) = delete;
  VerifyAnswerGuard& operator=(const VerifyAnswerGuard&) = delete;

  bool inFlight() const { return inFlight_; }
  // An answer went out.
  void sent();
  // Its answer came (or nothing can come any more).
  void clear();

 private:
  engine::Scheduler& scheduler_;
  bool inFlight_ = false;
  engine::TimerHandle timer_;
  MsgOwner busOwner_;
};

}  // namespace hall
