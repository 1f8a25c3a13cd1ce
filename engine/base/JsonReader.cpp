#include "engine/base/JsonReader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

unsigned char byteAt(const char* p, std::size_t i) { return static_cast<unsigned char>(p[i]); }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; }

int hexValue(unsigned char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Words of 8 bytes: which hold a byte of a string that needs a look
// ('"', '\\', a control character, a byte of a multibyte character).
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
bool holdsZero(std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }
bool needsLook(std::uint64_t w) {
  return ((w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs)) != 0 || holdsZero(w ^ (kOnes * '"')) ||
         holdsZero(w ^ (kOnes * '\\'));
}

void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Past a double's range from_chars gives no value; strtod gives what the
// reader has always given there (a signed zero below, infinity above).
// strtod reads the locale's decimal point.
double strtodOf(std::string_view token) {
  std::string text(token);
  const char* point = std::localeconv()->decimal_point;
  if (point && *point && *point != '.')
    for (char& c : text)
      if (c == '.') c = *point;
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::optional<Value> JsonReader::read(std::string_view text) {
  p_ = text.data();
  pos_ = 0;
  end_ = text.size();
  frames_.clear();
  items_.clear();
  keyCount_ = 0;
  refusal_ = Refusal::None;
  // A byte order mark is skipped at the very start only.
  if (end_ > 0 && byteAt(p_, 0) == 0xEF) {
    if (end_ < 3 || byteAt(p_, 1) != 0xBB || byteAt(p_, 2) != 0xBF) return refused(Refusal::Malformed);
    pos_ = 3;
  }
  for (;;) {
    skipSpace();
    if (pos_ == end_) return refused(Refusal::Malformed);
    const char c = p_[pos_];
    if (c == '[' || c == '{') {
      if (!open(c == '{')) return std::nullopt;
      skipSpace();
      if (pos_ < end_ && p_[pos_] == (c == '{' ? '}' : ']')) {
        ++pos_;
        close();
      } else {
        if (c == '{' && !key()) return std::nullopt;
        continue;  // its first item
      }
    } else if (!value()) {
      return std::nullopt;
    }
    // A value is complete: close what it completes, up to the next value.
    for (;;) {
      skipSpace();
      if (frames_.empty()) {
        // A NUL byte ends the text, as it always has for this reader.
        if (pos_ == end_ || p_[pos_] == '\0') return std::move(items_.back());
        return refused(Refusal::Malformed);
      }
      if (pos_ == end_) return refused(Refusal::Malformed);
      const bool object = frames_.back().object;
      const char s = p_[pos_++];
      if (s == ',') {
        if (object) {
          skipSpace();
          if (!key()) return std::nullopt;
        }
        break;
      }
      if (s != (object ? '}' : ']')) return refused(Refusal::Malformed);
      close();
    }
  }
}

bool JsonReader::value() {
  switch (p_[pos_]) {
    case '"': {
      std::string_view s;
      if (!string(s)) return false;
      items_.emplace_back(s);
      return true;
    }
    case 't':
      if (!literal("true")) return false;
      items_.emplace_back(true);
      return true;
    case 'f':
      if (!literal("false")) return false;
      items_.emplace_back(false);
      return true;
    case 'n':
      if (!literal("null")) return false;
      items_.emplace_back();
      return true;
    default: return number();
  }
}

bool JsonReader::open(bool object) {
  if (static_cast<int>(frames_.size()) >= maxDepth_) return refuse(Refusal::TooDeep);
  frames_.push_back(Frame{items_.size(), keyCount_, object});
  ++pos_;
  return true;
}

// The container takes its items at their count: one allocation each.
void JsonReader::close() {
  const Frame f = frames_.back();
  frames_.pop_back();
  const auto first = items_.begin() + static_cast<std::ptrdiff_t>(f.items);
  if (!f.object) {
    Value::List list(std::make_move_iterator(first), std::make_move_iterator(items_.end()));
    items_.erase(first, items_.end());
    items_.emplace_back(std::move(list));
    return;
  }
  Record record;
  record.reserve(items_.size() - f.items);
  // A repeated key keeps its first place and takes the last value.
  for (std::size_t i = f.items; i < items_.size(); ++i) record.set(keys_[f.keys + i - f.items], std::move(items_[i]));
  items_.erase(first, items_.end());
  keyCount_ = f.keys;
  items_.emplace_back(std::move(record));
}

// A member's key and its colon.
bool JsonReader::key() {
  if (pos_ == end_ || p_[pos_] != '"') return refuse(Refusal::Malformed);
  std::string_view k;
  if (!string(k)) return false;
  if (keyCount_ < keys_.size())
    keys_[keyCount_].assign(k);
  else
    keys_.emplace_back(k);
  ++keyCount_;
  skipSpace();
  if (pos_ == end_ || p_[pos_] != ':') return refuse(Refusal::Malformed);
  ++pos_;
  return true;
}

// A string without escapes is a view of the text; one with escapes is
// decoded into scratch_, valid until the next string.
bool JsonReader::string(std::string_view& out) {
  const std::size_t start = ++pos_;
  std::size_t copied = start;  // once escaped, what lies before is in scratch_
  bool escaped = false;
  for (;;) {
    skipPlain();
    if (pos_ == end_) return refuse(Refusal::Malformed);
    const unsigned char c = byteAt(p_, pos_);
    if (c == '"') {
      if (escaped) {
        scratch_.append(p_ + copied, pos_ - copied);
        out = scratch_;
      } else {
        out = std::string_view(p_ + start, pos_ - start);
      }
      ++pos_;
      return true;
    }
    if (c >= 0x80) {
      if (!utf8()) return false;
      continue;
    }
    if (c != '\\') return refuse(Refusal::Malformed);  // a raw control character
    if (!escaped) {
      scratch_.clear();
      escaped = true;
    }
    scratch_.append(p_ + copied, pos_ - copied);
    if (!escape()) return false;
    copied = pos_;
  }
}

bool JsonReader::escape() {
  if (end_ - pos_ < 2) return refuse(Refusal::Malformed);
  const char e = p_[pos_ + 1];
  pos_ += 2;
  switch (e) {
    case '"':
    case '\\':
    case '/': scratch_ += e; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': break;
    default: return refuse(Refusal::Malformed);
  }
  auto hex4 = [this](unsigned& cp) {
    if (end_ - pos_ < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexValue(byteAt(p_, pos_ + static_cast<std::size_t>(i)));
      if (h < 0) return false;
      cp = cp << 4 | static_cast<unsigned>(h);
    }
    pos_ += 4;
    return true;
  };
  unsigned cp = 0;
  if (!hex4(cp)) return refuse(Refusal::Malformed);
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    unsigned low = 0;
    if (end_ - pos_ < 2 || p_[pos_] != '\\' || p_[pos_ + 1] != 'u') return refuse(Refusal::Malformed);
    pos_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return refuse(Refusal::Malformed);
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return refuse(Refusal::Malformed);
  }
  appendUtf8(scratch_, cp);
  return true;
}

// One well-formed UTF-8 character (no overlong form, no surrogate, nothing
// past U+10FFFF), starting at a byte >= 0x80.
bool JsonReader::utf8() {
  const unsigned char lead = byteAt(p_, pos_);
  std::size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return refuse(Refusal::Malformed);
  }
  if (end_ - pos_ < len) return refuse(Refusal::Malformed);
  const unsigned char second = byteAt(p_, pos_ + 1);
  if (second < low || second > high) return refuse(Refusal::Malformed);
  for (std::size_t i = 2; i < len; ++i)
    if ((byteAt(p_, pos_ + i) & 0xC0) != 0x80) return refuse(Refusal::Malformed);
  pos_ += len;
  return true;
}

