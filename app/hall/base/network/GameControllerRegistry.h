#pragma once
// Sub-game controllers by their module path ("app.game.xxx.GameController"),
// exactly as the game catalogue names them. The hall fills it as it learns
// its games; nothing is ever looked up by a path built from message text,
// and a path that is not registered loads nothing.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace hall {

class GameController;

class GameControllerRegistry {
 public:
  // Gives the controller's instance (its getInstance).
  using Loader = std::function<GameController*()>;

  // False when the path is empty or already registered (the first stays).
  bool add(std::string path, Loader loader);
  bool contains(std::string_view path) const { return loaders_.find(path) != loaders_.end(); }
  // The instance of the registered path; null when unknown or when the
  // loader gives none.
  GameController* load(std::string_view path) const;

 private:
  std::map<std::string, Loader, std::less<>> loaders_;
};

}  // namespace hall
