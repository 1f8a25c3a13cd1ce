#pragma once
// JsonReader: JSON text to a Value in one pass over the bytes. It reads
// what nlohmann's parser reads and gives the same Value for it, only
// faster: no per-byte input adapter, plain strings copied in one piece,
// and a container's items gathered first so that it is allocated once at
// its size. A stack of its own instead of recursion, so a deep text costs
// heap, not call stack.
//
// It gives a verdict, not a message: Value::parseJson words refusals.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

class JsonReader {
 public:
  enum class Refusal { None, Malformed, TooDeep };

  // maxDepth: arrays and objects inside each other; the first container
  // past it is refused before anything of it is built.
  explicit JsonReader(int maxDepth) : maxDepth_(maxDepth) {}
  std::optional<Value> read(std::string_view text);
  Refusal refusal() const { return refusal_; }

 private:
  struct Frame {
    std::size_t items;  // where its items start in items_
    std::size_t keys;   // where its keys start in keys_ (objects)
    bool object;
  };
  bool value();
  bool open(bool object);
  void close();
  bool key();
  bool string(std::string_view& out);
  bool escape();
  bool utf8();
  bool number();
  bool literal(std::string_view word);
  void skipSpace();
  void skipPlain();
  bool refuse(Refusal why) {
    refusal_ = why;
    return false;
  }
  std::nullopt_t refused(Refusal why) {
    refusal_ = why;
    return std::nullopt;
  }

  int maxDepth_;
  const char* p_ = nullptr;
  std::size_t pos_ = 0, end_ = 0;
  std::vector<Frame> frames_;
  std::vector<Value> items_;        // values of the open containers, in order
  std::vector<std::string> keys_;   // keys of the open objects; kept for their buffers
  std::size_t keyCount_ = 0;
  std::string scratch_;             // a string with escapes, decoded
  Refusal refusal_ = Refusal::None;
};

}  // namespace engine
