// Account protection end to end: the local login server asks a protected
// account's login for verification, the login scene opens the dialog the
// answer names, and the player's answers, SMS requests and password reset
// go to the server and back; a passed abnormal-device check ends in the
// hall. Nothing the player typed reaches the log.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/ToolKit.h"
#include "app/hall/login/LoginScene.h"
#include "app/hall/login/view/FreezeTipsDialog.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "app/hall/login/view/ResetAccountDialog.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/LoginWorld.h"

namespace hall {
namespace {

using devserver::LoginWorld;
using engine::Value;

constexpr const char* kAccount = "dev01";
constexpr const char* kPassword = "dev12345";
constexpr const char* kPhone = "13912345678";
constexpr const char* kIdNumber = "11010519491231002X";
constexpr const char* kNewPassword = "newpass77";
constexpr const char* kCode = LoginWorld::kDevSmsCode;

class ProtectionLoopback : public testing::AppUiTest {
 protected:
  void configure() override {
    ASSERT_TRUE(server.start()) << server.error();
    world = std::make_unique<LoginWorld>(server, LoginWorld::Options{""});
    std::string port = std::to_string(server.login().port());
    Value group = Value::record({{"loginHost", "127.0.0.1"}, {"loginPort", port}, {"updateHost", "127.0.0.1:9"},
                                 {"customerServiceHost", "127.0.0.1:9"}});
    Value servers = Value::record({{"1", group}, {"2", group}, {"3", group}});
    Value endpoints = Value::record({{"groups", Value::record({{"A", servers}, {"B", servers}})},
                                     {"reviewLoginHost", "127.0.0.1"},
                                     {"loginFallbackAddresses", Value::list({"127.0.0.1"})}});
    ASSERT_TRUE(engine::FileUtils::createDirectories(overDir() + "app/config"));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/endpoints.json", endpoints.dump()));
    // Loopback answers take real time; the manual clock must not time them out.
    std::string text = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/config/login.json").value();
    Value settings = Value::parseJson(text).value();
    settings["stepTimeoutSeconds"] = 600;
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/login.json", settings.dump()));
  }
  void TearDown() override {
    loginScene.reset();
    AppUiTest::TearDown();
    server.stop();
  }

  // The login scene logs the stored account in when it enters.
  void enterLoginScene() {
    loginScene = LoginScene::create(*ctx);
    ASSERT_TRUE(ctx->loginController);
    ctx->loginController->saveAccountForResetPwd(kAccount, kPassword);
    ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::zxr);
    busOwner.removeAll();
    for (std::string_view name : {MSG_ACCOUNT_UNNORMAL, MSG_PHONE_BINGDING_TPIS, MSG_FREEZE_CLOSE})
      ctx->bus.addMsgCallBack(busOwner, name, [this](std::string_view n, const MsgArgs&) { heard.emplace_back(n); });
    driver.director.replaceScene(loginScene);
    driver.scene = loginScene;
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
      driver.advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return done();
  }
  void pumpFor(double seconds) {
    pumpUntil([] { return false; }, static_cast<int>(seconds * 10));
  }
  template <typename T>
  std::vector<std::shared_ptr<T>> open() const {
    std::vector<std::shared_ptr<T>> out;
    if (!loginScene) return out;
    for (auto& d : loginScene->getDialogs())
      if (auto t = std::dynamic_pointer_cast<T>(d); t && !t->isClosed()) out.push_back(t);
    return out;
  }
  std::size_t heardCount(std::string_view name) const { return std::count(heard.begin(), heard.end(), name); }
  void tapNode(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(driver.centreOf(*n));
    driver.advance(0.05);
  }
  void typeInto(engine::TextField* f, std::string_view text) {
    ASSERT_TRUE(f);
    f->attachWithIME();
    ctx->ui->textInput.insertText(text);
    f->detachWithIME();
  }
  bool inHall() {
    auto* running = dynamic_cast<SceneBase*>(driver.director.getRunningScene());
    return running && running->getSceneName() == "TotalScene";
  }
  std::size_t received(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.login().received()) n += r.name == name;
    return n;
  }
  // Drawn off-screen, with every node its layout names.
  void expectDrawn(engine::Node& dlg, std::string_view layout, const std::string& picture) {
    auto fresh = engine::loadLayout(*ctx->ui, layout);
    ASSERT_TRUE(fresh);
    std::function<void(engine::Node&)> each = [&](engine::Node& n) {
      std::string name = n.getName().substr(0, n.getName().find('@'));
      if (!name.empty()) {
        EXPECT_TRUE(dlg.findDescendant(name)) << layout << ": " << name;
      }
      for (auto& c : n.getChildren()) each(*c);
    };
    each(*fresh);
    EXPECT_FALSE(driver.renderPNG(picture).empty());
  }
  bool flag() const { return ctx->globals.GlobalVerifyController->getOpenViewFlag(); }
  void expectNothingTypedInTheLog(std::initializer_list<std::string_view> secrets) {
    for (const std::string& line : log.lines())
      for (std::string_view s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }

  hall::testing::CatalogueProtocol catalogue;
  devserver::DevServer server{catalogue.protocol()};
  std::unique_ptr<LoginWorld> world;
  std::shared_ptr<LoginScene> loginScene;
  MsgOwner busOwner;
  std::vector<std::string> heard;
};

TEST_F(ProtectionLoopback, AnAbnormalLoginPassesBySmsCodeAndGoesOnToTheHall) {
  world->setPhone(kAccount, kPhone);
  world->protect(kAccount, LoginWorld::Protection{2, 1});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::phone);
  EXPECT_TRUE(flag());
  expectDrawn(*dlg, PhoneVerifyDialog::kLayout, "protection-sms-code");
  EXPECT_FALSE(inHall());

