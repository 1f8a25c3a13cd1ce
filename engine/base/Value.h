#pragma once
// Value: the one dynamic value shared by the broadcast bus, decoded messages,
// JSON and design tables. Null, bool, 64-bit integer, double, byte string,
// list, and record (field names keep insertion order).
//
// Access is strict: asInt() on a string throws ValueError naming both types.
// Record lookup of a missing field through the const operator[] yields a
// shared null, so optional fields read like the server data they model.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value;

// The field names of one layout (a message's rows: in order, no two alike),
// shared by every record made from it. Such a record holds no copy of a
// name until it is iterated or changed by name, and its lookups go through
// the one index built here.
class RecordKeys {
 public:
  // Counted by the table and each record that uses it, from any thread.
  class Ptr {
   public:
    Ptr() = default;
    Ptr(const Ptr& o);
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ptr& operator=(Ptr o) noexcept {
      std::swap(p_, o.p_);
      return *this;
    }
    ~Ptr();
    const RecordKeys* get() const { return p_; }
    const RecordKeys* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

   private:
    friend class RecordKeys;
    friend class Record;
    explicit Ptr(const RecordKeys* p);  // takes a reference
    const RecordKeys* p_ = nullptr;
  };

  // Throws ValueError when a name repeats.
  static Ptr make(std::vector<std::string> names);
  RecordKeys(const RecordKeys&) = delete;
  RecordKeys& operator=(const RecordKeys&) = delete;

  std::size_t size() const { return names_.size(); }
  const std::string& operator[](std::size_t i) const { return names_[i]; }
  // The position of a name, or size() when it is none of them.
  std::size_t position(std::string_view name) const;

 private:
  friend class Record;
  explicit RecordKeys(std::vector<std::string> names);
  void retain() const;
  void release() const;
  std::vector<std::string> names_;
  std::vector<std::uint32_t> slots_;  // open addressing: position + 1, 0 when free
  mutable std::atomic<std::size_t> refs_{0};
};

// Record: fields in insertion order; lookups are linear for small records
// and go through a hash index once a record grows. The index is built on
// the first lookup that needs it, so records filled and read once (decoded
// messages) never pay for it.
class Record {
 public:
  struct Field;
  Record();
  Record(const Record&);
  Record(Record&&) noexcept;
  Record& operator=(const Record&);
  Record& operator=(Record&&) noexcept;
  ~Record();
  // An empty record whose fields will take the shared names in order.
  explicit Record(const RecordKeys::Ptr& keys);

  std::size_t size() const;
  bool empty() const;
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts a null field at the end when the key is new.
  Value& operator[](std::string_view key);
  // Replaces the value of an existing field in place, or appends.
  void set(std::string_view key, Value value);
  // Appends without looking for the key: for callers whose keys are known
  // to be unique (a descriptor's field names). A repeated key here leaves
  // lookups finding the first.
  void append(std::string_view key, Value value);
  // The same, giving the new field's null value to fill in place; dropLast()
  // takes it back when filling fails.
  Value& appendNull(std::string_view key);
  void dropLast();
  // On a record made from RecordKeys that still holds a prefix of them: a
  // null field named by the next shared name. Throws ValueError otherwise.
  Value& appendNext();
  void reserve(std::size_t fields);
  // For filling a record again in place (a decoder reusing the last
  // message): the shared names it still holds, or null; the value of field
  // i, names left shared; and dropping every field from n on.
  const RecordKeys* sharedKeys() const { return keys(); }
  Value& slot(std::size_t i);
  void truncate(std::size_t n);
  bool erase(std::string_view key);
  void clear();

  const Field* begin() const;
  const Field* end() const;
  Field* begin();
  Field* end();
  bool operator==(const Record& other) const;

 private:
  void reserveMore(std::size_t fields);
  void truncateTo(std::size_t n);
  const struct RecordIndex* index() const;
  void indexLast();
  // Writes the shared names into the fields and leaves the table; values
  // stay where they are, so pointers to them stay good.
  void ownKeys() const;
  const RecordKeys* keys() const;
  [[noreturn]] static void pastSharedNames();
  struct RecordIndex* ownIndex() const;
  void setIndex(struct RecordIndex* index) const;
  void releaseExtra() const;
  mutable std::vector<Field> fields_;
  // Either the record's own lookup index or (low bit set) the shared names
  // it is made from: one word, so a Value stays small.
  mutable std::uintptr_t extra_ = 0;
};

class Value {
 public:
  enum class Type { Null, Bool, Int, Double, String, List, Record };
  using List = std::vector<Value>;

  Value() : data_() {}
  Value(std::nullptr_t) : data_() {}
  Value(const Value& o) : data_(o.data_) {}
  Value(Value&& o) noexcept : data_(std::move(o.data_)) {}
  Value& operator=(const Value& o) {
    data_ = o.data_;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    data_ = std::move(o.data_);
    return *this;
  }
  // Scalars need no destructor call: a decoded tree is mostly numbers.
  ~Value() {
    if (data_.index() > static_cast<std::size_t>(Type::Double)) data_.~Data();
  }
  Value(bool b) : data_(b) {}
  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  Value(T n) : data_(static_cast<std::int64_t>(n)) {}
  Value(double d) : data_(d) {}
  Value(float d) : data_(static_cast<double>(d)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::in_place_type<std::string>, s) {}
  Value(const char* s) : data_(std::in_place_type<std::string>, s) {}
  Value(List l) : data_(std::move(l)) {}
  Value(engine::Record r) : data_(std::move(r)) {}

