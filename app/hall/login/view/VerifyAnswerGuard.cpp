/*
 * Keeps a flag and a one-shot timer in step: sent() sets both, and clear(), called by the owner,
 * the timer or the bus callback, drops both.
 */
#include "app/hall/login/view/VerifyAnswerGuard.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/SocketTCP.h"

namespace hall {

VerifyAnswerGuard::VerifyAnswerGuard(engine::Scheduler& scheduler, MsgEvent& bus) : scheduler_(scheduler) {
  bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    if (args.size() >= 2 && args[0] == engine::Value("LOGIN_SERVER") &&
        (args[1] == engine::Value(std::string(SocketTCP::EVENT_CLOSED)) ||
         args[1] == engine::Value(std::string(SocketTCP::EVENT_CLOSE))))
      clear();
  });
}

// The timer's callback uses this object, so it must not outlive it.
VerifyAnswerGuard::~VerifyAnswerGuard() { scheduler_.unschedule(timer_); }

void VerifyAnswerGuard::sent() {
  inFlight_ = true;
  // A second send gets its full 10 s; the first timer would otherwise clear it early.
  scheduler_.unschedule(timer_);
  timer_ = scheduler_.scheduleOnce([this](float) { clear(); }, kAnswerTimeoutSeconds);
}

void VerifyAnswerGuard::clear() {
  inFlight_ = false;
  scheduler_.unschedule(timer_);
  timer_ = {};
}

}  // namespace hall