  tapNode(dlg->sendButton());
  EXPECT_EQ(dlg->sendButton()->getTitleText(), "重新获取60");
  ASSERT_TRUE(pumpUntil([&] { return !world->smsSent().empty(); }));
  EXPECT_EQ(world->smsSent()[0], (std::pair<std::string, std::int64_t>{kPhone, 5}));
  ASSERT_TRUE(pumpUntil([&] {
    auto t = toasts();
    return std::find(t.begin(), t.end(), "发送成功") != t.end();
  }));
  EXPECT_FALSE(fw().hasLoadingDialog());
  EXPECT_FALSE(dlg->sendButton()->isEnabled()) << "the cool-down runs";

  typeInto(dlg->field(), kCode);
  tapNode(dlg->node("btn_conf_pho"));
  tapNode(dlg->node("btn_conf_pho"));
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  EXPECT_EQ(received("CS_C2L_ExceptionVerifyReq"), 1u) << "two quick confirms send one answer";
  EXPECT_TRUE(dlg->isClosed());
  EXPECT_FALSE(flag());
  EXPECT_FALSE(world->account(kAccount)->protect) << "the device is verified";
  expectNothingTypedInTheLog({kCode, kPassword});
}

TEST_F(ProtectionLoopback, AFrozenAccountUnfreezesByPhoneAndResetsItsPassword) {
  world->setPhone(kAccount, kPhone);
  world->protect(kAccount, LoginWorld::Protection{1, 1});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<FreezeTipsDialog>().empty(); }));
  driver.advance(0.5);
  auto notice = open<FreezeTipsDialog>()[0];
  EXPECT_TRUE(notice->node("phone_ver")->isVisible());
  expectDrawn(*notice, FreezeTipsDialog::kLayout, "protection-freeze-notice");
  tapNode(notice->node("phone_ver")->findDescendant("txt_btn"));
  driver.advance(0.5);
  ASSERT_EQ(open<PhoneVerifyDialog>().size(), 1u);
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::phone_freeze);
  tapNode(dlg->sendButton());
  ASSERT_TRUE(pumpUntil([&] { return !world->smsSent().empty(); }));
  EXPECT_EQ(world->smsSent()[0].second, 4);

  typeInto(dlg->field(), kCode);
  tapNode(dlg->node("btn_conf_pho"));
  ASSERT_TRUE(pumpUntil([&] { return !open<ResetAccountDialog>().empty(); }));
  EXPECT_TRUE(dlg->isClosed());
  EXPECT_TRUE(notice->isClosed()) << "MSG_FREEZE_CLOSE closed the notice";
  EXPECT_FALSE(flag());
  driver.advance(0.5);
  auto reset = open<ResetAccountDialog>()[0];
  EXPECT_EQ(reset->account(), kPhone);
  expectDrawn(*reset, ResetAccountDialog::kLayout, "protection-reset");

  reset->field(1)->setString(kNewPassword);
  reset->field(2)->setString(kNewPassword);
  tapNode(reset->node("btn_conf_pho"));
  ASSERT_TRUE(pumpUntil([&] { return reset->isClosed(); }));
  AccountPtr newest = ctx->loginController->gameDataCtl().getLastAccountData();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->account, kPhone);
  EXPECT_EQ(newest->password, GameDataController::loginDigest(kNewPassword));
  EXPECT_TRUE(world->account(kPhone)) << "the server re-keyed the account under its phone";
  EXPECT_FALSE(inHall());

  // The new password logs in.
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  expectNothingTypedInTheLog({kCode, kPassword, kNewPassword});
}

