#pragma once
// Two Values alike in every bit: the same types (an Int is never a Double
// of the same number, as Value's == allows), doubles compared by their bits
// (-0.0 is not 0.0), record fields with the same names in the same order.
// Iterative, so a deep value costs no call stack.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/Value.h"

namespace engine::testing {

inline bool sameValue(const Value& a, const Value& b) {
  std::vector<std::pair<const Value*, const Value*>> todo{{&a, &b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x->type() != y->type()) return false;
    switch (x->type()) {
      case Value::Type::Double: {
        const double dx = x->asDouble(), dy = y->asDouble();
        if (std::memcmp(&dx, &dy, sizeof dx) != 0) return false;
        break;
      }
      case Value::Type::List: {
        const Value::List &lx = x->asList(), &ly = y->asList();
        if (lx.size() != ly.size()) return false;
        for (std::size_t i = 0; i < lx.size(); ++i) todo.emplace_back(&lx[i], &ly[i]);
        break;
      }
      case Value::Type::Record: {
        const Record &rx = x->asRecord(), &ry = y->asRecord();
        if (rx.size() != ry.size()) return false;
        for (const Record::Field *fx = rx.begin(), *fy = ry.begin(); fx != rx.end(); ++fx, ++fy) {
          if (fx->key != fy->key) return false;
          todo.emplace_back(&fx->value, &fy->value);
        }
        break;
      }
      default:
        if (!(*x == *y)) return false;
    }
  }
  return true;
}

}  // namespace engine::testing