// JSON's grammar only. Integers that fit int64 are Int; above INT64_MAX
// up to UINT64_MAX the double of that integer; every other number the
// correctly rounded double, refused when it is past a double's range.
bool JsonReader::number() {
  const std::size_t start = pos_;
  const bool negative = p_[pos_] == '-';
  if (negative) ++pos_;
  auto digit = [this] { return pos_ < end_ && isDigit(byteAt(p_, pos_)); };
  if (!digit()) return refuse(Refusal::Malformed);
  std::uint64_t whole = 0;
  bool wide = false;  // past uint64
  if (p_[pos_] == '0') {
    ++pos_;
  } else {
    for (; digit(); ++pos_) {
      const auto d = static_cast<std::uint64_t>(p_[pos_] - '0');
      wide |= __builtin_mul_overflow(whole, 10u, &whole);
      wide |= __builtin_add_overflow(whole, d, &whole);
    }
  }
  bool real = false;
  if (pos_ < end_ && p_[pos_] == '.') {
    ++pos_;
    if (!digit()) return refuse(Refusal::Malformed);
    while (digit()) ++pos_;
    real = true;
  }
  if (pos_ < end_ && (p_[pos_] | 0x20) == 'e') {
    ++pos_;
    if (pos_ < end_ && (p_[pos_] == '+' || p_[pos_] == '-')) ++pos_;
    if (!digit()) return refuse(Refusal::Malformed);
    while (digit()) ++pos_;
    real = true;
  }
  if (!real && !wide) {
    constexpr auto kMax = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative) {
      if (whole <= kMax)
        items_.emplace_back(static_cast<std::int64_t>(whole));
      else
        items_.emplace_back(static_cast<double>(whole));
      return true;
    }
    if (whole <= kMax + 1) {
      items_.emplace_back(static_cast<std::int64_t>(0 - whole));  // two's complement: INT64_MIN too
      return true;
    }
  }
  double d = 0;
  const char* first = p_ + start;
  const char* last = p_ + pos_;
  const auto [ptr, ec] = std::from_chars(first, last, d);
  if (ec == std::errc::result_out_of_range)
    d = strtodOf(std::string_view(first, static_cast<std::size_t>(last - first)));
  else if (ec != std::errc{} || ptr != last)
    return refuse(Refusal::Malformed);
  if (!std::isfinite(d)) return refuse(Refusal::Malformed);
  items_.emplace_back(d);
  return true;
}

bool JsonReader::literal(std::string_view word) {
  if (end_ - pos_ < word.size() || std::memcmp(p_ + pos_, word.data(), word.size()) != 0)
    return refuse(Refusal::Malformed);
  pos_ += word.size();
  return true;
}

void JsonReader::skipSpace() {
  while (pos_ < end_ && isSpace(byteAt(p_, pos_))) ++pos_;
}

// Up to the next byte of a string that is not copied as it is.
void JsonReader::skipPlain() {
  while (end_ - pos_ >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p_ + pos_, 8);
    if (needsLook(w)) break;
    pos_ += 8;
  }
  for (; pos_ < end_; ++pos_) {
    const unsigned char c = byteAt(p_, pos_);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return;
  }
}

}  // namespace engine
