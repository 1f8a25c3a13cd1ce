// The hall core's network as the application builds it, against the local
// servers: a push on the hall connection reaches a handler registered with
// the dispatcher, and web completions are polled by the frame loop.
#include "app/hall/base/network/NetworkCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/GlobalConf.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/LocalHttpServer.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

class NetworkCoreTest : public ::testing::Test {
 protected:
  NetworkCoreTest() { files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"}); }

  // Frames on the manual clock, with real time for loopback bytes to move.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      clock.advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::FileUtils files{HALL_PACKAGE_DIR, dir / "writable/"};
  engine::ManualClock clock;
  engine::Director director{clock};
  GlobalConf conf;
  MsgEvent bus;
};

TEST_F(NetworkCoreTest, HallPushReachesARegisteredHandler) {
  NetworkCore core(director, files, conf, bus);
  devserver::DevServer server(core.protocol());
  ASSERT_TRUE(server.start()) << server.error();

  NetMsgOwner owner;
  std::vector<std::string> avatars;
  core.dispatcher().registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), "CS_H2C_ThirdAccAvatarURLChange_Nty",
                                           [&](const std::string&, const engine::Value& msg, std::int64_t) {
                                             avatars.push_back(msg["m_strAvatarURL"].asString());
                                           });
  ASSERT_TRUE(core.connections().connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(pumpUntil([&] { return core.connections().isConnectSvr("LOBBY_SERVER") == true; }));
  ASSERT_TRUE(server.hall().waitForConnected(1));
  server.hall().push("CS_H2C_ThirdAccAvatarURLChange_Nty", engine::Value::record({{"m_strAvatarURL", "http://a/1.png"}}));
  ASSERT_TRUE(pumpUntil([&] { return !avatars.empty(); }));
  EXPECT_EQ(avatars, (std::vector<std::string>{"http://a/1.png"}));
}

TEST_F(NetworkCoreTest, WebCompletionsArriveThroughTheFrameLoop) {
  NetworkCore core(director, files, conf, bus);
  engine::testing::LocalHttpServer web([](httplib::Server& s) {
    s.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close");
      res.set_content("pong", "text/plain");
    });
  });
  std::string body;
  engine::HttpRequest request;
  request.url = web.url("/ping");
  core.http().start(request, {.onComplete = [&](const engine::HttpResponse& r) { body = r.body; }});
  ASSERT_TRUE(pumpUntil([&] { return !body.empty(); }));
  EXPECT_EQ(body, "pong");
}

}  // namespace
}  // namespace hall
