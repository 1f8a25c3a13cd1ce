#pragma once
// The local login, hall, scene and web servers the sample game's loopbacks
// run against. The scene server seats the player at chair 3 of the sample
// room; the login world keeps its state in a folder of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/game/sample/SampleGame.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/SceneWorld.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"

namespace devserver::testing {

class SampleGameServers {
 protected:
  static constexpr std::string_view kSeatedLine = "DVTGameController: seated at chair";

  SampleGameServers() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    login = std::make_unique<LoginWorld>(server, LoginWorld::Options{dir / "login-state.json"});
    world.setSeatMessage(std::string(hall::SampleGame::kSeatMsg),
                         engine::Value::record({{"m_gameAtomTypeId", hall::SampleGame::kRoom},
                                                {"m_chairId", 3},
                                                {"m_nickName", "龙虎玩家"},
                                                {"m_goldCoin", 1234567}}));
  }

  // How many times the client said it took a seat.
  static int seatingsIn(const std::vector<std::string>& lines) {
    int n = 0;
    for (const auto& line : lines) n += line.find(kSeatedLine) != std::string::npos;
    return n;
  }
  // Stores the web server's description in the update folder, as the lobby
  // run would have.
  void storeDescriptionIn(const std::string& upd) {
    httplib::Client client("127.0.0.1", web.port());
    auto res = client.Get(std::string(HttpDevServer::kDescriptionPath));
    ASSERT_TRUE(res && res->status == 200);
    ASSERT_TRUE(engine::FileUtils::createDirectories(upd));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(upd + "UpdateInfo.json", res->body));
  }

  engine::testing::TempDir dir;
  SampleServerProtocol serverProtocol;
  DevServer server{serverProtocol.protocol()};
  SceneWorld world{server};
  HttpDevServer web;
  std::unique_ptr<LoginWorld> login;
};

}  // namespace devserver::testing
