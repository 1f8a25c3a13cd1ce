// JSON as every parser of outside text reads it (messages, data, design and
// layout files): never deeper than the limit, never a crash, the same verdict
// as the parser's own validation, and what is accepted dumps and parses back
// to the same value, also through the nlohmann conversion. Our reader and
// nlohmann's give the same verdict, message and Value to the bit, at the
// usual depth limit and at a small one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Value.h"
#include "engine/testsupport/SameValue.h"
#include "fuzz/FuzzCatalogue.h"

namespace {

void checkAsNlohmann(std::string_view text, const engine::Value::JsonLimits& limits) {
  std::string ours, theirs;
  std::optional<engine::Value> a = engine::Value::parseJson(text, limits, &ours);
  std::optional<engine::Value> b = engine::Value::parseJsonWithNlohmann(text, limits, &theirs);
  fuzz::check(a.has_value() == b.has_value());
  if (a)
    fuzz::check(engine::testing::sameValue(*a, *b));
  else
    fuzz::check(ours == theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  using engine::Value;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<Value> v = Value::parseJson(text, &error);
  // accept() validates with the parser's events alone: no depth to overflow.
  const bool valid = nlohmann::json::accept(text.begin(), text.end());
  if (!v) {
    fuzz::check(!error.empty() && error.size() <= 240);
    if (valid) fuzz::check(error.rfind("JSON nested deeper than", 0) == 0);
  } else {
    fuzz::check(valid);
    fuzz::check(v->depth() <= static_cast<std::size_t>(Value::jsonLimits().maxDepth));
    std::optional<Value> again = Value::parseJson(v->dump());
    fuzz::check(again && *again == *v);
    fuzz::check(Value::fromJson(v->toJson()) == *v);
  }
  checkAsNlohmann(text, Value::jsonLimits());
  checkAsNlohmann(text, Value::JsonLimits{3, Value::jsonLimits().maxBytes});
  try {
    (void)hall::fromJson(text);  // the data-file reader: throws on malformed text
  } catch (const std::exception&) {
  }
  return 0;
}
