#pragma once
// Where the earlier hall views' "enterGame" leads: the game of a portal is
// entered as the hall screen's quick games are, through the room entry of
// the scene server, in the room given or the first room of its tile.
#include <cstdint>
#include <optional>
#include <string_view>

namespace hall {

struct AppContext;

class LegacyGameEntry {
 public:
  static constexpr double kLoadingSeconds = 5;
  static constexpr std::string_view kLoadingText = "正在进入游戏，请稍等......";
  static constexpr std::string_view kComingSoon = "敬请期待";

  // False (with the toast) when this build cannot enter that game.
  static bool enter(AppContext& ctx, std::int64_t portalId, std::optional<std::int64_t> roomId);
};

}  // namespace hall
