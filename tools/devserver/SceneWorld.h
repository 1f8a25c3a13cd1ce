#pragma once
// The scene servers and the game server of the local world.
//
// Scene side (inside the hall's relay): CS_C2M_Enter_Req is answered with
// CS_M2C_Enter_Ack 0 and, right after, CS_M2C_GameStart_Nty with a fresh key
// and the game server's address; a result scripted for a room (-747
// maintenance, or any other code) is answered alone. Sign-up and cancel are
// acknowledged with their scripted results; showMessage() pushes a scene tip.
//
// Game side: CS_C2G_EnterGame_Req is checked against the key issued for its
// room (0 entered, -1 not), and a good entry is followed by the game's seat
// message when one is set; CS_C2G_UserLeft_Req is acknowledged; pings are
// answered, ignored or cut off.
//
// A player marked as seated gets CS_H2C_LastGame_Nty after a hall login
// (LoginWorld asks lastGameFor).
//
// Rules run on the server's thread; everything here is behind one lock.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Value.h"
#include "tools/devserver/DevServer.h"

namespace devserver {

class SceneWorld {
 public:
  enum class Ping { Answer, Ignore, Cut };

  // Installs the rules on the server's hall (scene relay) and game endpoints.
  explicit SceneWorld(DevServer& server);
  SceneWorld(const SceneWorld&) = delete;
  SceneWorld& operator=(const SceneWorld&) = delete;

  // The enter result of a room; unset: 0, followed by the game start.
  void setEnterResult(std::int64_t room, std::optional<std::int64_t> result);
  void setSignUpResult(std::int64_t result);
  void setCancelResult(std::int64_t result);
  // The address a game start names (unset: 127.0.0.1 and the game server).
  void setGameAddress(std::optional<std::pair<std::string, std::int64_t>> address);
  // A game start then names a key other than the one the game server takes.
  void setAnnounceWrongKey(bool on);
  void setPing(Ping ping);
  // The message the game server sends after a good entry (its fields by
  // name); the message must be in the server's registry. Empty: none.
  void setSeatMessage(std::string name, engine::Value fields = engine::Value::record());
  // Marks an account as seated in a room (0: not seated).
  void seat(std::int64_t accountId, std::int64_t room);

  // Pushes CS_M2C_ShowMessage_Nty through the relay to every hall client.
  void showMessage(std::int64_t room, std::int64_t tipId, std::int64_t type, const std::string& params);

  // What the hall login of the account adds: CS_H2C_LastGame_Nty for a
  // seated player.
  std::vector<std::pair<std::string, engine::Value>> lastGameFor(std::int64_t accountId) const;
  // The key the game server takes for a room (tests only; never logged).
  std::optional<std::string> keyFor(std::int64_t room) const;
  // Entries the game server accepted and refused.
  int entered() const;
  int refused() const;

 private:
  Answer onEnter(const Received& relay);
  Answer onSignUp(const Received& relay, bool cancel);
  Answer onEnterGame(const Received& r);
  Answer onUserLeft(const Received& r);
  Answer onPing(const Received& r);
  std::pair<std::string, engine::Value> relayed(std::int64_t room, std::int64_t serviceType, std::string_view name,
                                                const engine::Value& fields) const;
  std::string freshKey();

  DevServer& server_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::int64_t> enterResults_;
  std::int64_t signUpResult_ = 0, cancelResult_ = 0;
  std::optional<std::pair<std::string, std::int64_t>> gameAddress_;
  bool wrongKey_ = false;
  Ping ping_ = Ping::Answer;
  std::string seatName_;
  engine::Value seatFields_ = engine::Value::record();
  std::map<std::int64_t, std::int64_t> seated_;
  std::map<std::int64_t, std::string> keys_;
  int entered_ = 0, refused_ = 0;
  std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace devserver
