/*
 * Turns a message into one line of text, with a mask in place of fields marked secret. Decoded
 * messages bring their own field names, so the descriptor serves only to find secret marks and
 * nested structures; outgoing values are bare lists, and their names come from the descriptor's
 * rows by position. value() and record() call each other to go down through nested data, handing
 * on the descriptor that fits each level, and outgoing() calls itself for nested structures. A
 * null descriptor is accepted throughout.
 */
#include "app/hall/base/network/MessagePrinter.h"

#include <cstdio>

namespace hall {

using engine::Value;

namespace {
// One fixed text for every secret, so that not even its length or type shows.
constexpr std::string_view kMask = "***";

// Null stands both for an unknown field and for a missing descriptor, so callers can pass on
// whatever the catalogue gave them.
const FieldRow* rowNamed(const Descriptor* d, std::string_view field) {
  if (!d) return nullptr;
  for (const auto& row : d->rows)
    if (row.name == field) return &row;
  return nullptr;
}

void quoted(std::string& out, const std::string& s) {
  out.push_back('"');
  // Bytes are read unsigned: as signed chars, the bytes of UTF-8 text from 0x80 up would be
  // negative and would pass the control test below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      // An escape takes four characters and the closing zero, as in \x0A for a newline, which
      // keeps the text on one line.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out.append(hex);
    } else {
      out.push_back(static_cast<char>(c));  // UTF-8 text stays readable
    }
  }
  out.push_back('"');
}
}  // namespace

bool MessagePrinter::secret(std::string_view field, const Descriptor* d) const {
  // The field name alone suffices: a received structure may be laid out by
  // another descriptor than the row's type, and masking too much is harmless.
  if (const FieldRow* row = rowNamed(d, field); row && row->secret) return true;
  return protocol_.isSecretField(field);
}

void MessagePrinter::value(std::string& out, const Value& v, const Descriptor* structure) const {
  switch (v.type()) {
    case Value::Type::String:
      quoted(out, v.asString());
      return;
    case Value::Type::List: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v.asList()) {
        if (!first) out.append(", ");
        first = false;
        // Items get the list's own descriptor, so each record in an array of structures is read by
        // the same rows.
        value(out, item, structure);
      }
      out.push_back(']');
      return;
    }
    case Value::Type::Record:
      record(out, v.asRecord(), structure);
      return;
    default:
      out.append(v.dump());
  }
}

void MessagePrinter::record(std::string& out, const engine::Record& r, const Descriptor* d) const {
  out.push_back('{');
  bool first = true;
  for (const auto& field : r) {
    if (!first) out.append(", ");
    first = false;
    out.append(field.key).append(": ");
    // Tested before the value is printed: a secret list or record is masked whole and never
    // entered.
    if (secret(field.key, d)) {
      out.append(kMask);
      continue;
    }
    const FieldRow* row = rowNamed(d, field.key);
    // Null for anything but a structure; below that level only the catalogue's list of secret
    // names decides.
    const Descriptor* inner = row && row->type == WireType::Struct ? protocol_.getProtocal(row->typeName) : nullptr;
    value(out, field.value, inner);
  }
  out.push_back('}');
}

std::string MessagePrinter::format(const DecodedMessage& message) const {
  std::string out = message.id;
  out.push_back(' ');
  const Descriptor* d = protocol_.getProtocal(message.id);
  if (message.msgs.isRecord())
    record(out, message.msgs.asRecord(), d);
  else
    value(out, message.msgs, d);
  return out;
}

std::string MessagePrinter::formatOutgoing(std::string_view name, const Value::List& values) const {
  std::string out(name);
  out.push_back(' ');
  outgoing(out, protocol_.getProtocal(name), values);
  return out;
}

// Pairs value i with a row by position. Recursion starts again with the nested structure's own
// rows and its own hidden row, if it has one.
void MessagePrinter::outgoing(std::string& out, const Descriptor* d, const Value::List& values) const {
  out.push_back('{');
  // The hidden row comes first and the caller gives no value for it, so with one present values[0]
  // belongs to rows[1].
  std::size_t row = d && d->hasHiddenRow ? 1 : 0;
  for (std::size_t i = 0; i < values.size(); ++i, ++row) {
    if (i) out.append(", ");
    const FieldRow* r = d && row < d->rows.size() ? &d->rows[row] : nullptr;
    if (!r) {
      value(out, values[i], nullptr);
      continue;
    }
    out.append(r->name).append(": ");
    if (r->secret || protocol_.isSecretField(r->name)) {
      out.append(kMask);
      continue;
    }
    const Descriptor* inner = r->type == WireType::Struct ? protocol_.getProtocal(r->typeName) : nullptr;
    // A structure value is a list in its own row order.
    auto one = [&](const Value& v) {
      if (inner && v.isList())
        outgoing(out, inner, v.asList());
      else
        value(out, v, nullptr);
    };
    // The row decides what a list means: {1, -2} is two elements in an array row but a single
    // structure with two fields in a plain structure row.
    if (r->isArray() && values[i].isList()) {
      out.push_back('[');
      for (std::size_t k = 0; k < values[i].size(); ++k) {
        if (k) out.append(", ");
        one(values[i].at(k));
      }
      out.push_back(']');
    } else {
      one(values[i]);
    }
  }
  out.push_back('}');
}

}  // namespace hall
