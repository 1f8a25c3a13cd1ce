/*
 * Turns values given by field name into the ordered list a message descriptor calls for. valuesFor
 * starts the walk at depth 0; valuesAt goes through the rows and hands each value or array item to
 * element, which calls valuesAt again for a structure.
 */
#include "tools/devserver/Fields.h"

namespace devserver {
namespace {

constexpr int kMaxDepth = 16;

engine::Value::List valuesAt(const hall::Protocol& protocol, std::string_view name, const engine::Value& fields,
                             int depth);

engine::Value element(const hall::Protocol& protocol, const hall::FieldRow& row, const engine::Value* given,
                      int depth) {
  if (row.type == hall::WireType::Struct) {
    // A list counts as already ordered, so it passes through with no rows filled in.
    if (given && given->isList()) return *given;
    return engine::Value(valuesAt(protocol, row.typeName, given ? *given : engine::Value(), depth + 1));
  }
  if (given) return *given;
  return row.type == hall::WireType::String ? engine::Value(std::string()) : engine::Value(0);
}

engine::Value::List valuesAt(const hall::Protocol& protocol, std::string_view name, const engine::Value& fields,
                             int depth) {
  if (fields.isList()) return fields.asList();
  const hall::Descriptor* d = protocol.getProtocal(name);
  engine::Value::List out;
  // An unknown name and a depth past 16 both give an empty list, so a structure type that contains
  // itself stops expanding.
  if (!d || depth > kMaxDepth) return out;
  // The hidden row takes no value from the caller.
  for (std::size_t i = d->hasHiddenRow ? 1 : 0; i < d->rows.size(); ++i) {
    const hall::FieldRow& row = d->rows[i];
    const engine::Value* given = fields.isRecord() ? fields.find(row.name) : nullptr;
    if (!row.isArray()) {
      out.push_back(element(protocol, row, given, depth));
      continue;
    }
    engine::Value::List items;
    if (given && given->isList())
      for (const auto& item : given->asList()) items.push_back(element(protocol, row, &item, depth));
    out.emplace_back(std::move(items));
  }
  return out;
}

}  // namespace

engine::Value::List valuesFor(const hall::Protocol& protocol, std::string_view name, const engine::Value& fields) {
  return valuesAt(protocol, name, fields, 0);
}

}  // namespace devserver
