#pragma once
// The shipped catalogue with the codec's test modules (arrays, nested and
// self-nesting structures), loaded once per fuzz process, logging off.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/network/Descriptor.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace fuzz {

// Files a target writes, one folder per process: runs in parallel never
// read each other's inputs.
inline const std::string& scratchDir() {
  static const std::string dir = "/tmp/hall-fuzz-" + std::to_string(::getpid()) + "/";
  return dir;
}

struct Catalogue {
  engine::FileUtils files{HALL_PACKAGE_DIR, scratchDir()};
  std::unique_ptr<hall::Protocol> protocol;
  Catalogue() {
    quiet();
    files.setSearchPaths({"app/hall/base/network/testdata/", "res/"});
    protocol = std::make_unique<hall::Protocol>(files);
    // Partial on purpose, as in the unit tests: the targets use what loads.
    (void)protocol->loadStartup();
    protocol->setCmdId("PstNest", 10999);
  }
  static void quiet() {
    engine::log::setConsoleEnabled(false);
    engine::log::setLevel(engine::log::Level::Off);
  }
};

inline const Catalogue& catalogue() {
  static const Catalogue c;
  return c;
}

// A failed oracle: the fuzzer reports the input.
[[noreturn]] inline void fail() { __builtin_trap(); }
inline void check(bool ok) {
  if (!ok) fail();
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
inline bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// A decoded record back into the value list the encoder takes, by the
// descriptor's rows; nothing when a field is missing or of the wrong shape.
inline std::optional<engine::Value::List> toValues(const hall::Protocol& protocol, const hall::Descriptor& d,
                                                   const engine::Value& record, int depth = 0) {
  using engine::Value;
  if (!record.isRecord() || depth > 20) return std::nullopt;
  Value::List out;
  for (std::size_t i = d.hasHiddenRow ? 1 : 0; i < d.rows.size(); ++i) {
    const hall::FieldRow& row = d.rows[i];
    const Value* v = record.find(row.name);
    if (!v) return std::nullopt;
    if (row.type != hall::WireType::Struct) {
      out.push_back(*v);
      continue;
    }
    const hall::Descriptor* s = protocol.getProtocal(row.typeName);
    if (!s) return std::nullopt;
    auto one = [&](const Value& item) -> std::optional<Value> {
      auto inner = toValues(protocol, *s, item, depth + 1);
      if (!inner) return std::nullopt;
      return Value(std::move(*inner));
    };
    if (row.isArray()) {
      if (!v->isList()) return std::nullopt;
      Value::List items;
      for (const Value& item : v->asList()) {
        auto x = one(item);
        if (!x) return std::nullopt;
        items.push_back(std::move(*x));
      }
      out.push_back(Value(std::move(items)));
    } else {
      auto x = one(*v);
      if (!x) return std::nullopt;
      out.push_back(std::move(*x));
    }
  }
  return out;
}

}  // namespace fuzz
