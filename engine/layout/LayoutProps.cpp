/*
 * Turns the loosely typed values of one layout node into numbers, colours, sizes and enum values.
 * Each typed read goes through raw, directly or by way of another read, and raw also notes the key
 * as used. A value of the wrong type is logged through bad and comes back empty, so the caller can
 * keep its default. For numbers and colours, a string such as "@name" is first looked up in the
 * style roles. reportUnknown compares the node's fields with the noted keys, so it has to run
 * after the last read.
 */
#include "engine/layout/LayoutProps.h"

#include <charconv>

#include "engine/base/Log.h"

namespace engine::layout {
namespace {
// Clamps to 0..255 and rounds to the nearest: 127.5 becomes 128, while 255 gives 255.5, which the
// cast cuts back to 255.
std::uint8_t byte(const Value& v) {
  double d = v.asDouble();
  return static_cast<std::uint8_t>(d < 0 ? 0 : d > 255 ? 255 : d + 0.5);
}

// "#rrggbb" or "#rrggbbaa"; false when malformed.
bool parseHex(const std::string& s, Color4B& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // Alpha starts at 255, so the six-digit form comes out opaque.
  std::uint8_t c[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const char* p = s.data() + 1 + i * 2;
    auto r = std::from_chars(p, p + 2, c[i], 16);
    // from_chars stops at the first character that is not a hex digit, so "1g" parses as 1 with
    // ptr one short; the ptr check is what rejects it.
    if (r.ec != std::errc() || r.ptr != p + 2) return false;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

bool numbers(const Value& v, std::size_t n) {
  if (!v.isList() || v.size() != n) return false;
  for (const auto& x : v.asList())
    if (!x.isNumber()) return false;
  return true;
}
}  // namespace

namespace {
template <typename M>
const typename M::mapped_type* lookupRole(const Value& v, const M* table) {
  // A lone "@" is too short to name a role. "@accent" is looked up as "accent", and the result
  // points into the table, not to a copy.
  if (!table || !v.isString() || v.asString().size() < 2 || v.asString()[0] != '@') return nullptr;
  auto it = table->find(std::string_view(v.asString()).substr(1));
  return it == table->end() ? nullptr : &it->second;
}
}  // namespace

const Color4B* Props::colorRole(const Value& v) const { return lookupRole(v, roles_ ? &roles_->colors : nullptr); }
const float* Props::sizeRole(const Value& v) const { return lookupRole(v, roles_ ? &roles_->sizes : nullptr); }

std::string Props::nodeName() const { return node_.getString("name"); }

void Props::bad(std::string_view key, std::string_view why) const {
  log::warn("layout", file_, "node", nodeName(), "property", key, why);
}

const Value* Props::raw(std::string_view key) {
  const Value* v = node_.find(key);
  // The key is noted before its type is checked, so a value of the wrong type is logged once and
  // not again as unknown.
  if (v) used_.emplace(key);
  return v;
}

std::optional<double> Props::number(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  // Roles come first because a "@name" is a string and would fail the number test below.
  if (auto r = sizeRole(*v)) return double(*r);
  if (!v->isNumber()) {
    bad(key, "is not a number (or a known \"@size\")");
    return std::nullopt;
  }
  return v->asDouble();
}

std::optional<float> Props::real(std::string_view key) {
  auto d = number(key);
  return d ? std::optional<float>(float(*d)) : std::nullopt;
}

std::optional<int> Props::integer(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  // A double passes if it survives the trip through an integer: 3.0 does, 3.5 turns into 3 and is
  // refused.
  if (!v->isInt() && !(v->isDouble() && v->asDouble() == double(std::int64_t(v->asDouble())))) {
    bad(key, "is not a whole number");
    return std::nullopt;
  }
  return int(v->asInt());
}

std::optional<bool> Props::flag(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (!v->isBool()) {
    bad(key, "is not true or false");
    return std::nullopt;
  }
  return v->asBool();
}

std::optional<std::string> Props::text(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (!v->isString()) {
    bad(key, "is not a string");
    return std::nullopt;
  }
  return v->asString();
}

std::optional<Vec2> Props::vec2(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (!numbers(*v, 2)) {
    bad(key, "is not a pair of numbers");
    return std::nullopt;
  }
  return Vec2{float(v->at(0).asDouble()), float(v->at(1).asDouble())};
}

std::optional<Size> Props::size(std::string_view key) {
  auto p = vec2(key);
  if (!p) return std::nullopt;
  if (p->x < 0 || p->y < 0) {
    bad(key, "is negative");
    return std::nullopt;
  }
  return Size{p->x, p->y};
}

std::optional<Color3B> Props::color3(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  Color4B c;
  if (auto r = colorRole(*v)) return Color3B{r->r, r->g, r->b};
  if (numbers(*v, 3)) return Color3B{byte(v->at(0)), byte(v->at(1)), byte(v->at(2))};
  // The length test keeps out "#rrggbbaa", which parseHex alone would accept.
  if (v->isString() && v->asString().size() == 7 && parseHex(v->asString(), c)) return Color3B{c.r, c.g, c.b};
  bad(key, "is not a colour ([r, g, b] or \"#rrggbb\")");
  return std::nullopt;
}

std::optional<Color4B> Props::color4(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  Color4B c;
  if (auto r = colorRole(*v)) return *r;
  if (numbers(*v, 4)) return Color4B{byte(v->at(0)), byte(v->at(1)), byte(v->at(2)), byte(v->at(3))};
  if (numbers(*v, 3)) return Color4B{byte(v->at(0)), byte(v->at(1)), byte(v->at(2)), 255};
  if (v->isString() && parseHex(v->asString(), c)) return c;
  bad(key, "is not a colour ([r, g, b, a] or \"#rrggbbaa\")");
  return std::nullopt;
}

std::optional<CapInsets> Props::caps(std::string_view key) {
  const Value* v = raw(key);
  if (!v) return std::nullopt;
  if (!numbers(*v, 4)) {
    bad(key, "is not four numbers [left, right, top, bottom]");
    return std::nullopt;
  }
  return CapInsets{float(v->at(0).asDouble()), float(v->at(1).asDouble()), float(v->at(2).asDouble()),
                   float(v->at(3).asDouble())};
}

ImageSource Props::imageSource() {
  return choice<ImageSource>("imageSource", {{"file", ImageSource::File}, {"frame", ImageSource::Frame}})
      .value_or(ImageSource::File);
}

void Props::reportUnknown() {
  if (!node_.isRecord()) return;
  for (const auto& field : node_.asRecord())
    if (!used_.contains(field.key)) bad(field.key, "is not known for this type");
}

}  // namespace engine::layout
