#pragma once
// The benchmarks' 30-field message: 28 scalars cycling UINT, INT, STRING,
// SHORT, USHORT, UBYTE, then one structure and a list of five; its rows
// (for a catalogue module) and one set of values.
#include <string>

#include "engine/base/Value.h"

namespace bench {

struct WideMessage {
  engine::Value::List rows;
  engine::Value::List values;
};

inline WideMessage wideMessage(const std::string& itemType) {
  using engine::Value;
  using List = Value::List;
  WideMessage m;
  const char* types[] = {"UINT", "INT", "STRING", "SHORT", "USHORT", "UBYTE"};
  for (int i = 0; i < 28; ++i) {
    const char* t = types[i % 6];
    m.rows.push_back(List{i + 1, 1, "m_field" + std::to_string(i), t, 1, ""});
    m.values.push_back(std::string(t) == "STRING" ? Value("text value " + std::to_string(i)) : Value(i * 3));
  }
  m.rows.push_back(List{29, 1, "m_item", itemType, 1, ""});
  m.rows.push_back(List{30, 1, "m_items", itemType, 10, ""});
  m.values.push_back(List{7, "item"});
  List items;
  for (int i = 0; i < 5; ++i) items.push_back(List{i, "item " + std::to_string(i)});
  m.values.push_back(items);
  return m;
}

}  // namespace bench
