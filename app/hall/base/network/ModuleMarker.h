#pragma once
// The data file that says a compiled-in sub-game module is installed: the
// module path with its dots as folders, without a leading "src.", and
// ".json" ("src.app.game.x.XRoomController" is
// "app/game/x/XRoomController.json"), found through the search paths
// (updated files first). It holds a record that names that module:
//
//   {"module": "src.app.game.x.XRoomController"}
//
// so a file left under the name by something else does not count.
#include <string>
#include <string_view>

namespace engine {
class FileUtils;
}

namespace hall {

class ModuleMarker {
 public:
  ModuleMarker() = delete;
  // Markers are a few bytes; anything larger is not one.
  static constexpr std::size_t kMaxBytes = 4096;

  // The marker's file name; "" for a path that names no file (empty, an
  // empty segment, or anything but letters, digits, '_' and '.').
  static std::string fileOf(std::string_view modulePath);
  // The file is found, is a JSON record and its "module" is the path.
  static bool found(const engine::FileUtils& files, std::string_view modulePath);
};

}  // namespace hall
