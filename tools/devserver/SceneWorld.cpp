/*
 * Plays the scene servers and the game server by registering one handler per request and answering
 * from state that the tests script beforehand. The setters and the handlers meet in the members
 * guarded by mutex_: a setter stores a result, and the next matching request reads it. The two
 * sides are linked through keys_: a successful scene enter stores a key for the room, and the game
 * server later accepts an entry that brings exactly that key. A client therefore has to pass the
 * scene enter before the game entry can succeed. Scene answers are wrapped by relayed(), while
 * game answers go out as plain frames.
 */
#include "tools/devserver/SceneWorld.h"

#include <cstdio>

namespace devserver {

using engine::Value;

namespace {

constexpr std::string_view kRelayAnswer = "CS_H2C_HandleMsg_Ack";

}  // namespace

// Scene requests are registered with onScene() on the hall and game requests with on() on the game
// endpoint. Every rule captures this, so the object must stay alive while the server can still run
// them. Sign-up and cancel share one handler, told apart by the flag.
SceneWorld::SceneWorld(DevServer& server) : server_(server) {
  Endpoint& hall = server_.hall();
  hall.onScene("CS_C2M_Enter_Req").answer([this](const Received& r) { return onEnter(r); });
  hall.onScene("CS_C2M_SignUp_Req").answer([this](const Received& r) { return onSignUp(r, false); });
  hall.onScene("CS_C2M_CancelSignUp_Req").answer([this](const Received& r) { return onSignUp(r, true); });
  Endpoint& game = server_.game();
  game.on("CS_C2G_EnterGame_Req").answer([this](const Received& r) { return onEnterGame(r); });
  game.on("CS_C2G_UserLeft_Req").answer([this](const Received& r) { return onUserLeft(r); });
  game.on("CS_C2G_PingReq").answer([this](const Received& r) { return onPing(r); });
}

// An empty optional removes the script, which is the same as a result of 0: the next enter
// succeeds again.
void SceneWorld::setEnterResult(std::int64_t room, std::optional<std::int64_t> result) {
  std::lock_guard lock(mutex_);
  if (result)
    enterResults_[room] = *result;
  else
    enterResults_.erase(room);
}

void SceneWorld::setSignUpResult(std::int64_t result) {
  std::lock_guard lock(mutex_);
  signUpResult_ = result;
}

void SceneWorld::setCancelResult(std::int64_t result) {
  std::lock_guard lock(mutex_);
  cancelResult_ = result;
}

// Passing an empty optional returns to the default address, which onEnter works out at the time of
// the request.
void SceneWorld::setGameAddress(std::optional<std::pair<std::string, std::int64_t>> address) {
  std::lock_guard lock(mutex_);
  gameAddress_ = std::move(address);
}

void SceneWorld::setAnnounceWrongKey(bool on) {
  std::lock_guard lock(mutex_);
  wrongKey_ = on;
}

void SceneWorld::setPing(Ping ping) {
  std::lock_guard lock(mutex_);
  ping_ = ping;
}

// Name and fields are replaced under one lock, so a game entry cannot pick up the name of one
// message with the fields of another.
void SceneWorld::setSeatMessage(std::string name, Value fields) {
  std::lock_guard lock(mutex_);
  seatName_ = std::move(name);
  seatFields_ = std::move(fields);
}

void SceneWorld::seat(std::int64_t accountId, std::int64_t room) {
  std::lock_guard lock(mutex_);
  if (room)
    seated_[accountId] = room;
  else
    seated_.erase(accountId);
}

// Returns a list so that the login can append it as it is: one message for a seated account,
// nothing for others. The room is the value stored by seat().
std::vector<std::pair<std::string, Value>> SceneWorld::lastGameFor(std::int64_t accountId) const {
  std::lock_guard lock(mutex_);
  auto it = seated_.find(accountId);
  if (it == seated_.end()) return {};
  return {{"CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", it->second}})}};
}

// Gives the key that onEnterGame compares with, which differs from the announced one while the
// wrong key switch is on.
std::optional<std::string> SceneWorld::keyFor(std::int64_t room) const {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(room);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

int SceneWorld::entered() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

int SceneWorld::refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

void SceneWorld::showMessage(std::int64_t room, std::int64_t tipId, std::int64_t type, const std::string& params) {
  // Built without the lock: push takes the server's, which its thread holds
  // while it runs the rules that take this one.
  auto [name, fields] =
      relayed(room, 0, "CS_M2C_ShowMessage_Nty",
              Value::record({{"m_msgTipId", tipId}, {"m_type", type}, {"m_params", params}}));
  server_.hall().push(name, fields);
}

// Encodes the inner message and places it in m_message of the hall's relay answer. It takes no
// lock, because onEnter and onSignUp call it with mutex_ held and the mutex is not recursive; it
// must not start reading the guarded members, since showMessage calls it without the lock.
std::pair<std::string, Value> SceneWorld::relayed(std::int64_t room, std::int64_t serviceType, std::string_view name,
                                                  const Value& fields) const {
  return {std::string(kRelayAnswer), Value::record({{"m_gameAtomTypeId", room},
                                                    {"m_serviceType", serviceType},
                                                    {"m_result", 0},
                                                    {"m_message", server_.relayBody(name, fields)},
                                                    {"m_protoType", 0}})};
}

// Two 64-bit numbers printed as 16 hex digits each give 32 characters, and the buffer has one more
// for the terminator. The generator is shared state, so the caller must hold mutex_.
std::string SceneWorld::freshKey() {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                static_cast<unsigned long long>(random_()));
  return text;
}

