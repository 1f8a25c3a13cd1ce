#pragma once
// The "show error tips" action over the bus: MSG_SHOW_ERROR_TIPS with the
// tip id as its one argument. The callback to run when the tip's alert
// closes cannot travel in a broadcast value, so it is held here while the
// broadcast is delivered (the bus calls its listeners before sendMsg
// returns); the listener that shows the tip takes it with takeCallback().
// A callback nobody takes is dropped with the broadcast, as when the login
// scene hears the tip and shows nothing.
// Owned by the application context beside the bus it sends on.
#include <functional>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitInput.h"

namespace hall {

class ErrorTipsBroadcast {
 public:
  explicit ErrorTipsBroadcast(MsgEvent& bus) : bus_(bus) {}
  ErrorTipsBroadcast(const ErrorTipsBroadcast&) = delete;
  ErrorTipsBroadcast& operator=(const ErrorTipsBroadcast&) = delete;

  void send(int tipId, std::function<void()> onClosed = {});
  // For the input checks: ToolKit::onEditIsPasswordOK(text, tips.action(), ...).
  ShowErrorTips action();

  // Inside a MSG_SHOW_ERROR_TIPS listener: the callback of the broadcast
  // being delivered, once; empty when it had none or was taken.
  std::function<void()> takeCallback();

 private:
  MsgEvent& bus_;
  std::function<void()> pending_;
};

}  // namespace hall
