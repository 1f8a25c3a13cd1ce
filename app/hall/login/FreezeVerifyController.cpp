#include "app/hall/login/FreezeVerifyController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/AppContext.h"
#include <algorithm>
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/toolkit/ToolKitDevice.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/ToolKitNodes.h"
#include "engine/base/Log.h"
#include "engine/ui/Text.h"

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

namespace {
// The link orange darkened to read on the tip's paper.
constexpr engine::Color3B kNumberOnPaper{196, 78, 10};

// A node's children's extent in its own space (a label button is a bare
// node holding its text and underline).
engine::Rect extentOf(const engine::Node& n) {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const auto& c : n.getChildren()) {
    engine::Affine m = c->nodeToParentTransform();
    engine::Size s = c->getContentSize();
    for (engine::Vec2 p : {engine::Vec2{0, 0}, engine::Vec2{s.width, s.height}}) {
      engine::Vec2 q = m.apply(p);
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
  }
  if (x1 < x0) return {};
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The number on a line of its own under the tip, the two lines centred
// where the tip alone was.
void placeUnderTip(engine::Node& area, engine::Node& number) {
  engine::Text* tip = DlgAlert::tipText(&area);
  if (!tip || !tip->getParent()) return;
  constexpr float kGap = 6;
  const engine::Size t = tip->getContentSize();
  const engine::Rect n = extentOf(number);
  const float half = (n.size.height + kGap) / 2;
  tip->setPosition(tip->getPosition().x, tip->getPosition().y + half);
  // Through the parents, not the world: the dialog is still growing in.
  engine::Affine toArea = engine::Affine::identity();
  for (engine::Node* p = tip; p && p != &area; p = p->getParent()) toArea = p->nodeToParentTransform() * toArea;
  // The tip's box may be taller than its line: go by where the line is.
  const float line = std::min(t.height, tip->getAutoRenderSize().height);
  const engine::TextVAlign v = tip->getTextVerticalAlignment();
  const float bottom = v == engine::TextVAlign::Top ? t.height - line : v == engine::TextVAlign::Center ? (t.height - line) / 2 : 0;
  engine::Vec2 below = toArea.apply({t.width / 2, bottom});
  // The number node's origin sits where its extent's corner must go.
  number.setPosition(0, 0);
  engine::Vec2 origin = number.nodeToParentTransform().apply({0, 0});
  number.setPosition(below.x - n.size.width / 2 - n.minX() - origin.x, below.y - kGap - n.size.height - n.minY() - origin.y);
}
}  // namespace

std::shared_ptr<DlgAlert> FreezeVerifyController::showVerifyFailedAlert(UiFramework& fw,
                                                                        const std::string& serviceNumber,
                                                                        std::function<void()> exitApp,
                                                                        std::function<void()> callService) {
  auto box = DlgAlert::showTipsAlert(fw, {std::string(kFailedTitle), std::string(kFailedText), kFailedFontSize, {}});
  box->enableTouch(false);
  box->setSingleBtn("确定", std::move(exitApp));
  if (engine::Node* area = box->getContentLayout()) {
    if (auto number = ToolKitNodes::getLabelBtn(fw, {serviceNumber, kNumberOnPaper, kFailedFontSize}, std::move(callService))) {
      number->setName("btn_service_number");
      area->addChild(number);
      placeUnderTip(*area, *number);
    }
  }
  return box;
}

}  // namespace hall
