#pragma once
// Sub-game room controllers by their module path, exactly as the room
// controller table names them ("src.app.game.xxx.XxxRoomController"; keys
// are case-sensitive). Nothing is ever looked up by a path built from
// message text, and a path that is not registered loads nothing.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace hall {

class RoomController;

class RoomControllerRegistry {
 public:
  // Gives the controller's instance (its getInstance).
  using Loader = std::function<RoomController*()>;

  // False when the path is empty or already registered (the first stays).
  bool add(std::string path, Loader loader);
  bool contains(std::string_view path) const { return loaders_.find(path) != loaders_.end(); }
  // The instance of the registered path; null when unknown or when the
  // loader gives none.
  RoomController* load(std::string_view path) const;

 private:
  std::map<std::string, Loader, std::less<>> loaders_;
};

}  // namespace hall
