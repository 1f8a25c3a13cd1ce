#pragma once
// The key of a server connection: "LOGIN_SERVER" and "LOBBY_SERVER" by
// name, a game-server connection by its game's atom type id. Names and
// numbers never collide.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Value.h"

namespace hall {

class ConnectionId {
 public:
  ConnectionId(std::string_view name) : key_(std::string(name)) {}
  ConnectionId(const char* name) : key_(std::string(name)) {}
  static ConnectionId game(std::int64_t atomTypeId) { return ConnectionId(atomTypeId); }

  bool isGame() const { return std::holds_alternative<std::int64_t>(key_); }
  // The atom type id of a game connection; 0 for a named one.
  std::int64_t gameId() const { return isGame() ? std::get<std::int64_t>(key_) : 0; }
  // The name, or the atom type id as text; for logs.
  std::string text() const { return isGame() ? std::to_string(std::get<std::int64_t>(key_)) : std::get<std::string>(key_); }
  // As broadcasts and handlers see it: a text or a number.
  engine::Value toValue() const {
    return isGame() ? engine::Value(std::get<std::int64_t>(key_)) : engine::Value(std::get<std::string>(key_));
  }

  auto operator<=>(const ConnectionId&) const = default;
  bool operator==(const ConnectionId&) const = default;

 private:
  explicit ConnectionId(std::int64_t id) : key_(id) {}
  std::variant<std::string, std::int64_t> key_;
};

}  // namespace hall
