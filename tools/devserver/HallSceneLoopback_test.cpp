// The hall scene of the real client against the local servers, on the
// manual clock: a guest logs in, then the hall server goes silent, pushes
// kicks and notices, and the hall shows what the player needs.
#include <gtest/gtest.h>

#include <httplib.h>

#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "tools/devserver/HallPushes.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall {
namespace {

class HallSceneLoopback : public testing::HallLoopbackTest<> {
 protected:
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
