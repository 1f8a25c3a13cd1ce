// The hall scene of the real client against the local servers, on the
// manual clock: a guest logs in, then the hall server goes silent, pushes
// kicks and notices, and the hall shows what the player needs.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <set>

#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/view/MainScene.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HallPushes.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

class HallSceneLoopback : public testing::AppUiTest {
 protected:
  HallSceneLoopback() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
  }
  void TearDown() override {
    AppUiTest::TearDown();
    ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), server.login().port(), web.port()));
  }

  // The application's road to the hall: the login scene logs a guest in.
  TotalScene* enterHall() {
    makeLoginServices();
    fw().adapter().replaceScene(LoginScene::kModule);
    driver.advance(0.02, 0.01);
    if (!pumpUntil([&] { return classNameOf(driver.director.getRunningScene()) == "TotalScene"; })) return nullptr;
    auto* hall = static_cast<TotalScene*>(driver.director.getRunningScene());
    driver.scene = std::static_pointer_cast<engine::Scene>(hall->shared_from_this());
    return hall;
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) frame(0.1);
    return done();
  }
  void frame(double seconds) {
    driver.advance(seconds, seconds);
    collectToasts();
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  void collectToasts() {
    if (auto* now = driver.director.getRunningScene())
      for (auto& c : now->getChildren())
        if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get()))
          if (seen.insert(t).second) shownToasts.push_back(t->text());
  }
  bool toasted(std::string_view text) const {
    return std::find(shownToasts.begin(), shownToasts.end(), text) != shownToasts.end();
  }
  std::vector<std::shared_ptr<DlgAlert>> alerts() const {
    std::vector<std::shared_ptr<DlgAlert>> out;
    if (auto* s = dynamic_cast<SceneBase*>(driver.director.getRunningScene()))
      for (auto& d : s->getDialogs())
        if (auto a = std::dynamic_pointer_cast<DlgAlert>(d)) out.push_back(a);
    return out;
  }
  std::string loadingText() {
    auto* l = dynamic_cast<ZxrLoadingDialog*>(fw().loadingDialog().get());
    return l ? l->text() : "";
  }

  engine::testing::TempDir dir;
  testing::CatalogueProtocol catalogue;
  devserver::DevServer server{catalogue.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> world;
  std::vector<std::string> shownToasts;
  std::set<const void*> seen;
};

TEST_F(HallSceneLoopback, ASilentHallFailsOnceAndItsDialogReconnects) {
  TotalScene* hall = enterHall();
  ASSERT_TRUE(hall);
  devserver::hallPushes::silence(server.hall());
  ASSERT_TRUE(pumpUntil([&] { return hall->lobbyReconnectStatue() == "fail"; }));
  EXPECT_FALSE(hall->reconnectDlg()) << "the dialog follows 0.1 s later";
  frame(0.11);
  ASSERT_TRUE(hall->reconnectDlg());
  EXPECT_EQ(alerts().size(), 1u);
  // The device loses its network too: still one dialog.
  ctx->network->connectionState().onDisconnected();
  frame(0.2);
  EXPECT_EQ(alerts().size(), 1u);
  ctx->network->connectionState().onConnected();

  // 重连 while the hall is still silent: the renewed login waits, so the
  // loading dialog is seen before the hall answers it.
  const int accepted = server.hall().accepted();
  driver.tapAt(engine::testing::UiDriver::centreOf(*hall->reconnectDlg()->node("btn_confirm")));
  driver.advance(0.01, 0.01);
  EXPECT_EQ(hall->lobbyReconnectStatue(), "start");
  EXPECT_TRUE(alerts().empty());
  frame(0.1);
  EXPECT_EQ(loadingText(), "正在连接服务器, 请稍后");
  ASSERT_TRUE(pumpUntil([&] { return server.hall().waitFor("CS_C2H_LoginReq", 0, 1).has_value(); }, 50));
  EXPECT_EQ(server.hall().waitFor("CS_C2H_LoginReq", 0, 1)->msgs.getInt("m_nReconnect"), 1);
  devserver::hallPushes::answer(server.hall());
  server.hall().push("CS_H2C_LoginAck", engine::Value::record({{"m_nResult", 0}}));
  ASSERT_TRUE(pumpUntil([&] { return toasted("连接服务器成功"); }));
  EXPECT_EQ(hall->lobbyReconnectStatue(), "success");
  EXPECT_FALSE(fw().hasLoadingDialog());
  EXPECT_FALSE(hall->reconnectDlg());
  EXPECT_GT(server.hall().accepted(), accepted);
  EXPECT_TRUE(ctx->network->dispatcher().isPinging());
}

// A dropped connection is taken up again by the next beat; a refused first
// attempt only delays it, and the player sees the toast, no dialog.
TEST_F(HallSceneLoopback, ADroppedHallIsReconnectedByTheNextBeat) {
  TotalScene* hall = enterHall();
  ASSERT_TRUE(hall);
  devserver::hallPushes::refuseNext(server.hall());
  devserver::hallPushes::drop(server.hall());
  ASSERT_TRUE(pumpUntil([&] { return toasted("连接服务器成功"); }, 400));
  EXPECT_EQ(hall->lobbyReconnectStatue(), "success");
  EXPECT_FALSE(hall->reconnectDlg());
  EXPECT_GE(server.hall().accepted(), 3) << "the login, the refused attempt and the reconnect";
}

TEST_F(HallSceneLoopback, TheHallServersPushesReachThePlayer) {
  world->setOtherBeforeTermType(2);
  TotalScene* hall = enterHall();
  ASSERT_TRUE(hall);
  ASSERT_TRUE(pumpUntil([&] { return alerts().size() == 1; }, 40)) << "the other-device notice, 2 s after the login";
  hall->closeAllDialog();
  frame(0.1);

  EXPECT_EQ(devserver::hallPushes::command(server.hall(), *world, "maintenance 1799078700 1799161740"),
            "ok: maintenance period sent");
  ASSERT_TRUE(pumpUntil([&] { return alerts().size() == 1; }, 20));
  hall->closeAllDialog();
  frame(0.1);

  // The running server's control, over its web port.
  web.setControl([&](std::string_view line) { return devserver::hallPushes::command(server.hall(), *world, line); });
  httplib::Client control("127.0.0.1", web.port());
  auto reply = control.Get("/dev/hall?do=maintenance-kick+1");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok: maintenance kick sent\n");
  ASSERT_TRUE(pumpUntil([&] { return alerts().size() == 1; }, 20));
  EXPECT_FALSE(ctx->network->dispatcher().isPinging());
  hall->closeAllDialog();
  frame(0.1);

  EXPECT_EQ(devserver::hallPushes::command(server.hall(), *world, "kick 0 -305"), "ok: kick sent");
  ASSERT_TRUE(pumpUntil([&] { return alerts().size() == 1; }, 20));
  EXPECT_FALSE(hall->getBackEventFlag());
  EXPECT_EQ(devserver::hallPushes::command(server.hall(), *world, "bogus").rfind("error: unknown command bogus", 0), 0u);
}

}  // namespace
}  // namespace hall
