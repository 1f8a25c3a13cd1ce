#pragma once
// GameEntry: the one way into a compiled-in game, for the hall screen's
// quick games and the earlier views' "enterGame": the room given or the
// first room of its tile, the loading dialog, the room's game controller
// and the enter request through the scene relay. A room whose controller is
// not in this build sends nothing: the toast rather than a wait running
// into its time-out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace hall {

struct AppContext;
class UiFramework;

class GameEntry {
 public:
  static constexpr double kLoadingSeconds = 5;
  static constexpr std::string_view kLoadingText = "正在进入游戏，请稍等......";
  static constexpr std::string_view kComingSoon = "敬请期待";

  // The caller's screens: the framework its loading dialog goes on (none:
  // no dialog) and the toast it shows.
  struct Screens {
    UiFramework* loading = nullptr;
    std::function<void(std::string_view)> toast;
  };

  // False (with the toast) when this build cannot enter that room; without
  // the game table, false alone.
  static bool enter(AppContext& ctx, std::int64_t kindId, std::optional<std::int64_t> roomId, const Screens& screens);
};

}  // namespace hall
