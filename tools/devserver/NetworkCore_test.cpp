// The hall core's network as the application builds it, against the local
// servers: a push on the hall connection reaches a handler registered with
// the dispatcher, and web completions are polled by the frame loop.
#include "app/hall/base/network/NetworkCore.h"

#include <gtest/gtest.h>


#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/LocalHttpServer.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

// The objects a NetworkCore is built on are members here, while each test makes its core as a
// local, so the core is always destroyed before them.
class NetworkCoreTest : public ::testing::Test {
 protected:
  NetworkCoreTest() { files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"}); }

  // Frames on the manual clock; the peers settle between them.
  bool pumpUntil(const std::function<bool()>& done) {
    // At most 300 frames of 0.1 s, or 30 s on the manual clock. The web client is not polled here
    // on purpose of the tests: any completion has to come through the director's frame.
    for (int i = 0; i < 300 && !done(); ++i) {
      clock.advance(0.1);
      (void)peers.settle();
    }
    return done();
  }

  // Holds pointers to locals of the test body, so no frame may be pumped once those are gone.
  devserver::testing::Peers peers;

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
  // The server uses the core's own protocol catalogue, so both ends encode and decode messages
  // alike. That is why the core is made first.
  devserver::DevServer server(core.protocol());
  ASSERT_TRUE(server.start()) << server.error();
  peers = {{&server}, {&core.http()}};

  NetMsgOwner owner;
  std::vector<std::string> avatars;
  // Registered before connecting, so the handler is in place before any push can arrive.
  core.dispatcher().registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), "CS_H2C_ThirdAccAvatarURLChange_Nty",
                                           [&](const std::string&, const engine::Value& msg, std::int64_t) {
                                             avatars.push_back(msg["m_strAvatarURL"].asString());
                                           });
  ASSERT_TRUE(core.connections().connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
  ASSERT_TRUE(pumpUntil([&] { return core.connections().isConnectSvr("LOBBY_SERVER") == true; }));
  // The client may see the connection before the server has counted it. Without this wait the push
  // could go out while the server has no connection to send it on.
  ASSERT_TRUE(server.hall().waitForConnected(1));
  server.hall().push("CS_H2C_ThirdAccAvatarURLChange_Nty", engine::Value::record({{"m_strAvatarURL", "http://a/1.png"}}));
  ASSERT_TRUE(pumpUntil([&] { return !avatars.empty(); }));
  EXPECT_EQ(avatars, (std::vector<std::string>{"http://a/1.png"}));
}

TEST_F(NetworkCoreTest, SaysOnceWhenNotEvenThePackagedCatalogueIsWhole) {
  {
    NetworkCore shipped(director, files, conf, bus);
    EXPECT_TRUE(shipped.catalogueWhole());
  }
  // Shows that a whole catalogue logs nothing, so the single line counted below must come from the
  // damaged one.
  EXPECT_FALSE(log.contains("NetworkCore: the packaged catalogue"));
  testing::ProtocolTestFiles damaged;  // a structure of an unknown type, no whole fallback
  NetworkCore core(director, damaged.files(), conf, bus);
  EXPECT_FALSE(core.catalogueWhole());
  EXPECT_EQ(log.count("NetworkCore: the packaged catalogue does not load whole either; running with the part "
                      "that loaded"),
            1u);
  EXPECT_NE(core.protocol().getProtocal("PstOrphan"), nullptr);  // what loaded is in use
}

TEST_F(NetworkCoreTest, WebCompletionsArriveThroughTheFrameLoop) {
  NetworkCore core(director, files, conf, bus);
  engine::testing::LocalHttpServer web([](httplib::Server& s) {
    // The server is destroyed before the core's client, so the reply closes its connection rather
    // than leaving it kept alive.
    s.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close");
      res.set_content("pong", "text/plain");
    });
  });
  peers.clients = {&core.http()};
  std::string body;
  engine::HttpRequest request;
  request.url = web.url("/ping");
  // The test never polls the client after this; a filled body therefore proves that the frame loop
  // does.
  core.http().start(request, {.onComplete = [&](const engine::HttpResponse& r) { body = r.body; }});
  ASSERT_TRUE(pumpUntil([&] { return !body.empty(); }));
  EXPECT_EQ(body, "pong");
}

}  // namespace
}  // namespace hall
