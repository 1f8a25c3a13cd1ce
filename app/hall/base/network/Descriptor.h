#pragma once
// Descriptor: the ordered rows that lay out one message or structure on the
// wire. Rows come from the catalogue's data files as
// [tag, need, "fieldName", "TYPE", maxCount, "comment", {flags}].
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

enum class WireType { Int, UInt, Short, UShort, Byte, UByte, String, Struct };

struct FieldRow {
  std::uint16_t tag = 0;
  std::int64_t need = 1;
  std::string name;
  WireType type = WireType::Int;
  std::string typeName;  // as written: "UINT", or the structure's name
  std::uint32_t maxCount = 1;
  std::string comment;
  bool secret = false;  // credential: debug output masks it

  bool isArray() const { return maxCount > 1; }
};

// How the decoder reads one row, worked out once when the catalogue loads:
// the common shapes (a scalar of fixed width, a text, a list of numbers)
// are read without looking at the row, and a run of fixed-width scalars
// needs one bounds check for all of them.
struct FieldOp {
  enum class Kind : std::uint8_t { I32, U32, I16, U16, U8, Text, Numbers, Other };
  Kind kind = Kind::Other;
  std::uint8_t width = 0;    // bytes of the value, or of one list element
  std::uint16_t run = 0;     // fixed-width scalars from this row on, itself included
  std::uint32_t runBytes = 0;  // their bytes on the wire, length words and tags included
};

struct Descriptor {
  std::string name;
  std::vector<FieldRow> rows;
  // Messages start with the custom-parameter row, which the codec fills
  // itself; callers' value lists skip it.
  bool hasHiddenRow = false;
  // No two rows share a name (checked when the catalogue loads): the decoder
  // appends fields without looking for an earlier one of the same name.
  bool uniqueNames = false;
  // The row names, shared by every record decoded from this layout (set
  // with uniqueNames): decoding copies no field name.
  engine::RecordKeys::Ptr keys;
  // One op per row (planDecoding); empty means every row is read by its row.
  std::vector<FieldOp> plan;
};

// Fills d.plan from d.rows. Secret rows, BYTE and structures stay Other.
void planDecoding(Descriptor& d);

// The row every message descriptor gets in front of its own.
FieldRow hiddenRow();

// "UINT" -> UInt; any word that is not a basic type names a structure.
WireType wireTypeOf(std::string_view typeName);

// One row of a data file, or nullopt with the reason in error.
std::optional<FieldRow> parseFieldRow(const engine::Value& row, std::string* error);

}  // namespace hall
