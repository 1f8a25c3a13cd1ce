#pragma once
// The shipped catalogue with the codec's test modules (arrays, nested and
// self-nesting structures), loaded once per fuzz process, logging off.
#include <memory>
#include <string>

#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace fuzz {

struct Catalogue {
  engine::FileUtils files{HALL_PACKAGE_DIR, "/tmp/hall-fuzz/"};
  std::unique_ptr<hall::Protocol> protocol;
  Catalogue() {
    quiet();
    files.setSearchPaths({"app/hall/base/network/testdata/", "res/"});
    protocol = std::make_unique<hall::Protocol>(files);
    protocol->loadStartup();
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

}  // namespace fuzz

#include <optional>

#include "app/hall/base/network/Descriptor.h"
#include "engine/base/Value.h"

namespace fuzz {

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