TEST_F(ProtectionLoopback, AnIdNumberPassesAndTheBindingTipFollowsThreeSecondsLater) {
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  EXPECT_EQ(dlg->kind(), PhoneVerifyDialog::id);
  EXPECT_FALSE(dlg->sendButton()->isVisible());
  typeInto(dlg->field(), kIdNumber);
  tapNode(dlg->node("btn_conf_id"));
  ASSERT_TRUE(pumpUntil([&] { return dlg->isClosed(); }));
  EXPECT_EQ(heardCount(MSG_PHONE_BINGDING_TPIS), 0u);
  pumpUntil([&] { return heardCount(MSG_PHONE_BINGDING_TPIS) > 0; }, 40);
  EXPECT_EQ(heardCount(MSG_PHONE_BINGDING_TPIS), 1u);
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  expectNothingTypedInTheLog({kIdNumber, kPassword});
}

TEST_F(ProtectionLoopback, AWrongLastAnswerShowsTheFailedAlertWhoseButtonEndsTheApplication) {
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return !open<PhoneVerifyDialog>().empty(); }));
  driver.advance(0.5);  // grown in
  auto dlg = open<PhoneVerifyDialog>()[0];
  typeInto(dlg->field(), "110105194912310000");
  tapNode(dlg->node("btn_conf_id"));
  std::shared_ptr<DlgAlert> alert;
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& box : open<DlgAlert>())
      if (auto* t = dynamic_cast<engine::Text*>(box->node("label_title")); t && t->getString() == "验证失败") alert = box;
    return alert != nullptr;
  }));
  EXPECT_FALSE(dlg->isClosed());
  driver.tapAt({12, 12});
  driver.advance(0.1);
  EXPECT_FALSE(alert->isClosed());
  tapNode(alert->node("btn_only_one"));
  EXPECT_TRUE(driver.director.isEnded());
}

// The flag: a second verification answer while a dialog is open opens
// none; once it closed the next one does; after a time-out answer none.
TEST_F(ProtectionLoopback, OneProtectionDialogAtATimeAndNoneAfterATimeOut) {
  world->protect(kAccount, LoginWorld::Protection{2, 2, "", kIdNumber});
  enterLoginScene();
  ASSERT_TRUE(pumpUntil([&] { return heardCount(MSG_ACCOUNT_UNNORMAL) == 1 && !open<PhoneVerifyDialog>().empty(); }));
  auto first = open<PhoneVerifyDialog>()[0];
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2L_SRP6_2_Req") == 2; }));
  pumpFor(1);
  EXPECT_EQ(heardCount(MSG_ACCOUNT_UNNORMAL), 1u);
  EXPECT_EQ(open<PhoneVerifyDialog>().size(), 1u);

  first->closeDialog();
  EXPECT_FALSE(flag());
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return open<PhoneVerifyDialog>().size() == 1; }));
  auto second = open<PhoneVerifyDialog>()[0];
  EXPECT_NE(second, first);
  second->closeDialog();

  // The login server's time-out answer after the proof.
  server.login().on("CS_C2L_SRP6_2_Req").once().answer([](const devserver::Received&) {
    return devserver::Answer{{{"CS_L2C_LoginAck", Value::record({{"m_nResult", -2}})}}};
  });
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return flag(); }));
  std::size_t proofs = received("CS_C2L_SRP6_2_Req");
  ctx->loginController->login();
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2L_SRP6_2_Req") == proofs + 1; }));
  pumpFor(1);
  EXPECT_TRUE(open<PhoneVerifyDialog>().empty());
}

}  // namespace
}  // namespace hall
