/*
 * Turns rows of the catalogue's data files into typed field rows and works out how the decoder can
 * read each row of a descriptor. parseFieldRow() checks the cells of one row in order and stops at
 * the first bad one. planDecoding() needs the finished row list, because it stores each op at its
 * row's index; rows changed later must be planned again.
 */
#include "app/hall/base/network/Descriptor.h"

#include <limits>

namespace hall {

FieldRow hiddenRow() {
  FieldRow row;
  row.tag = 20001;
  row.name = "m_vectCustomParam";
  row.type = WireType::UInt;
  row.typeName = "UINT";
  // A count above 1 makes this row an array, so planDecoding() gives it Numbers with a width of 4.
  row.maxCount = 1024;
  return row;
}

// The match is exact and case-sensitive: "uint" comes back as Struct, not as an error.
WireType wireTypeOf(std::string_view t) {
  if (t == "INT") return WireType::Int;
  if (t == "UINT") return WireType::UInt;
  if (t == "SHORT") return WireType::Short;
  if (t == "USHORT") return WireType::UShort;
  if (t == "BYTE") return WireType::Byte;
  if (t == "UBYTE") return WireType::UByte;
  if (t == "STRING") return WireType::String;
  return WireType::Struct;
}

namespace {
bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Both bounds are inclusive, and out is written only on success.
bool wholeNumber(const engine::Value& v, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  if (!v.isInt()) return false;
  std::int64_t n = v.asInt();
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}
}  // namespace

std::optional<FieldRow> parseFieldRow(const engine::Value& v, std::string* error) {
  if (!v.isList() || v.size() < 5) {
    fail(error, "a row is a list [tag, need, name, type, maxCount, comment]");
    return std::nullopt;
  }
  const auto& cells = v.asList();
  FieldRow row;
  std::int64_t n = 0;
  if (!wholeNumber(cells[0], 0, std::numeric_limits<std::uint16_t>::max(), &n)) {
    fail(error, "tag must be a whole number from 0 to 65535");
    return std::nullopt;
  }
  row.tag = static_cast<std::uint16_t>(n);
  // A need that is not a whole number is no error; the row keeps its default of 1.
  if (cells[1].isInt()) row.need = cells[1].asInt();
  if (!cells[2].isString() || cells[2].asString().empty()) {
    fail(error, "field name must be a non-empty text");
    return std::nullopt;
  }
  row.name = cells[2].asString();
  if (!cells[3].isString() || cells[3].asString().empty()) {
    fail(error, "type of '" + row.name + "' must be a non-empty text");
    return std::nullopt;
  }
  row.typeName = cells[3].asString();
  row.type = wireTypeOf(row.typeName);
  // 0 is accepted and, like 1, means a single value, since isArray() asks for more than 1.
  if (!wholeNumber(cells[4], 0, std::numeric_limits<std::uint32_t>::max(), &n)) {
    fail(error, "maximum count of '" + row.name + "' must be a whole number");
    return std::nullopt;
  }
  row.maxCount = static_cast<std::uint32_t>(n);
  if (cells.size() > 5 && cells[5].isString()) row.comment = cells[5].asString();
  if (cells.size() > 6 && cells[6].isRecord()) row.secret = cells[6].getBool("secret");
  return row;
}

void planDecoding(Descriptor& d) {
  using Kind = FieldOp::Kind;
  d.plan.assign(d.rows.size(), FieldOp{});
  for (std::size_t i = 0; i < d.rows.size(); ++i) {
    const FieldRow& row = d.rows[i];
    FieldOp& op = d.plan[i];
    // The op keeps its defaults, so a secret row also ends the run of scalars before it.
    if (row.secret) continue;  // its values are noted for the log
    Kind kind = Kind::Other;
    switch (row.type) {
      case WireType::Int: kind = Kind::I32, op.width = 4; break;
      case WireType::UInt: kind = Kind::U32, op.width = 4; break;
      case WireType::Short: kind = Kind::I16, op.width = 2; break;
      case WireType::UShort: kind = Kind::U16, op.width = 2; break;
      case WireType::UByte: kind = Kind::U8, op.width = 1; break;
      case WireType::String: kind = Kind::Text; break;
      default: op.width = 0; break;
    }
    // Width is that of one element here. Lists of texts, BYTE or structures have width 0 and fall
    // to Other.
    if (row.isArray()) kind = op.width ? Kind::Numbers : Kind::Other;
    op.kind = kind;
  }
  // Runs are counted from the end, so every fixed-width row heads the run of
  // what follows it.
  std::uint16_t run = 0;
  std::uint32_t bytes = 0;
  for (std::size_t i = d.plan.size(); i-- > 0;) {
    FieldOp& op = d.plan[i];
    // Relies on the order of Kind: everything up to U8 is a fixed-width scalar. The limit keeps
    // the 16-bit counter from wrapping.
    if (op.kind <= Kind::U8 && run < 0xFFFF) {
      ++run;
      // 6 bytes of length word and tag precede each value. For a UINT followed by a final USHORT,
      // the USHORT gets run 1 and 8 bytes, the UINT run 2 and 18 bytes.
      bytes += 6u + op.width;
    } else {
      run = 0;
      bytes = 0;
    }
    op.run = op.kind <= Kind::U8 ? run : 0;
    op.runBytes = op.kind <= Kind::U8 ? bytes : 0;
  }
}

}  // namespace hall
