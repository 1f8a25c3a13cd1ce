#pragma once
// The scene-entry service's world for tests, on a manual scheduler:
//   - RecordingRoomLink: every scene-relay request and game-connection call
//     recorded, connects and passiveness scripted;
//   - FakeRelay: a real dispatcher whose relayed replies are built with the
//     real codec (one inner message a relay, as on the wire), or handed to
//     the scene handlers as a decoded list of several;
//   - FakeRoomCatalogue: rooms, portals, packages and tips by table.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "engine/base/Clock.h"
#include "engine/base/Scheduler.h"

namespace hall::testing {

struct RecordingRoomLink : RoomLink {
  struct Sent {
    std::int64_t id = 0;  // the atom type id of a relayed request, else the connection id
    std::string name;
    engine::Value::List values;
  };
  std::vector<Sent> scene, game;
  // "connect <id> <host>:<port>" and "close <id>", in order.
  std::vector<std::string> calls;
  bool connectResult = true;
  std::optional<SendResult> sendResult = SendResult::Ok;
  std::map<std::int64_t, bool> passiveness;

  void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values,
                        std::uint32_t) override {
    scene.push_back({atomTypeId, std::string(name), values});
  }
  bool connect2GameServer(std::int64_t id, std::string host, std::uint16_t port) override {
    calls.push_back("connect " + std::to_string(id) + " " + host + ":" + std::to_string(port));
    return connectResult;
  }
  std::optional<SendResult> send2GameServer(std::int64_t id, std::string_view name,
                                            const engine::Value::List& values) override {
    game.push_back({id, std::string(name), values});
    return sendResult;
  }
  void closeGameConnect(std::int64_t id) override { calls.push_back("close " + std::to_string(id)); }
  std::optional<bool> getGameClosePassiveness(std::int64_t id) const override {
    auto it = passiveness.find(id);
    return it == passiveness.end() ? std::optional<bool>(true) : std::optional<bool>(it->second);
  }
  std::size_t sent(std::string_view name) const {
    std::size_t n = 0;
    for (const Sent& s : game) n += s.name == name;
    return n;
  }
};

// The dispatcher's side of the hall connection: relay bodies decoded by
// the real codec, everything else ignored.
struct RelayNetLink : NetLink {
  explicit RelayNetLink(const Protocol& protocol) : codec(protocol) {}
  PacketBuffer codec;
  std::optional<SendResult> send2Server(std::string_view, std::string_view, const engine::Value::List&) override {
    return SendResult::Ok;
  }
  void disConnectSvr(std::string_view) override {}
  void send2SceneServer(std::uint32_t, std::string_view, const engine::Value::List&, std::uint32_t) override {}
  std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId&, std::string_view bytes) const override {
    return codec.parseByteStringPackets(bytes);
  }
  bool isReconnecting() const override { return false; }
  void finishReconnect(bool) override {}
};

class FakeRelay {
 public:
  FakeRelay(const Protocol& protocol, MsgEvent& bus, engine::Scheduler& scheduler, const engine::Clock& clock)
      : net_(protocol), dispatcher(TotalController::Deps{bus, scheduler, clock, net_, {}}) {
    // The hall connection is known once the login registered on it.
    dispatcher.registerNetMsgCallback(hallOwner_, ConnectionId(Protocol::LobbyServer), "CS_H2C_LoginAck",
                                      [](const std::string&, const engine::Value&, std::int64_t) {});
  }

  // One CS_H2C_HandleMsg_Ack on the hall connection carrying one inner
  // message, its values in descriptor order; false when it cannot be encoded.
  bool deliver(std::int64_t atomTypeId, std::string_view name, const engine::Value::List& values) {
    std::optional<std::string> body = net_.codec.makePacket(name, values, false);
    if (!body) return false;
    dispatcher.onLogonSvrData(ConnectionId(Protocol::LobbyServer), "CS_H2C_HandleMsg_Ack",
                              engine::Value::record({{"m_gameAtomTypeId", atomTypeId},
                                                     {"m_serviceType", 0},
                                                     {"m_result", 0},
                                                     {"m_message", std::move(*body)},
                                                     {"m_protoType", 0}}));
    return true;
  }

  // A relay already decoded, with several inner messages {name, fields by
  // name}, handed to the scene handlers as the dispatcher hands them on.
  void deliverDecoded(std::int64_t atomTypeId, const std::vector<std::pair<std::string, engine::Value>>& inner) {
    engine::Value list = engine::Value::list();
    for (const auto& [name, msgs] : inner) list.push_back(engine::Value::record({{"id", name}, {"msgs", msgs}}));
    auto entries = dispatcher.getMsgCallbacks().snapshot(ConnectionId(Protocol::SceneServer), "CS_H2C_HandleMsg_Ack");
    if (!entries) return;
    NetMsgCallbacks::call(*entries, "CS_H2C_HandleMsg_Ack",
                          engine::Value::record({{"m_type", 0},
                                                 {"m_gameAtomTypeId", atomTypeId},
                                                 {"m_result", 0},
                                                 {"m_message", std::move(list)}}));
  }

 private:
  RelayNetLink net_;

 public:
  TotalController dispatcher;

 private:
  NetMsgOwner hallOwner_;
};

struct FakeRoomCatalogue : RoomCatalogue {
  std::map<std::int64_t, std::int64_t> portalOf;  // room -> portal
  std::set<std::int64_t> stale;                   // portals not up to date
  std::map<std::int64_t, std::int64_t> packageOf;  // portal -> package; else the portal itself
  std::map<std::int64_t, std::string> tips;         // message id -> text

  std::optional<std::int64_t> portalOfRoom(std::int64_t atomTypeId) override {
    auto it = portalOf.find(atomTypeId);
    return it == portalOf.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
  }
  bool isGameUp2Date(std::int64_t portalId) override { return !stale.contains(portalId); }
  std::optional<std::int64_t> packageIdOf(std::int64_t portalId) override {
    auto it = packageOf.find(portalId);
    return it == packageOf.end() ? portalId : it->second;
  }
  std::optional<engine::Value> sceneTip(const engine::Value& notice) override {
    auto it = tips.find(notice.getInt("m_msgTipId"));
    if (it == tips.end()) return std::nullopt;
    return engine::Value::record({{"type", notice.getInt("m_type")},
                                  {"m_msgTipId", notice.getInt("m_msgTipId")},
                                  {"message", it->second}});
  }
};

}  // namespace hall::testing
