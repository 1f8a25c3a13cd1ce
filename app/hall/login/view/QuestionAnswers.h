#pragma once
// What the security-question dialog shows and sends, apart from any screen:
// the history marks, the wheel options with their lookups from the text
// shown to the answer sent, the days of a month and the answer encodings.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace hall::question {

constexpr int kMinId = 1, kMaxId = 4;
constexpr int kDefaultId = 4;
constexpr std::string_view kRight = "dt_f_img_dui.png";
constexpr std::string_view kWrong = "dt_f_img_cuo.png";
constexpr std::string_view kNone = "dt_f_img_gray.png";
constexpr std::string_view kNoGame = "没有游戏";
constexpr int kMarkCount = 4;

inline bool knownId(std::int64_t id) { return id >= kMinId && id <= kMaxId; }

// Frames of the four marks: 0 right, -1 wrong, anything else or nothing grey.
std::array<std::string_view, kMarkCount> markFrames(const std::vector<std::int64_t>& history);
// "" or a JSON array of numbers; anything else gives an empty history.
std::vector<std::int64_t> parseHistory(std::string_view text);

// Wheel texts in order; the lookup maps a text to what is sent (a later
// option with the same text wins).
struct Options {
  std::vector<std::string> texts;
  std::map<std::string, std::string, std::less<>> lookup;
  std::optional<std::string> answerFor(std::string_view text) const;
};

// The region entries of the question parameter (a list of lists of ids)
// named from the city table (id text -> {AreaName}). When any entry's
// second id is 0, no option names its second id.
Options regionOptions(const engine::Value& entries, const engine::Value* cityTable);
// "没有游戏" -> "0", then every row of the game table (id text -> {game}).
Options gameOptions(const engine::Value* gameTable);
// "0-6" -> "1" ... "18-24" -> "4".
Options rangeOptions();

// 29 for February, so a login on the 29th can be answered.
int daysInMonth(int month);

// {"month", "day", "option"} as numbers; none when a text is not a number.
std::optional<std::string> timeAnswer(std::string_view month, std::string_view day, std::string_view option);

}  // namespace hall::question
