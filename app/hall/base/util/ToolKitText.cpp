/*
 * Cuts, counts and filters UTF-8 text, and turns numbers and times into display text. The text
 * functions work on raw bytes and take a character's length from its lead byte without validating
 * what follows. Amounts are shortened with Chinese units, by rounding in getNumberFormat and by
 * cutting down in shorterNumber. Parsers answer an empty optional for bad input, and times are
 * formatted in the local time zone.
 */
#include "app/hall/base/util/ToolKitText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "native/Text.h"

namespace hall {
namespace {

unsigned char byteAt(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// Bytes of the character that starts with this lead byte.
std::size_t charLength(unsigned char lead) {
  // The tests must run from the highest bound down. Only the lead byte is looked at, so the caller
  // has to start on a character boundary; a plain ASCII byte gives 1.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0x81) return 2;
  return 1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Rounds to the given places; a negative count is treated as 0. The buffer has room for the
// largest double, which has 309 digits before the point.
std::string fixed(double value, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
  return buf;
}

std::string whole(double value) { return fixed(value, 0); }

bool multipleOf(double n, double unit) { return std::fmod(n, unit) == 0.0; }

// Shortest decimal text that reads back as the same number, never with an
// exponent.
std::string plainDecimal(double value) {
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return fixed(value, 0);
  return std::string(buf, end);
}

// Meant for text with one decimal place, where the match can only be at the end: 3.0 becomes 3 and
// 3.5 stays. With more places it would also eat inner digits, 1.05 becoming 15.
std::string removeDotZero(std::string text) {
  for (std::size_t at; (at = text.find(".0")) != std::string::npos;) text.erase(at, 2);
  return text;
}

std::string formatLocal(std::time_t seconds, std::string_view format) {
  std::tm tm{};
  if (!localtime_r(&seconds, &tm) || format.empty()) return {};
  std::string fmt(format);
  // strftime answers 0 both when the buffer is too small and when the result is empty, so the size
  // grows from 128 to 8192 before the text is given up as empty.
  for (std::size_t size = 128; size <= 8192; size *= 4) {
    std::string out(size, '\0');
    std::size_t n = std::strftime(out.data(), out.size(), fmt.c_str(), &tm);
    if (n > 0) {
      out.resize(n);
      return out;
    }
  }
  return {};
}

// The month counts from 0, so 1 is February. The earlier year decides leap days by the Gregorian
// rule: 2000 has 29 days in February, 1900 has 28.
int daysInMonth(int yearSince1900, int month0) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month0 != 1) return kDays[month0];
  int y = yearSince1900 + 1900;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return leap ? 29 : 28;
}

}  // namespace

std::vector<std::string> ToolKitText::char2Array(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = charLength(byteAt(text, i));
    // substr stops at the end of the text, so a character cut off at the end becomes a shorter
    // last element instead of an error.
    out.emplace_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string ToolKitText::array2Char(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

ToolKitText::Utf8Count ToolKitText::getUtf8StringCount(std::string_view text) {
  Utf8Count count;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char b = byteAt(text, i);
    // Continuation bytes are skipped, so each character counts once, at its first byte. For "a汉"
    // that gives 2 characters, 1 ascii and 1 other.
    if (b < 0x80 || b > 0xC1) ++count.characters;
    if (b < 0x80) ++count.ascii;
  }
  count.other = count.characters - count.ascii;
  return count;
}

// Measures display width, not characters: a lead byte from 0xE0 to 0xF0 counts 2 and others count
// 1, so "a汉" has width 3.
int ToolKitText::onEditTextLenth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = byteAt(text, i);
    std::size_t n = lead >= 0xFC ? 6 : lead >= 0xF8 ? 5 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xE0 && lead <= 0xF0) {
      width += 2;
      engine::log::print("汉字长度+2");
    } else {
      width += 1;
    }
    i += n;
  }
  engine::log::print("width = ", width);
  return width;
}

// The cut moves forward, so the result can be longer than n bytes: "汉字" cut at 1 moves on to 3 and
// gives "汉".
std::string ToolKitText::SubUTF8String(std::string_view text, int n) {
  if (n < 0) n = 0;
  auto cut = static_cast<std::size_t>(n);
  // A continuation byte right after the cut means the cut splits a
  // character; two bytes further is tried instead.
  while (cut < text.size() && byteAt(text, cut) >= 0x80 && byteAt(text, cut) <= 0xBF) cut += 2;
  if (cut >= text.size()) return std::string(text);
  return std::string(text.substr(0, cut));
}

// Unlike SubUTF8String, this never returns more than n bytes. It steps three bytes for every
// character outside ASCII: "汉字" with a limit of 4 goes to 3, then 6, and falls back to 3.
std::string ToolKitText::getMaxUtf8String(std::string_view text, int n) {
  if (n < 0) n = 0;
  auto limit = static_cast<std::size_t>(n);
  // This early return also keeps the loop in range, since the limit is below the text size from
  // here on.
  if (text.size() <= limit) return std::string(text);
  std::size_t count = 0;
  while (count < limit) count += byteAt(text, count) >= 0x80 ? 3 : 1;
  // Only a three-byte step can jump past the limit, as a step of one stops exactly on it, so
  // taking back three is enough.
  if (count > limit) count -= 3;
  return std::string(text.substr(0, count));
}

