/*
 * Keeps shared SocketUtil wrappers in two maps, psu_ for named connections and gsu_ for games, and
 * finds the wrapper by id before acting on it. Decoded messages leave through the shared sink_,
 * while socket events come back to onStatus, which can end a running reconnect. A send on a named
 * connection that gives NotConnected leads into reconnect(), which closes the hall and the games,
 * sets isReconnect_, broadcasts "start" and connects the hall again. Event handlers may change the
 * maps during a call, so the methods work on their own copy of the pointer.
 */
#include "app/hall/base/network/ConnectManager.h"

#include "engine/base/Log.h"

namespace hall {
namespace {

const ConnectionId kLobby(Protocol::LobbyServer);

}  // namespace

ConnectManager::ConnectManager(NetworkEnv& env, const Protocol& protocol, MsgEvent& bus, NetMessageSink sink)
    : env_(env), protocol_(protocol), bus_(bus), sink_(std::make_shared<NetMessageSink>(std::move(sink))) {}

ConnectManager::~ConnectManager() {
  // Wrappers may still be held by a running event; they must not call back.
  for (Map* map : {&psu_, &gsu_}) map->clear();
}

void ConnectManager::setMessageSink(NetMessageSink sink) { *sink_ = std::move(sink); }

// The returned shared_ptr is a second owner, so a wrapper stays alive through the caller's work
// even if an event handler erases its map entry meanwhile.
std::shared_ptr<SocketUtil> ConnectManager::find(const Map& map, const ConnectionId& id) const {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

// The raw pointer owns nothing: it can dangle once the entry is erased by a close or replaced by a
// later connect, so use it at once and don't store it.
SocketUtil* ConnectManager::connection(const ConnectionId& id) const {
  return find(id.isGame() ? gsu_ : psu_, id).get();
}

std::shared_ptr<SocketUtil> ConnectManager::makeWrapper(const ConnectionId& id, std::string ip, std::uint16_t port) {
  // Held weakly, so a wrapper that outlives the manager finds the sink gone and drops its
  // messages; an empty sink drops them too.
  std::weak_ptr<NetMessageSink> sink = sink_;
  SocketUtil::Deps deps{env_, protocol_, bus_,
                        [sink](const ConnectionId& from, const std::string& name, const engine::Value& msgs) {
                          if (auto s = sink.lock(); s && *s) (*s)(from, name, msgs);
                        },
                        [this](SocketUtil& w, std::string_view event) { onStatus(w, event); }};
  return SocketUtil::create(std::move(deps), id, std::move(ip), port, false);
}

bool ConnectManager::open(Map& map, const ConnectionId& id, std::string ip, std::uint16_t port) {
  auto wrapper = find(map, id);
  if (wrapper && wrapper->getState()) {
    engine::log::warn("[WARNING:] reconnect the socket !!");
    return false;
  }
  // A wrapper that has lost its socket is replaced by one with the address given here; one that
  // still has its socket connects again with its old address.
  if (!wrapper || !wrapper->getSocket()) {
    wrapper = makeWrapper(id, std::move(ip), port);
    // Stored before connect(), because onStatus compares the reporting wrapper with the one in the
    // map and would ignore an event raised during the connect otherwise.
    map[id] = wrapper;
  }
  wrapper->connect();
  return true;
}

bool ConnectManager::connect2Server(std::string_view id, std::string ip, std::uint16_t port) {
  return open(psu_, ConnectionId(id), std::move(ip), port);
}

bool ConnectManager::connect2GameServer(std::int64_t id, std::string ip, std::uint16_t port) {
  return open(gsu_, ConnectionId::game(id), std::move(ip), port);
}

void ConnectManager::reconnect2Server(std::string_view id) {
  ConnectionId key(id);
  auto wrapper = find(psu_, key);
  if (!wrapper) return;
  if (!wrapper->getSocket()) {
    // The address is carried over from the old wrapper, so the caller needs only the name. An
    // unknown name does nothing.
    wrapper = makeWrapper(key, wrapper->getIp(), wrapper->getPort());
    psu_[key] = wrapper;
  }
  wrapper->reconnect();
}

void ConnectManager::disConnectSvr(std::string_view id) {
  engine::log::print("ConnectManager:disConnectSvr: ", id);
  if (auto wrapper = find(psu_, ConnectionId(id))) wrapper->disconnect();
}

void ConnectManager::closeConnect(std::string_view id) {
  engine::log::print("ConnectManager:closeConnect: ", id);
  ConnectionId key(id);
  auto wrapper = find(psu_, key);
  if (!wrapper) return;
  // The CLOSE event is handled while the connection is still known.
  wrapper->close();
  // A handler of the close may already have erased this entry or put a new wrapper under the same
  // key; the pointer comparison keeps such a new connection from being erased.
  if (auto it = psu_.find(key); it != psu_.end() && it->second == wrapper) psu_.erase(it);
}

void ConnectManager::disconnectGameSvr(std::int64_t id) {
  if (auto wrapper = find(gsu_, ConnectionId::game(id))) wrapper->disconnect();
}

void ConnectManager::closeGameConnect(std::int64_t id) {
  engine::log::print("ConnectManager:closeConnect");
  ConnectionId key = ConnectionId::game(id);
  auto wrapper = find(gsu_, key);
  if (!wrapper) return;
  wrapper->close();
  if (auto it = gsu_.find(key); it != gsu_.end() && it->second == wrapper) gsu_.erase(it);
}

std::optional<bool> ConnectManager::isConnectSvr(std::string_view id) const {
  auto wrapper = find(psu_, ConnectionId(id));
  if (!wrapper) return std::nullopt;
  return wrapper->getState();
}

std::optional<bool> ConnectManager::isConnectGameSvr(std::int64_t id) const {
  auto wrapper = find(gsu_, ConnectionId::game(id));
  if (!wrapper) return std::nullopt;
  return wrapper->getState();
}

std::optional<bool> ConnectManager::getGameClosePassiveness(std::int64_t id) const {
  auto wrapper = find(gsu_, ConnectionId::game(id));
  if (!wrapper) return std::nullopt;
  return wrapper->getClosePassiveness();
}

std::optional<SendResult> ConnectManager::send2Server(std::string_view id, std::string_view name,
                                                      const engine::Value::List& values) {
  auto wrapper = find(psu_, ConnectionId(id));
  if (!wrapper) return std::nullopt;
  SendResult result = wrapper->send(name, values);
  // Whichever connection it was meant for, a broken one means the hall
  // has to be reached again.
  if (result == SendResult::NotConnected && !isChangeAccount_) reconnect();
  // NotConnected is returned even when a reconnect has just begun, and nothing here sends the
  // message again; that is left to the caller.
  return result;
}

void ConnectManager::reconnect() {
  engine::log::print("重连");
  // Sends that fail while the reconnect runs arrive here again through send2Server; the flag stops
  // them from tearing down the new attempt.
  if (isReconnect_) {
    engine::log::print("已经在重连了");
    return;
  }
  auto hall = find(psu_, kLobby);
  if (hall) hall->disconnect();
  // A copy: a CLOSED listener may close game connections meanwhile.
  for (auto [id, game] : Map(gsu_)) game->disconnect();
  // Set only after the disconnects: a CLOSED event raised by hall->disconnect() with the flag
  // already set would reach dropReconnect() through onStatus and end the reconnect before it
  // began.
  isReconnect_ = true;
  if (!hall) {
    // Nothing to connect again: say so at once instead of waiting for an
    // outcome that cannot come.
    bus_.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "start");
    finishReconnect(false);
    return;
  }
  // "start" before the connect: a connection made at once announces its
  // "success" inside reconnect2Server.
  bus_.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "start");
  reconnect2Server(Protocol::LobbyServer);
}

