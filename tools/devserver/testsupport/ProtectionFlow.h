/*
 * Drives the login dialogs by taps and typing and checks what the client shows, sends and logs.
 * configure starts both servers and writes three settings files carrying their ports into the
 * override folder. enterLoginScene then stores an account, listens on the bus and makes the login
 * scene the running one; until it has run, open finds no dialogs. pumpUntil alternates a 0.1 s
 * frame with a wait for the servers, so the manual clock does not outrun real answers. The helpers
 * share the inherited ctx and driver, the scene, and the message names kept in heard.
 */
#pragma once
// The whole client with the login scene against the local login server: the
// hall core on a headless driver, the login world in memory behind the
// shipped settings (its port, no step time-outs), the stored account logged
// in when the scene enters, and helpers to find, tap and draw the dialogs.
#include <gtest/gtest.h>

#include <chrono>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/FreezeTipsDialog.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "app/hall/login/view/ResetAccountDialog.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

// The world's seeded account.
inline constexpr const char* kAccount = "dev01";
inline constexpr const char* kPassword = "dev12345";

class ProtectionFlow : public AppUiTest {
 protected:
  using Value = engine::Value;

  void SetUp() override {
    AppUiTest::SetUp();
    makeLoginServices();
  }

  void configure() override {
    // Both servers start before anything is written, because the files below carry their ports.
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(web.start()) << web.error();
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{""});
    std::string port = std::to_string(server.login().port());
    Value group = Value::record({{"loginHost", "127.0.0.1"}, {"loginPort", port}, {"updateHost", "127.0.0.1:9"},
                                 {"customerServiceHost", "127.0.0.1:9"}});
    // The same group stands under A and B and under keys 1 to 3, so whichever of these the client
    // picks leads to the local login server.
    Value servers = Value::record({{"1", group}, {"2", group}, {"3", group}});
    Value endpoints = Value::record({{"groups", Value::record({{"A", servers}, {"B", servers}})},
                                     {"reviewLoginHost", "127.0.0.1"},
                                     {"loginFallbackAddresses", Value::list({"127.0.0.1"})}});
    ASSERT_TRUE(engine::FileUtils::createDirectories(overDir() + "app/config"));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/endpoints.json", endpoints.dump()));
    // The maintenance check asks the local web server.
    std::string webText =
        engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/config/HttpEndpoints.json").value();
    // 14 is the length of the text searched for; the loop runs on until no occurrence is left.
    for (auto p = webText.find("127.0.0.1:9080"); p != std::string::npos; p = webText.find("127.0.0.1:9080", p))
      webText.replace(p, 14, "127.0.0.1:" + std::to_string(web.port()));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/HttpEndpoints.json", webText));
    // Loopback answers take real time; the manual clock must not time them out.
    std::string text = engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/app/config/login.json").value();
    Value settings = Value::parseJson(text).value();
    // 600 s is well beyond the 60 s that a default pumpUntil can advance. The other shipped login
    // settings are kept.
    settings["stepTimeoutSeconds"] = 600;
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(overDir() + "app/config/login.json", settings.dump()));
  }
  void TearDown() override {
    loginScene.reset();
    AppUiTest::TearDown();
    // The client's kept-alive web connection goes first.
    ctx.reset();
    server.stop();
    web.stop();
  }

  // The login scene logs the stored account in when it enters.
  void enterLoginScene(const std::string& account = kAccount, const std::string& password = kPassword) {
    loginScene = LoginScene::create(*ctx);
    ASSERT_TRUE(ctx->loginController);
    ctx->loginController->saveAccountForResetPwd(account, password);
    ToolKit::setLoginType(*ctx->userDefault, GlobalDefine::LoginType::zxr);
    busOwner.removeAll();
    // The handlers are registered before the scene is replaced, so messages sent while it enters
    // are recorded too. heard is not cleared here, so heardCount also includes an earlier entry.
    for (std::string_view name : {MSG_ACCOUNT_UNNORMAL, MSG_PHONE_BINGDING_TPIS, MSG_FREEZE_CLOSE})
      ctx->bus.addMsgCallBack(busOwner, name, [this](std::string_view n, const MsgArgs&) { heard.emplace_back(n); });
    driver.director.replaceScene(loginScene);
    driver.scene = loginScene;
  }
  // Tests the condition before each frame, so one that already holds costs no frame. The default
  // 600 frames are 60 s of manual time. The settle result can be dropped because a settle that
  // runs out of time records a test failure itself.
  bool pumpUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
      driver.advance(0.1);
      (void)devserver::testing::Peers::of(server, *ctx, web).settle();
    }
    return done();
  }
  // Counts whole frames and cuts off the rest: 0.25 s gives 2 frames, and less than 0.1 s gives
  // none.
  void pumpFor(double seconds) {
    pumpUntil([] { return false; }, static_cast<int>(seconds * 10));
  }
  // Collects the scene's dialogs of type T, or derived from it, that are not closed. The shared
  // pointers keep a dialog alive while a test holds the result.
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
    // One short frame follows the tap, without settling the servers; an answer from them needs
    // pumpUntil or pumpFor.
    driver.advance(0.05);
  }
  void typeInto(engine::TextField* f, std::string_view text) {
    ASSERT_TRUE(f);
    // The text goes in through the shared text input and not through the field, so the field has
    // to be attached first.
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
      // The part from '@' on is cut before the search, so "title@2" is looked up as "title". A
      // node left without a name is skipped, but its children are still visited.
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
    // An empty string would be found at position 0 of any line and fail the check, so pass real
    // text.
    for (const std::string& line : log.lines())
      for (std::string_view s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }

  // Declaration order matters: the server is built from the catalogue's protocol, and the world,
  // which is given the server, is destroyed before it.
  CatalogueProtocol catalogue;
  devserver::DevServer server{catalogue.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> world;
  std::shared_ptr<LoginScene> loginScene;
  MsgOwner busOwner;
  std::vector<std::string> heard;
};

}  // namespace hall::testing
