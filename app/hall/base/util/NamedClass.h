#pragma once
// Run-time class names. Screens and widgets that the program asks for by
// name ("TotalScene", "ItemMenu") or names in its logs derive from
// NamedClass and state their name with HALL_CLASS_NAME.
#include <string_view>

namespace hall {

class NamedClass {
 public:
  virtual ~NamedClass() = default;
  virtual std::string_view className() const = 0;
};

#define HALL_CLASS_NAME(Name) \
  std::string_view className() const override { return #Name; }

// The class name of any polymorphic object; "" when it has none.
template <typename T>
std::string_view classNameOf(const T* object) {
  const auto* named = dynamic_cast<const NamedClass*>(object);
  return named ? named->className() : std::string_view();
}

}  // namespace hall