std::string ToolKitText::shorterString(std::string_view text, int n) {
  if (text.empty()) return {};
  auto chars = char2Array(text);
  if (static_cast<long long>(chars.size()) <= n) return std::string(text);
  std::string out;
  // The dots take the place of the nth character: "abcdef" with n = 4 gives "abc...". When n is 1
  // or less, only the dots remain.
  for (int i = 0; i < n - 1; ++i) out += chars[static_cast<std::size_t>(i)];
  return out + "...";
}

std::string ToolKitText::trimString(std::string_view text) { return native::text::trim(text); }

// Works on one character as split by char2Array, and covers far more than emoji. All four-byte
// characters match, as do symbol ranges among the three-byte ones, U+3000 to U+303F with the
// Chinese full stop included.
bool ToolKitText::isEmoji(std::string_view c) {
  if (c.size() > 3) return true;
  if (c.size() == 3) {
    unsigned char b0 = byteAt(c, 0), b1 = byteAt(c, 1);
    if (b0 == 0xE2 && b1 >= 0x84 && b1 <= 0xAD) return true;
    if (b0 == 0xE3 && (b1 == 0x80 || b1 == 0x8A)) return true;
    return false;
  }
  if (c.size() == 1) {
    unsigned char b = byteAt(c, 0);
    // These ranges are the ASCII punctuation marks; letters, digits, the space and control
    // characters are kept.
    return (b >= 33 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 96) || (b >= 123 && b <= 126);
  }
  return false;
}

// Since isEmoji also matches ASCII punctuation, "a_b" comes out as "ab".
std::string ToolKitText::safeUtf8(std::string_view text) {
  std::string out;
  for (const auto& c : char2Array(text))
    if (!isEmoji(c)) out += c;
  return out;
}

ToolKitText::NameParts ToolKitText::getPrefixAndSuffix(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // The last dot splits only when there is text on both sides: "a.tar.gz" gives "a.tar" and "gz",
  // while ".cfg" and "name." stay whole without a suffix.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {std::string(name), std::nullopt};
  std::string_view suffix = name.substr(dot + 1);
  for (char c : suffix)
    if (!isAlnum(c)) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(suffix)};
}

// The tiers are tested from the largest down, and each sets its own default number of places,
// which a given decimals overrides. Exact multiples drop the fraction: 20000 gives "2万" and 12345
// gives "1.23万". Negative amounts match no unit tier above a thousand.
std::string ToolKitText::getNumberFormat(double n, bool thousands, std::optional<int> decimals) {
  if (!std::isfinite(n)) return "0";
  const int d = decimals.value_or(2);
  // Form of one tier: whole when n is a multiple of the tier's multiple unit.
  auto tier = [&](double unit, double multiple, int places, const char* word) {
    if (multipleOf(n, multiple)) return whole(n / unit) + word;
    return fixed(n / unit, places) + word;
  };
  if (n >= 1e12) return tier(1e12, 1e12, d, "万亿");
  if (n >= 1e11) return tier(1e8, 1e8, decimals.value_or(0), "亿");
  if (n >= 1e10) return tier(1e8, 1e8, decimals.value_or(1), "亿");
  if (n >= 1e8) return tier(1e8, 1e8, d, "亿");
  if (n >= 1e7) {
    if (multipleOf(n, 1e4)) return whole(n / 1e4) + "万";
    // With no places given, 12345678 becomes "1235万", and 99999999 rounds to 10000, which the
    // check below catches.
    std::string digits = fixed(n / 1e4, decimals.value_or(0));
    // Rounding up to 10000万 is written in the next unit.
    if (std::strtod(digits.c_str(), nullptr) == 1e4) return "1亿";
    return digits + "万";
  }
  if (n >= 1e6) return tier(1e4, 1e4, decimals.value_or(1), "万");
  if (n >= 1e4) return tier(1e4, 1e4, d, "万");
  if (thousands) return tier(1000, 1000, d, "千");
  double integral = std::trunc(n);
  // The test for zero also catches negative zero, so -0.5 is written as "0" and not "-0".
  return integral == 0 ? "0" : whole(integral);
}

std::string ToolKitText::shorterNumber(double x) {
  if (!std::isfinite(x)) return {};
  if (x < 1e4) return plainDecimal(x);
  // Flooring before the division keeps one place without rounding up: 19999 gives 19, then "1.9万",
  // and 10999 gives "1万". The larger units are cut the same way, so an amount is never overstated.
  if (x < 1e6) return removeDotZero(fixed(std::floor(x / 1000) / 10, 1)) + "万";
  if (x < 1e8) return whole(std::floor(x / 1e4)) + "万";
  return removeDotZero(fixed(std::floor(x / 1e7) / 10, 1)) + "亿";
}