void ConnectManager::finishReconnect(bool success) {
  if (!isReconnect_) return;
  // Cleared before the broadcast, so a listener may call reconnect() again from inside it, and a
  // second finishReconnect sends nothing.
  isReconnect_ = false;
  bus_.sendMsg(MSG_RECONNECT_LOBBY_SERVER, success ? "success" : "fail");
}

// Comparing pointers lets only the wrapper now stored as the hall end the reconnect; events from
// login, games or a replaced hall wrapper leave the flag alone.
void ConnectManager::onStatus(SocketUtil& wrapper, std::string_view eventName) {
  // Runs after the event's broadcast, so the login controller ends the
  // reconnect first when it can; this only makes sure it ends.
  if (!isReconnect_ || find(psu_, kLobby).get() != &wrapper) return;
  if (eventName == SocketTCP::EVENT_CONNECT_FAILURE) finishReconnect(false);
  else if (eventName == SocketTCP::EVENT_CLOSED) dropReconnect();
}

void ConnectManager::send2SceneServer(std::uint32_t atomTypeId, std::string_view name,
                                      const engine::Value::List& values, std::uint32_t serviceType) {
  engine::log::print("send2SceneServer: ", name);
  auto hall = find(psu_, kLobby);
  // Tests for a socket, not for getState(), so the relay can still get NotConnected from
  // send2Server below and start a reconnect there.
  if (!hall || !hall->getSocket()) {
    engine::log::print("大厅断开了，场景服协议转发失败");
    return;
  }
  auto body = hall->makePacket(name, values, false);
  if (!body) return;
  // The order of the three values is fixed by the relay message: atomTypeId 7 with the default
  // service type goes out as 7, 0, body.
  send2Server(Protocol::LobbyServer, kSceneRelayRequest,
              {engine::Value(atomTypeId), engine::Value(serviceType), engine::Value(std::move(*body))});
}

std::optional<SendResult> ConnectManager::send2GameServer(std::int64_t id, std::string_view name,
                                                          const engine::Value::List& values) {
  auto wrapper = find(gsu_, ConnectionId::game(id));
  // Shared by both failure paths, so listeners get the same name, values and id whether the
  // connection is unknown or down. Unlike send2Server, a failed game send starts no reconnect.
  auto fail = [&] { bus_.sendMsg(MSG_SEND2GAME_FAIL, std::string(name), engine::Value(values), id); };
  if (!wrapper) {
    engine::log::error("ERROR]: Get nil when attempt to send2Gameserver by protocol: ", id);
    fail();
    return std::nullopt;
  }
  SendResult result = wrapper->send(name, values);
  if (result == SendResult::NotConnected) fail();
  return result;
}

std::vector<DecodedMessage> ConnectManager::parseByteStringPackets(const ConnectionId& id,
                                                                   std::string_view bytes) const {
  // connection() chooses the map by the kind of id, so named and game ids both work.
  if (auto* wrapper = connection(id)) return wrapper->parseByteStringPackets(bytes);
  // Relay decoding keeps no state, so any codec gives the same answer.
  return PacketBuffer(protocol_).parseByteStringPackets(bytes);
}

}  // namespace hall
