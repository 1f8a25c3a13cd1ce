/*
 * Matches a bus acknowledgement to the form's pending request: waiting_ is cleared before the code
 * is read, so a failed form can submit again. A missing code counts as failure.
 */
#include "app/newHall/childLayer/BindForm.h"

#include <cstdint>

namespace hall::childLayer {

void BindForm::listenForAck(std::string_view msg) {
  services_.bus.addMsgCallBack(busOwner_, msg, [this](std::string_view, const MsgArgs& a) {
    onAck(a.empty() ? engine::Value() : a[0]);
  });
}

void BindForm::onAck(const engine::Value& ack) {
  if (!waiting_) return;
  waiting_ = false;
  const std::int64_t code = ack.getInt("m_nRetCode", -1);
  if (code != 0) {
    showErrorTip(code);
    return;
  }
  toast(kBound);
  close();
}

}  // namespace hall::childLayer