std::string ToolKitText::shorterNumber(std::string_view amount) {
  auto x = toNumber(amount);
  return x ? shorterNumber(*x) : std::string();
}

std::optional<double> ToolKitText::toNumber(std::string_view text) {
  std::string t = trimString(text);
  if (t.empty()) return std::nullopt;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  // from_chars does not accept a leading plus, so one is removed here; the next test refuses a
  // second sign, as in "+-5".
  if (*first == '+') ++first;
  if (first != last && (*first == '+' || *first == '-') && t[0] == '+') return std::nullopt;
  // Only decimal forms: no hex, "inf" or "nan".
  for (const char* p = first; p != last; ++p)
    if (!(isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '-' || *p == '+')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // The whole text must be used up: "1-2" passes the character filter but stops after the 1 and is
  // refused.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Accepts only digits without a leading zero, so "0" itself fails; there is no upper limit on the
// length.
bool ToolKitText::CheckNum(std::string_view text) {
  if (text.empty() || text[0] == '0') return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

std::optional<long long> ToolKitText::juageRecordEditBoxOk(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!isDigit(c)) return std::nullopt;
  auto value = engine::parseWholeNumber<long long>(digits);
  if (!value) return std::nullopt;
  // The parsed digits carry no sign, so the value is not negative and negating it cannot overflow.
  return negative ? -*value : *value;
}

std::string ToolKitText::changeTime(std::time_t seconds, std::string_view format) {
  return formatLocal(seconds, format);
}

std::string ToolKitText::changeTime(std::string_view seconds, std::string_view format) {
  auto value = toNumber(seconds);
  // Text that is not a number falls back to the current time; a fraction of a second is dropped.
  std::time_t t = value ? static_cast<std::time_t>(*value) : std::time(nullptr);
  return formatLocal(t, format);
}

DurationUnits ToolKitText::durationUnits(ConfigUtil& config) {
  return {config.STR(48, 1), config.STR(49, 1), config.STR(50, 1), config.STR(93, 1)};
}

namespace {
// The day and hour parts both durations share; t keeps what remains.
std::string daysAndHours(long long& t, const DurationUnits& units) {
  std::string out;
  if (t > 86400) {
    out += std::to_string(t / 86400) + units.day;
    t %= 86400;
  }
  if (t > 3600) {
    out += std::to_string(t / 3600) + units.hour;
    t %= 3600;
  }
  return out;
}
}  // namespace

std::string ToolKitText::FormatTimeSecond(long long t, const DurationUnits& units) {
  // The call reduces t as it goes. 90061 seconds yield one day and one hour here and leave 61,
  // which the lines below write as one minute and one second. Zero or a negative t gives empty
  // text.
  std::string out = daysAndHours(t, units);
  if (t > 60) out += std::to_string(t / 60) + units.minute;
  if (t > 0) out += std::to_string(t % 60) + units.second;
  return out;
}

std::string ToolKitText::FormatTime(long long t, const DurationUnits& units) {
  std::string out = daysAndHours(t, units);
  // Minutes are rounded up: a started minute counts.
  if (t > 0) out += std::to_string(t / 60 + 1) + units.minute;
  return out;
}

// Subtracts calendar fields from seconds up to years, borrowing as on paper. From 31 January
// 23:59:59 to 1 March 00:00:00 gives 1 month and 1 second.
TimeDiff timediff(std::time_t later, std::time_t earlier) {
  std::tm l{}, e{};
  localtime_r(&later, &l);
  localtime_r(&earlier, &e);
  // Both times are brought to standard time. The hour of the earlier one is corrected by adding to
  // the later one, which leaves the same difference.
  if (l.tm_isdst > 0) l.tm_hour -= 1;
  if (e.tm_isdst > 0) l.tm_hour += 1;
  TimeDiff d;
  int borrow = 0;
  // Each call takes over the borrow of the one before, so the steps below must stay in order from
  // the smallest unit up.
  auto step = [&borrow](int a, int b, int span) {
    int diff = a - b - borrow;
    borrow = 0;
    if (diff < 0) {
      diff += span;
      borrow = 1;
    }
    return diff;
  };
  d.sec = step(l.tm_sec, e.tm_sec, 60);
  d.min = step(l.tm_min, e.tm_min, 60);
  d.hour = step(l.tm_hour, e.tm_hour, 24);
  // A borrowed month has the length of the earlier date's month, which is at least its day number,
  // so the day cannot fall below zero.
  d.day = step(l.tm_mday, e.tm_mday, daysInMonth(e.tm_year, e.tm_mon));
  d.month = step(l.tm_mon, e.tm_mon, 12);
  // No larger unit is left to borrow from, so the span is 0 and a negative year difference stays
  // negative.
  d.year = step(l.tm_year, e.tm_year, 0);
  return d;
}

}  // namespace hall
