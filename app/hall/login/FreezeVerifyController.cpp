#include "app/hall/login/FreezeVerifyController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/ToolKitDevice.h"
#include "app/hall/base/util/ToolKitNodes.h"
#include "engine/base/Log.h"

namespace hall {
namespace {
constexpr std::string_view kLogin = "LOGIN_SERVER";
}  // namespace

FreezeVerifyController::FreezeVerifyController(NetworkCore& network, MsgEvent& bus) : network_(&network), bus_(&bus) {
  auto handler = [this](const std::string& name, const engine::Value& msg, std::int64_t) { netMsgHandler(name, msg); };
  for (std::string_view name : {"CS_L2C_ExceptionVerifyAck", "CS_L2C_ResetPassword_Ack"})
    network.dispatcher().registerNetMsgCallback(netOwner_, ConnectionId(kLogin), name, handler);
}

void FreezeVerifyController::send(std::string_view name, const std::string& value) {
  // The value is a code, an ID number, an answer or a password: never logged.
  engine::log::print("FreezeVerifyController: send", name);
  if (!network_) return;
  (void)network_->connections().send2Server(kLogin, name, {value});
}

void FreezeVerifyController::sendVerifyStr(const std::string& answer) { send("CS_C2L_ExceptionVerifyReq", answer); }

void FreezeVerifyController::resetPassword(const std::string& password) { send("CS_C2L_ResetPassword_Req", password); }

void FreezeVerifyController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  if (!bus_) return;
  engine::log::print("FreezeVerifyController: received", name, msg.getInt("m_nRetCode"));
  if (name == "CS_L2C_ExceptionVerifyAck") {
    bus_->sendMsg(MSG_VERIFY_NOTICE, msg);
  } else if (name == "CS_L2C_ResetPassword_Ack") {
    bus_->sendMsg(MSG_RESET_PASSWD_NOTICE, msg);
  }
}

std::shared_ptr<DlgAlert> FreezeVerifyController::showVerifyFailedAlert(AppContext& ctx) {
  if (!ctx.uiFramework) return nullptr;
  AppContext* c = &ctx;
  return showVerifyFailedAlert(
      *ctx.uiFramework, ToolKitDevice::customerServiceNumber(ctx),
      [c] {
        if (c->network) c->network->dispatcher().onExitApp();
      },
      [c] { ToolKitDevice::showPhoneCall(*c); });
}

std::shared_ptr<DlgAlert> FreezeVerifyController::showVerifyFailedAlert(UiFramework& fw,
                                                                        const std::string& serviceNumber,
                                                                        std::function<void()> exitApp,
                                                                        std::function<void()> callService) {
  auto box = DlgAlert::showTipsAlert(fw, {std::string(kFailedTitle), std::string(kFailedText), kFailedFontSize, {}});
  box->enableTouch(false);
  box->setSingleBtn("确定", std::move(exitApp));
  if (engine::Node* area = box->getContentLayout()) {
    if (auto number = ToolKitNodes::getLabelBtn(fw, {serviceNumber, {}, kFailedFontSize}, std::move(callService))) {
      number->setName("btn_service_number");
      number->setPosition({145, 0});
      area->addChild(number);
    }
  }
  return box;
}

}  // namespace hall
