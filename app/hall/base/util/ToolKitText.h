#pragma once
// Text, number and time helpers of the utility class: UTF-8 split by lead
// byte, counting and cutting, emoji and punctuation removal for nicknames,
// amounts with the Chinese units 万/亿/万亿/千, dates in local time and
// durations. Texts are UTF-8 byte strings; invalid sequences are still cut
// into byte groups by the lead-byte rules, nothing here reports errors.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hall {

class ConfigUtil;

// Unit words of the durations; defaults are the UI string table's words.
struct DurationUnits {
  std::string day = "天";
  std::string hour = "小时";
  std::string minute = "分";
  std::string second = "秒";
};

class ToolKitText {
 public:
  ToolKitText() = delete;

  // Characters of the text, each 1 to 4 bytes as its lead byte says.
  static std::vector<std::string> char2Array(std::string_view text);
  static std::string array2Char(const std::vector<std::string>& parts);

  struct Utf8Count {
    int characters = 0;
    int ascii = 0;
    int other = 0;
    bool operator==(const Utf8Count&) const = default;
  };
  static Utf8Count getUtf8StringCount(std::string_view text);
  // Display width of an edit box text: CJK characters count 2, others 1.
  static int onEditTextLenth(std::string_view text);

  // The first n bytes, moved on to a character boundary.
  static std::string SubUTF8String(std::string_view text, int n);
  // At most n bytes, treating every non-ASCII character as 3 bytes.
  static std::string getMaxUtf8String(std::string_view text, int n);
  // n characters at most: longer texts keep n-1 characters and "...".
  static std::string shorterString(std::string_view text, int n);
  static std::string trimString(std::string_view text);

  static bool isEmoji(std::string_view character);
  // The text without the characters isEmoji matches.
  static std::string safeUtf8(std::string_view text);

  struct NameParts {
    std::string prefix;
    std::optional<std::string> suffix;
    bool operator==(const NameParts&) const = default;
  };
  // "a.b.png" -> {"a.b", "png"}; ".png" and "abc" -> {whole name, none}.
  static NameParts getPrefixAndSuffix(std::string_view fileName);

  // Amount with 万 (10^4), 亿 (10^8), 万亿 (10^12), or 千 below 10^4 when
  // thousands is set. decimals defaults per range as the tiers require.
  static std::string getNumberFormat(double amount, bool thousands = false,
                                     std::optional<int> decimals = std::nullopt);
  // Short amount, digits cut never rounded: 12345 -> "1.2万". A text that
  // is not a number gives "".
  static std::string shorterNumber(double amount);
  static std::string shorterNumber(std::string_view amount);

  // Digits only, not empty, no leading 0.
  static bool CheckNum(std::string_view text);
  // An optional sign followed by digits, as a number.
  static std::optional<long long> juageRecordEditBoxOk(std::string_view text);

  // Local date and time; a text that is not a number means now.
  static std::string changeTime(std::time_t seconds, std::string_view format = "%Y-%m-%d %H:%M:%S");
  static std::string changeTime(std::string_view seconds, std::string_view format = "%Y-%m-%d %H:%M:%S");

  using DurationUnits = hall::DurationUnits;
  // The unit words of UI string table 1 (ids 48, 49, 50 and 93).
  static DurationUnits durationUnits(ConfigUtil& config);
  // Days, hours and minutes rounded up: 90061 -> "1天1小时2分".
  static std::string FormatTime(long long seconds, const DurationUnits& units = {});
  // Days, hours, minutes and seconds: 3600 -> "60分0秒".
  static std::string FormatTimeSecond(long long seconds, const DurationUnits& units = {});

  // Parses a number the way amounts arrive as text: decimal, optional
  // exponent and surrounding blanks; nothing for anything else.
  static std::optional<double> toNumber(std::string_view text);
};

// Calendar difference of two times in local time, field by field.
struct TimeDiff {
  int sec = 0;
  int min = 0;
  int hour = 0;
  int day = 0;
  int month = 0;
  int year = 0;
  bool operator==(const TimeDiff&) const = default;
};
TimeDiff timediff(std::time_t later, std::time_t earlier);

}  // namespace hall
