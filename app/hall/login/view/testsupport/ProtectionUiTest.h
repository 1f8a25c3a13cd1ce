#pragma once
// The hall core on a headless driver with the protection controller and the
// SMS counters in place (what the start-up makes before the login scene), and the
// broadcasts of the protection flow recorded.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::testing {

class ProtectionUiTest : public AppUiTest {
 protected:
  void SetUp() override {
    AppUiTest::SetUp();
    ctx->globals.GlobalVerifyController = std::make_shared<FreezeVerifyController>(*ctx->network, ctx->bus);
    fw().setVerify(ctx->globals.GlobalVerifyController);
    ctx->smsCoolTimeList = std::make_unique<SmsCoolTimeList>(driver.director.scheduler());
    for (std::string_view name : {MSG_FREEZE_CLOSE, MSG_PHONE_BINGDING_TPIS, MSG_SHOW_ERROR_TIPS})
      ctx->bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        heard.emplace_back(n, args.empty() ? engine::Value() : args[0]);
      });
  }
  void TearDown() override {
    owner.removeAll();
    AppUiTest::TearDown();
  }

  FreezeVerifyController& verify() { return *ctx->globals.GlobalVerifyController; }
  std::size_t count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& h : heard) n += h.first == name;
    return n;
  }
  // Answers the client sent, as the log names them (the values never are).
  std::size_t answersSent() const { return log.count("send\tCS_C2L_ExceptionVerifyReq"); }
  void answer(std::int64_t code, std::int64_t hasNext = 0) {
    verify().netMsgHandler("CS_L2C_ExceptionVerifyAck",
                           engine::Value::record({{"m_nRetCode", code}, {"m_nHasNextVerify", hasNext}}));
  }
  // The open alert titled "验证失败", if any.
  std::shared_ptr<DlgAlert> failedAlert() {
    for (auto& box : dialogs<DlgAlert>()) {
      auto* title = dynamic_cast<engine::Text*>(box->node("label_title"));
      if (title && title->getString() == FreezeVerifyController::kFailedTitle && !box->isClosed()) return box;
    }
    return nullptr;
  }
  static std::string textOf(engine::Node* n) {
    auto* t = dynamic_cast<engine::Text*>(n);
    return t ? t->getString() : std::string("<no text>");
  }
  void tapNode(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(driver.centreOf(*n));
    driver.advance(0.05);
  }
  // A tap on the backdrop, away from every dialog's content.
  void tapOutside() {
    driver.tapAt({12, 12});
    driver.advance(0.05);
  }

  MsgOwner owner;
  std::vector<std::pair<std::string, engine::Value>> heard;
};

}  // namespace hall::testing
