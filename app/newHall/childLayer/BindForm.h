#pragma once
// The binding forms' common end: each tells the result of its own request,
// "绑定成功!" and it closes, or the code's tip and it stays open. An
// acknowledgement while no request of the form is out is another's.
#include <string_view>

#include "app/newHall/childLayer/WalletWindow.h"
#include "engine/base/Value.h"

namespace hall::childLayer {

class BindForm : public WalletWindow {
 public:
  static constexpr std::string_view kIncomplete = "您输入的信息不完整，请核对后重新提交";
  static constexpr std::string_view kBound = "绑定成功!";

  using WalletWindow::WalletWindow;

  bool waiting() const { return waiting_; }

 protected:
  // The form's acknowledgement on the bus ends its request.
  void listenForAck(std::string_view msg);

  bool waiting_ = false;

 private:
  void onAck(const engine::Value& ack);
};

}  // namespace hall::childLayer
