#pragma once
// Where the earlier hall views' "enterGame" leads: the game of a portal is
// entered by the hall screen's own way (GameEntry), in the room given or the
// first room of its tile, with the loading dialog on the hall's framework.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/hall/main/control/GameEntry.h"

namespace hall {

struct AppContext;

class LegacyGameEntry {
 public:
  static constexpr double kLoadingSeconds = GameEntry::kLoadingSeconds;
  static constexpr std::string_view kLoadingText = GameEntry::kLoadingText;
  static constexpr std::string_view kComingSoon = GameEntry::kComingSoon;

  // False (with the toast) when this build cannot enter that game.
  static bool enter(AppContext& ctx, std::int64_t portalId, std::optional<std::int64_t> roomId);
};

}  // namespace hall