  static Value list(std::initializer_list<Value> items = {});
  static Value record(std::initializer_list<std::pair<std::string_view, Value>> fields = {});

  Type type() const { return static_cast<Type>(data_.index()); }
  static const char* typeName(Type t);
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt() const { return type() == Type::Int; }
  bool isDouble() const { return type() == Type::Double; }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return type() == Type::String; }
  bool isList() const { return type() == Type::List; }
  bool isRecord() const { return type() == Type::Record; }

  // Inline: the codec reads every value through them.
  bool asBool() const {
    if (!isBool()) wrongType(Type::Bool);
    return *std::get_if<bool>(&data_);
  }
  // A double with no fraction converts.
  std::int64_t asInt() const { return isInt() ? *std::get_if<std::int64_t>(&data_) : intFromOther(); }
  double asDouble() const;  // an integer converts
  const std::string& asString() const {
    if (!isString()) wrongType(Type::String);
    return *std::get_if<std::string>(&data_);
  }
  const List& asList() const {
    if (!isList()) wrongType(Type::List);
    return *std::get_if<List>(&data_);
  }
  List& asList() {
    if (!isList()) wrongType(Type::List);
    return *std::get_if<List>(&data_);
  }
  const engine::Record& asRecord() const {
    if (!isRecord()) wrongType(Type::Record);
    return *std::get_if<engine::Record>(&data_);
  }
  engine::Record& asRecord() {
    if (!isRecord()) wrongType(Type::Record);
    return *std::get_if<engine::Record>(&data_);
  }

  // Lenient reads with a fallback for absent or mistyped fields.
  std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const;
  double getDouble(std::string_view key, double fallback = 0) const;
  std::string getString(std::string_view key, std::string fallback = {}) const;
  bool getBool(std::string_view key, bool fallback = false) const;

  // Record access. The const form yields null for a missing field (and
  // throws on a non-record); the mutable form turns null into a record.
  const Value& operator[](std::string_view key) const;
  Value& operator[](std::string_view key);
  const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  Value& operator[](const char* key) { return (*this)[std::string_view(key)]; }
  const Value* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // List access; at() throws when out of range. push_back turns null into a list.
  const Value& at(std::size_t i) const;
  Value& at(std::size_t i);
  void push_back(Value v);
  // Makes this value the text, reusing the buffer of a text it holds when
  // that buffer is not much larger than the text.
  void setString(std::string_view s) {
    auto* mine = std::get_if<std::string>(&data_);
    if (!mine || mine->capacity() > std::max<std::size_t>(2 * s.size(), 64)) return setNewString(s);
    if (s.size() > mine->capacity()) return static_cast<void>(mine->assign(s.data(), s.size()));
    // Within the buffer: a plain copy (s may lie inside, so it moves before
    // the text gets shorter and after it gets longer).
    const std::size_t had = mine->size();
    if (s.size() <= had) {
      if (!s.empty()) std::memmove(mine->data(), s.data(), s.size());
      mine->resize(s.size());
    } else {
      mine->resize(s.size());
      std::memcpy(mine->data(), s.data(), s.size());
    }
  }
  std::size_t size() const;  // list or record size, string length, else 0

  bool operator==(const Value& other) const;

  // JSON conversion. Object member order is kept. Nesting is bounded by
  // jsonLimits().maxDepth everywhere: parseJson refuses deeper text before
  // building anything, and the conversions throw ValueError for a deeper
  // value instead of recursing (a stack overflow is no error a peer may cause).
  struct JsonLimits {
    int maxDepth = 512;                           // arrays and objects inside each other
    std::size_t maxBytes = 64u * 1024 * 1024;     // whole text
  };
  static JsonLimits jsonLimits();
  static void setJsonLimits(JsonLimits limits);
  static Value fromJson(const nlohmann::ordered_json& j);
  static Value fromJson(const nlohmann::json& j);
  nlohmann::ordered_json toJson() const;
  // Parses JSON text; on failure returns nullopt and fills error when given.
  static std::optional<Value> parseJson(std::string_view text, std::string* error = nullptr);
  static std::optional<Value> parseJson(std::string_view text, const JsonLimits& limits, std::string* error);
  // The same through nlohmann's parser, slower: it words parseJson's
  // refusals, and tests and fuzzing hold parseJson to it.
  static std::optional<Value> parseJsonWithNlohmann(std::string_view text, const JsonLimits& limits,
                                                    std::string* error);
  std::string dump(int indent = -1) const;
  // Lists and records inside each other, 0 for a scalar; never recurses.
  std::size_t depth() const;

 private:
  [[noreturn]] void wrongType(Type wanted) const;
  std::int64_t intFromOther() const;
  void setNewString(std::string_view s);
  using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, List, engine::Record>;
  union {
    Data data_;
  };
};

struct Record::Field {
  std::string key;
  Value value;
  bool operator==(const Field& o) const { return key == o.key && value == o.value; }
};

// Inline: a decoder calls them once per field.
inline std::size_t Record::size() const { return fields_.size(); }
inline bool Record::empty() const { return fields_.empty(); }
inline Value& Record::slot(std::size_t i) { return fields_[i].value; }
inline void Record::reserve(std::size_t fields) {
  if (fields_.capacity() < fields) reserveMore(fields);
}
inline void Record::truncate(std::size_t n) {
  if (n < fields_.size()) truncateTo(n);
}

inline Value& Record::appendNext() {
  const auto* k = reinterpret_cast<const RecordKeys*>(extra_ & ~std::uintptr_t{1});
  if (!(extra_ & 1) || fields_.size() >= k->size()) pastSharedNames();
  return fields_.emplace_back().value;
}

}  // namespace engine
