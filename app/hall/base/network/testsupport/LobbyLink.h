#pragma once
// A client's hall connection for loopback tests: the connection manager,
// the dispatcher behind it, and a connect that waits until the hall
// connection is up.
#include <cstdint>

#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/ConnectManagerLink.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Clock.h"

namespace hall::testing {

struct LobbyLink {
  LobbyLink(SocketTestEnv& net, const Protocol& protocol, MsgEvent& bus, const engine::Clock& clock)
      : net_(net), manager(net.env, protocol, bus), link(manager), tc({bus, net.scheduler, clock, link, {}}) {
    manager.setMessageSink([this](const ConnectionId& id, const std::string& name, const engine::Value& msgs) {
      tc.onLogonSvrData(id, name, msgs);
    });
  }
  bool connect(std::uint16_t port) {
    return manager.connect2Server("LOBBY_SERVER", "127.0.0.1", port) &&
           net_.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; });
  }
  void send(std::string_view name, const engine::Value::List& values) {
    (void)manager.send2Server("LOBBY_SERVER", name, values);
  }

 private:
  SocketTestEnv& net_;

 public:
  ConnectManager manager;
  ConnectManagerLink link;
  TotalController tc;
};

}  // namespace hall::testing
