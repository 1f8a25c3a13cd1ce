#pragma once
// A client on the test's thread, as the program would use it, in front of a
// running local server: the base of tests that speak to the server's
// worlds message by message.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Log.h"
#include "tools/devserver/DevServer.h"

namespace devserver::testing {

class ServerClient : public ::testing::Test {
 protected:
  ServerClient() {
    EXPECT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
  }

  engine::log::Capture log;
  hall::testing::CatalogueProtocol catalogue;
  hall::testing::SocketTestEnv net;
  hall::MsgEvent bus;
  std::vector<std::pair<std::string, engine::Value>> messages;
  hall::ConnectManager manager{net.env, catalogue.protocol(), bus,
                               [this](const hall::ConnectionId&, const std::string& name, const engine::Value& msgs) {
                                 messages.emplace_back(name, msgs);
                               }};
  DevServer server{catalogue.protocol()};
};

}  // namespace devserver::testing
