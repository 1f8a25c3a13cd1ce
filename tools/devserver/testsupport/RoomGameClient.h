#pragma once
// The scene-entry service against the local servers: the client's own
// connections, dispatcher and RoomTotalController on a scheduler moved by
// hand, with the scene and game sides of SceneWorld answering. Events of
// the game connection are kept as "<event> <passiveness>".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/LobbyLink.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "app/hall/main/control/ConnectManagerRoomLink.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/control/testsupport/FakeRelay.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "engine/base/Clock.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/SceneWorld.h"

namespace hall::testing {

class RoomGameClient {
 public:
  static constexpr std::int64_t kAccountId = 8001;

  explicit RoomGameClient(const Protocol& protocol)
      : server(protocol), world(server), lobby(net, protocol, bus, clock), roomLink(lobby.manager) {
    EXPECT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
    // The hall connection is known once the login registered on it.
    lobby.tc.registerNetMsgCallback(hallOwner, ConnectionId(Protocol::LobbyServer), "CS_H2C_LoginAck",
                                    [](const std::string&, const engine::Value&, std::int64_t) {});
    RoomServices s;
    s.accountId = [] { return kAccountId; };
    rtc = std::make_unique<RoomTotalController>(
        RoomTotalController::Deps{bus, net.scheduler, lobby.tc, roomLink, games, rooms, std::move(s)});
    bus.addMsgCallBack(owner, PublicGameMsg::MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT,
                       [this](std::string_view, const MsgArgs& a) {
                         const engine::Value& v = a.at(0);
                         events.push_back(v.getString("connectName") + " " +
                                          (v["passiveness"].isBool() && v["passiveness"].asBool() ? "true" : "false"));
                         if (v.getString("connectName") == "SOCKET_TCP_CONNECTED") connectedAt = net.scheduler.now();
                       });
    bus.addMsgCallBack(owner, PublicGameMsg::MSG_PUBLIC_PING_TIME_OUT, [this](std::string_view, const MsgArgs& a) {
      timeOuts.push_back(a.at(0).dump() + " " + a.at(1).dump());
      timeOutAt = net.scheduler.now();
    });
  }
  ~RoomGameClient() {
    rtc.reset();
    server.stop();
  }

  // The hall connection up, then the room entered through the scene side
  // until the game connection is up.
  [[nodiscard]] bool enterRoom(std::int64_t room) {
    if (!lobby.manager.isConnectSvr("LOBBY_SERVER").value_or(false) && !lobby.connect(server.hall().port()))
      return false;
    const std::size_t before = events.size();
    rtc->reqEnterScene(room);
    return net.pumpUntil([&] { return connectedSince(before); });
  }
  bool connectedSince(std::size_t index) const {
    for (std::size_t i = index; i < events.size(); ++i)
      if (events[i].starts_with("SOCKET_TCP_CONNECTED")) return true;
    return false;
  }
  std::size_t gameReceived(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.game().received()) n += r.name == name;
    return n;
  }
  // Advances the scheduler tick by tick, settling the servers between.
  void run(double seconds) {
    const int ticks = static_cast<int>(seconds / net.env.timings.tick + 0.5);
    for (int i = 0; i < ticks; ++i) {
      net.tick();
      (void)server.waitIdle();
    }
  }

  engine::ManualClock clock;
  SocketTestEnv net;
  MsgEvent bus;
  devserver::DevServer server;
  devserver::SceneWorld world;
  LobbyLink lobby;
  ConnectManagerRoomLink roomLink;
  FakeRoomCatalogue games;
  RoomControllerRegistry rooms;
  std::unique_ptr<RoomTotalController> rtc;
  std::vector<std::string> events, timeOuts;
  double connectedAt = -1, timeOutAt = -1;
  MsgOwner owner;
  NetMsgOwner hallOwner;
};

}  // namespace hall::testing