Answer SceneWorld::onEnter(const Received& relay) {
  const std::int64_t room = relay.msgs.getInt("m_gameAtomTypeId");
  const std::int64_t service = relay.msgs.getInt("m_serviceType");
  std::lock_guard lock(mutex_);
  auto scripted = enterResults_.find(room);
  const std::int64_t result = scripted == enterResults_.end() ? 0 : scripted->second;
  Answer answer;
  answer.frames.push_back(relayed(room, service, "CS_M2C_Enter_Ack",
                                  Value::record({{"m_gameAtomTypeId", room}, {"m_ret", result}, {"m_retParam", ""}})));
  // A refused enter ends here with a single frame, before a key is made. A key from an earlier
  // successful enter of the same room stays valid.
  if (result != 0) return answer;
  const std::string key = freshKey();
  // Keys are kept per room, not per account: a second enter of the room replaces the key, and an
  // entry with the first one is then refused.
  keys_[room] = key;
  // With the switch on, the stored key and the announced key are two separate draws, so a client
  // that repeats what it was told gets -1 from the game server.
  const std::string announced = wrongKey_ ? freshKey() : key;
  const auto [host, port] = gameAddress_.value_or(std::make_pair(std::string("127.0.0.1"),
                                                                 static_cast<std::int64_t>(server_.game().port())));
  answer.frames.push_back(relayed(room, service, "CS_M2C_GameStart_Nty",
                                  Value::record({{"m_gameAtomTypeId", room},
                                                 {"m_key", announced},
                                                 {"m_domainName", host},
                                                 {"m_port", port}})));
  return answer;
}

// The flag picks both the scripted result and the name of the acknowledgement; the rest of the two
// answers is the same.
Answer SceneWorld::onSignUp(const Received& relay, bool cancel) {
  const std::int64_t room = relay.msgs.getInt("m_gameAtomTypeId");
  const std::int64_t service = relay.msgs.getInt("m_serviceType");
  std::lock_guard lock(mutex_);
  const std::int64_t result = cancel ? cancelResult_ : signUpResult_;
  Answer answer;
  answer.frames.push_back(relayed(room, service, cancel ? "CS_M2C_CancelSignUp_Ack" : "CS_M2C_SignUp_Ack",
                                  Value::record({{"m_gameAtomTypeId", room}, {"m_ret", result}, {"m_strParam", ""}})));
  return answer;
}

Answer SceneWorld::onEnterGame(const Received& r) {
  const std::int64_t room = r.msgs.getInt("m_gameAtomTypeId");
  std::lock_guard lock(mutex_);
  auto it = keys_.find(room);
  // The order of the tests matters: the iterator is read only when the room has a key, and the
  // text only when m_key is a string. A room without a key is refused whatever the client sends.
  const bool ok = it != keys_.end() && r.msgs["m_key"].isString() && r.msgs["m_key"].asString() == it->second;
  // The conditional yields one of the two counters itself, so exactly one of them grows with each
  // request.
  ++(ok ? entered_ : refused_);
  Answer answer;
  answer.frames.push_back(
      {"CS_G2C_EnterGame_Ack", Value::record({{"m_gameAtomTypeId", room}, {"m_result", ok ? 0 : -1}})});
  // The seat message follows the acknowledgement in the same answer, so the client sees the entry
  // confirmed first.
  if (ok && !seatName_.empty()) answer.frames.push_back({seatName_, seatFields_});
  return answer;
}

Answer SceneWorld::onUserLeft(const Received& r) {
  const std::int64_t room = r.msgs.getInt("m_gameAtomTypeId");
  Answer answer;
  answer.frames.push_back({"CS_G2C_UserLeft_Ack", Value::record({{"m_gameAtomTypeId", room}, {"m_ret", 0}})});
  return answer;
}

// Ignore matches neither condition and returns an empty answer: no frame is sent and the
// connection stays open. Cut sends no frame either, but asks for the connection to be closed.
Answer SceneWorld::onPing(const Received&) {
  std::lock_guard lock(mutex_);
  Answer answer;
  if (ping_ == Ping::Answer) answer.frames.push_back({"CS_G2C_PingAck", Value::record()});
  if (ping_ == Ping::Cut) answer.close = true;
  return answer;
}

}  // namespace devserver
