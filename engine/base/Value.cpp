/*
 * Implements a JSON-like value tree and the ordered records in it, with conversion to and from
 * JSON. A Record keeps its fields in insertion order and takes their names either from the fields
 * themselves or from a reference-counted RecordKeys list shared between records; one tagged word,
 * extra_, holds that list or the record's own lookup index. Operations that need names in the
 * fields first call ownKeys to copy them in. JSON text goes to JsonReader first, and to nlohmann's
 * parser only when a refusal needs wording. Conversions walk the tree with an explicit stack and
 * refuse nesting beyond a limit.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/base/JsonReader.h"

namespace engine {

namespace {
// Up to 12 names are compared one by one; from 13 on a hash table is used.
constexpr std::size_t kIndexThreshold = 12;
constexpr std::size_t kMaxErrorText = 240;
// Const lookups return a reference to this for a missing key, so it has to outlive the call.
const Value kNull;
}  // namespace

// Open addressing over field positions: one allocation, no key copies.
struct RecordIndex {
  std::vector<std::uint32_t> slots;  // position + 1, 0 when free
  // Counts occupied slots, not fields: a repeated key takes no slot.
  std::size_t used = 0;

  static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // Linear probing: with 32 slots a hash of 37 starts at slot 5 and moves to 6 if 5 holds another
  // key. The slot count must be a power of two for the mask to work, and a free slot must exist or
  // the loop would not end.
  void insert(const std::vector<Record::Field>& fields, std::size_t pos) {
    std::size_t mask = slots.size() - 1;
    std::size_t i = hash(fields[pos].key) & mask;
    while (slots[i] != 0) {
      if (fields[slots[i] - 1].key == fields[pos].key) return;  // the first of a repeated key wins
      i = (i + 1) & mask;
    }
    slots[i] = static_cast<std::uint32_t>(pos + 1);
    ++used;
  }
  // The search ends at the first free slot. Slots are never freed one at a time, so removing a
  // field means dropping the whole index.
  const Value* find(const std::vector<Record::Field>& fields, std::string_view key) const {
    std::size_t mask = slots.size() - 1;
    for (std::size_t i = hash(key) & mask; slots[i] != 0; i = (i + 1) & mask)
      if (fields[slots[i] - 1].key == key) return &fields[slots[i] - 1].value;
    return nullptr;
  }
  // Keeps the table at most half full. With 32 slots a 16th key still fits (16 * 2 = 32), a 17th
  // does not.
  bool full() const { return (used + 1) * 2 > slots.size(); }
};

// ---- RecordKeys -------------------------------------------------------------

RecordKeys::Ptr::Ptr(const RecordKeys* p) : p_(p) {
  if (p_) p_->retain();
}
RecordKeys::Ptr::Ptr(const Ptr& o) : Ptr(o.p_) {}
RecordKeys::Ptr::~Ptr() {
  if (p_) p_->release();
}

// Relaxed order is enough because whoever adds a reference already holds one or has just made the
// list.
void RecordKeys::retain() const { refs_.fetch_add(1, std::memory_order_relaxed); }
// The last release must see everything other threads did with the list before it is deleted, hence
// acquire and release order.
void RecordKeys::release() const {
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

RecordKeys::Ptr RecordKeys::make(std::vector<std::string> names) {
  return Ptr(new RecordKeys(std::move(names)));
}

// Names must be unique, since a name stands for one position. A short list is checked pair by pair
// and leaves slots_ empty, which is how position() knows to scan; a longer one finds repeats while
// filling its table.
RecordKeys::RecordKeys(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.size() <= kIndexThreshold) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (names_[i] == names_[j]) throw ValueError("field name '" + names_[i] + "' repeats");
    return;
  }
  // The smallest power of two from 32 up that leaves at least half the slots free: 13 names need
  // 28 and get 32, 16 names need 34 and get 64.
  std::size_t n = 32;
  while (n < names_.size() * 2 + 2) n *= 2;
  slots_.assign(n, 0);
  for (std::size_t pos = 0; pos < names_.size(); ++pos) {
    std::size_t i = RecordIndex::hash(names_[pos]) & (n - 1);
    for (; slots_[i] != 0; i = (i + 1) & (n - 1))
      if (names_[slots_[i] - 1] == names_[pos]) throw ValueError("field name '" + names_[pos] + "' repeats");
    slots_[i] = static_cast<std::uint32_t>(pos + 1);
  }
}

// Returns the number of names when the name is unknown, so callers compare the result with a size.
std::size_t RecordKeys::position(std::string_view name) const {
  if (slots_.empty()) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return i;
    return names_.size();
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = RecordIndex::hash(name) & mask; slots_[i] != 0; i = (i + 1) & mask)
    if (names_[slots_[i] - 1] == name) return slots_[i] - 1;
  return names_.size();
}

// ---- Record -----------------------------------------------------------------

namespace {

// Field arrays of records that are gone, kept for the next record of that
// size on the same thread: a decoded message's array is past the allocator's
// small-block cache, and getting such a block back is the dearest step of
// decoding one. A few arrays of moderate size only.
thread_local bool tPoolGone = false;
struct FieldPool {
  // Only arrays with room for 8 to 64 fields are kept or handed out.
  static constexpr std::size_t kKeep = 16, kMinFields = 8, kMaxFields = 64;
  std::vector<std::vector<Record::Field>> spare;
  FieldPool() { spare.reserve(kKeep); }  // a destructor adding to it never allocates
  // Set before spare is destroyed, so a record that dies later on this thread frees its array in
  // the ordinary way.
  ~FieldPool() { tPoolGone = true; }
};
FieldPool* fieldPool() {
  // The flag is a plain bool with no destructor, so it can still be read after the pool is gone.
  if (tPoolGone) return nullptr;  // records outliving the thread's own objects
  thread_local FieldPool pool;
  return &pool;
}

}  // namespace

// The low bit of extra_ tells its two uses apart: 1 means a RecordKeys pointer with the bit added,
// 0 means a RecordIndex pointer or nothing. Both are heap objects aligned to more than one byte,
// so the bit is free in a real address.
const RecordKeys* Record::keys() const {
  return extra_ & 1 ? reinterpret_cast<const RecordKeys*>(extra_ & ~std::uintptr_t{1}) : nullptr;
}
RecordIndex* Record::ownIndex() const { return extra_ & 1 ? nullptr : reinterpret_cast<RecordIndex*>(extra_); }
// Takes ownership of index and gives up whatever extra_ held. It is const because lookups on a
// const record build the index on demand.
void Record::setIndex(RecordIndex* index) const {
  releaseExtra();
  extra_ = reinterpret_cast<std::uintptr_t>(index);
}
// With shared names this loses the names unless ownKeys has copied them first. Zeroing extra_
// makes a second call harmless.
void Record::releaseExtra() const {
  if (const RecordKeys* k = keys())
    k->release();
  else
    delete ownIndex();
  extra_ = 0;
}

// Turns a record with shared names into one whose fields carry their own. The names are copied
// before the release, which may delete the list.
void Record::ownKeys() const {
  const RecordKeys* k = keys();
  if (!k) return;
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i].key = (*k)[i];
  releaseExtra();
}

Record::Record() = default;
// Starts a record whose values are matched to names by position; a null pointer gives an ordinary
// record.
Record::Record(const RecordKeys::Ptr& keys) {
  if (!keys) return;
  keys->retain();
  extra_ = reinterpret_cast<std::uintptr_t>(keys.get()) | 1;
}
// A copy shares the names; an index is the copy's own to build.
Record::Record(const Record& o) : fields_(o.fields_) {
  if (const RecordKeys* k = o.keys()) {
    k->retain();
    // The tagged word can be copied as it is, because the reference for it was taken just above.
    extra_ = o.extra_;
  }
}
// The source gives up its extra_, or both records would release the same list or index.
Record::Record(Record&& o) noexcept : fields_(std::move(o.fields_)), extra_(o.extra_) { o.extra_ = 0; }
Record& Record::operator=(const Record& o) {
  // Assigning a record to itself must stop here: releaseExtra would drop shared names that the
  // fields do not hold.
  if (this != &o) {
    fields_ = o.fields_;
    releaseExtra();
    if (const RecordKeys* k = o.keys()) {
      k->retain();
      extra_ = o.extra_;
    }
  }
  return *this;
}
Record& Record::operator=(Record&& o) noexcept {
  if (this != &o) {
    fields_ = std::move(o.fields_);
    // The old index describes the replaced fields, so it goes before the new word is taken over.
    releaseExtra();
    extra_ = o.extra_;
    o.extra_ = 0;
  }
  return *this;
}
Record::~Record() {
  releaseExtra();
  const std::size_t cap = fields_.capacity();
  if (cap < FieldPool::kMinFields || cap > FieldPool::kMaxFields) return;
  FieldPool* pool = fieldPool();
  if (!pool || pool->spare.size() >= FieldPool::kKeep) return;
  // Clearing destroys the fields but keeps the capacity, which is what the pool is for.
  fields_.clear();
  pool->spare.push_back(std::move(fields_));
}

// The argument is the total room wanted, not an increase. A record without an array first looks
// for a spare one that is large enough, newest first.
void Record::reserveMore(std::size_t fields) {
  if (fields_.capacity() == 0 && fields >= FieldPool::kMinFields && fields <= FieldPool::kMaxFields)
    if (FieldPool* pool = fieldPool())
      for (auto it = pool->spare.rbegin(); it != pool->spare.rend(); ++it)
        if (it->capacity() >= fields) {
          fields_.swap(*it);
          // After the swap the spare entry is an empty vector. A reverse iterator's base() lies
          // one past its element, so the next one's base() is the element itself.
          pool->spare.erase(std::next(it).base());
          break;
        }
  // Does nothing if the spare array already has the room.
  fields_.reserve(fields);
}

// Must not be called while names are shared: the fields then hold no keys, and setIndex would
// release the list. find() checks that first.
const RecordIndex* Record::index() const {
  if (fields_.size() <= kIndexThreshold) return nullptr;
  if (RecordIndex* built = ownIndex()) return built;
  auto index = std::make_unique<RecordIndex>();
  std::size_t slots = 32;
  while (slots < fields_.size() * 2 + 2) slots *= 2;
  index->slots.assign(slots, 0);
  // Adding in field order makes the first of a repeated key win, as it does in the plain scan. The
  // index holds positions, so it stays good when the field array moves.
  for (std::size_t i = 0; i < fields_.size(); ++i) index->insert(fields_, i);
  setIndex(index.release());
  return ownIndex();
}

// Keeps a built index current after an append, or drops it to be rebuilt
// larger on the next lookup.
void Record::indexLast() {
  RecordIndex* index = ownIndex();
  if (!index) return;
  // A full index is dropped, not grown, so a run of appends pays for rebuilding only when a lookup
  // comes.
  if (index->full())
    releaseExtra();
  else
    index->insert(fields_, fields_.size() - 1);
}

const Value* Record::find(std::string_view key) const {
  if (const RecordKeys* k = keys()) {
    std::size_t pos = k->position(key);
    // The shared list may have more names than the record has values yet. With 5 names and 2
    // values, the third name is at position 2, which is not below 2, and so is not found. Unknown
    // names fail the same test.
    return pos < fields_.size() ? &fields_[pos].value : nullptr;
  }
  if (const RecordIndex* ix = index()) return ix->find(fields_, key);
  for (const auto& f : fields_)
    if (f.key == key) return &f.value;
  return nullptr;
}

Value* Record::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Record*>(this)->find(key));
}

// Adds a null field when the key is missing. The reference lasts until fields are next added or
// removed.
Value& Record::operator[](std::string_view key) {
  if (Value* v = find(key)) return *v;
  return appendNull(key);
}

void Record::set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

// Does not look for the key, so a repeated name gives a second field, and find() keeps returning
// the first.
void Record::append(std::string_view key, Value value) { appendNull(key) = std::move(value); }

Value& Record::appendNull(std::string_view key) {
  // The new name need not be in the shared list, so the record takes its own names first.
  ownKeys();
  Field& f = fields_.emplace_back();
  f.key.assign(key);
  // After ownKeys a non-zero extra_ can only be an index. Updating it leaves the field array
  // alone, so f stays valid.
  if (extra_) indexLast();
  return f.value;
}

void Record::pastSharedNames() { throw ValueError("appendNext on a record past its shared names"); }

void Record::dropLast() {
  if (fields_.empty()) return;
  fields_.pop_back();
  // An index would still point at the removed field. Shared names can stay, as the remaining
  // fields keep their positions.
  if (!keys()) releaseExtra();
}

// Names are taken over first, because removing a field from the middle would shift the values
// against a shared list. Only the first field with the key goes.
bool Record::erase(std::string_view key) {
  ownKeys();
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->key == key) {
      fields_.erase(it);
      releaseExtra();
      return true;
    }
  }
  return false;
}

// n must not exceed the current size. The first n fields still match the first n shared names, so
// only an index has to go.
void Record::truncateTo(std::size_t n) {
  fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(n), fields_.end());
  if (!keys()) releaseExtra();
}

// Shared names are released as well, so fields added afterwards carry their own.
void Record::clear() {
  fields_.clear();
  releaseExtra();
}

// Callers read the key from each field, so the names must be in the fields before a pointer is
// handed out. This holds for all four begin and end methods; copying names does not move the
// array, so they may be called in either order.
const Record::Field* Record::begin() const {
  ownKeys();
  return fields_.data();
}
const Record::Field* Record::end() const {
  ownKeys();
  return fields_.data() + fields_.size();
}
Record::Field* Record::begin() {
  ownKeys();
  return fields_.data();
}
Record::Field* Record::end() {
  ownKeys();
  return fields_.data() + fields_.size();
}
bool Record::operator==(const Record& other) const {
  // With the same shared list the names agree by position, and comparing values is enough.
  if (keys() && keys() == other.keys()) {
    if (fields_.size() != other.fields_.size()) return false;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (!(fields_[i].value == other.fields_[i].value)) return false;
    return true;
  }
  if (fields_.size() != other.fields_.size()) return false;
  // Names read where they are: comparing never copies them.
  const RecordKeys* mine = keys();
  const RecordKeys* theirs = other.keys();
  // Fields are compared place by place, so {a: 1, b: 2} and {b: 2, a: 1} are not equal.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::string& a = mine ? (*mine)[i] : fields_[i].key;
    const std::string& b = theirs ? (*theirs)[i] : other.fields_[i].key;
    if (a != b || !(fields_[i].value == other.fields_[i].value)) return false;
  }
  return true;
}

Value Value::list(std::initializer_list<Value> items) { return Value(List(items)); }

Value Value::record(std::initializer_list<std::pair<std::string_view, Value>> fields) {
  engine::Record r;
  // A repeated key keeps its first place and takes the last value.
  for (const auto& [k, v] : fields) r.set(k, v);
  return Value(std::move(r));
}

const char* Value::typeName(Type t) {
  switch (t) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Int: return "int";
    case Type::Double: return "double";
    case Type::String: return "string";
    case Type::List: return "list";
    case Type::Record: return "record";
  }
  return "?";
}

// Never returns, which is why callers can end with it where a result is due.
void Value::wrongType(Type wanted) const {
  throw ValueError(std::string("Value: expected ") + typeName(wanted) + ", got " + typeName(type()));
}

std::int64_t Value::intFromOther() const {
  if (isDouble()) {
    double d = *std::get_if<double>(&data_);
    // A whole double is accepted, so 3.0 gives 3 and 3.5 throws. The bound lies a little below
    // 2^63, so the cast stays within range.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    throw ValueError("Value: expected int, got double with a fraction or out of range");
  }
  wrongType(Type::Int);
}

// Integers are accepted too; beyond 2^53 the nearest double may differ from the integer.
double Value::asDouble() const {
  if (isDouble()) return std::get<double>(data_);
  if (isInt()) return static_cast<double>(std::get<std::int64_t>(data_));
  wrongType(Type::Double);
}

// More lenient than intFromOther: a fraction is cut off, so 2.9 gives 2. A missing key, another
// type or a value that is no record gives the fallback.
std::int64_t Value::getInt(std::string_view key, std::int64_t fallback) const {
  const Value* v = find(key);
  if (!v) return fallback;
  if (v->isInt()) return v->asInt();
  if (v->isDouble()) return static_cast<std::int64_t>(v->asDouble());
  return fallback;
}

double Value::getDouble(std::string_view key, double fallback) const {
  const Value* v = find(key);
  return v && v->isNumber() ? v->asDouble() : fallback;
}

std::string Value::getString(std::string_view key, std::string fallback) const {
  const Value* v = find(key);
  return v && v->isString() ? v->asString() : fallback;
}

bool Value::getBool(std::string_view key, bool fallback) const {
  const Value* v = find(key);
  return v && v->isBool() ? v->asBool() : fallback;
}

const Value& Value::operator[](std::string_view key) const {
  // Lets lookups be chained: if "a" is missing, v["a"]["b"] is null again.
  if (isNull()) return kNull;
  const Value* v = asRecord().find(key);
  return v ? *v : kNull;
}

// On a null value this creates a record, and a missing key is added as null, so even reading
// through a non-const Value can change it.
Value& Value::operator[](std::string_view key) {
  if (isNull()) data_ = engine::Record();
  return asRecord()[key];
}

// Gives null for anything but a record and does not throw; the typed getters rely on this for
// their fallbacks.
const Value* Value::find(std::string_view key) const {
  if (!isRecord()) return nullptr;
  return std::get<engine::Record>(data_).find(key);
}

const Value& Value::at(std::size_t i) const {
  const List& l = asList();
  if (i >= l.size())
    throw ValueError("Value: index " + std::to_string(i) + " out of range (size " + std::to_string(l.size()) + ")");
  return l[i];
}

Value& Value::at(std::size_t i) {
  List& l = asList();
  if (i >= l.size())
    throw ValueError("Value: index " + std::to_string(i) + " out of range (size " + std::to_string(l.size()) + ")");
  return l[i];
}

void Value::push_back(Value v) {
  // A null value becomes a list on the first push.
  if (isNull()) data_ = List();
  asList().push_back(std::move(v));
}

void Value::setNewString(std::string_view s) {
  std::string fresh(s);  // s may lie inside the old value
  data_.emplace<std::string>(std::move(fresh));  // assigning would keep the old buffer
}

// A string counts its bytes; null, bool and numbers give 0.
std::size_t Value::size() const {
  switch (type()) {
    case Type::List: return std::get<List>(data_).size();
    case Type::Record: return std::get<engine::Record>(data_).size();
    case Type::String: return std::get<std::string>(data_).size();
    default: return 0;
  }
}

// An int and a double compare by numeric value, so 1 equals 1.0. Two ints are compared directly,
// without the rounding a double could bring.
bool Value::operator==(const Value& other) const {
  if (isNumber() && other.isNumber() && type() != other.type()) return asDouble() == other.asDouble();
  return data_ == other.data_;
}

namespace {

// Limits for the whole process. Each conversion reads the depth once at its start, so a change
// does not affect one already running.
std::atomic<int> gMaxDepth{Value::JsonLimits{}.maxDepth};
std::atomic<std::size_t> gMaxBytes{Value::JsonLimits{}.maxBytes};

std::string deeperText(int maxDepth) { return "JSON nested deeper than " + std::to_string(maxDepth) + " levels"; }

template <typename Json>
Value scalarFromJson(const Json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.template get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(j.template get<std::int64_t>());
    // The parser stores non-negative integers as unsigned, so ordinary positive numbers come this
    // way. Up to INT64_MAX they stay exact; 2^63 and above become doubles and may be rounded.
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.template get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(u));
      return Value(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float: return Value(j.template get<double>());
    case nlohmann::json::value_t::string: return Value(j.template get<std::string>());
    case nlohmann::json::value_t::binary: {
      const auto& b = j.get_binary();
      return Value(std::string(b.begin(), b.end()));
    }
    // JSON null ends up here.
    default: return Value();
  }
}

// Depth first with a stack of our own, so a deep document costs heap, not
// call stack.
template <typename Json>
Value fromJsonImpl(const Json& root) {
  if (!root.is_structured()) return scalarFromJson(root);
  const int maxDepth = gMaxDepth.load();
  struct Frame {
    const Json* json;
    typename Json::const_iterator it;
    Value value;
  };
  std::vector<Frame> stack;
  auto open = [&](const Json& j) {
    // The stack size is the number of containers already open. With a limit of 2, [[1]] passes and
    // [[[1]]] throws; a scalar at the root uses no level.
    if (static_cast<int>(stack.size()) >= maxDepth) throw ValueError(deeperText(maxDepth));
    Value v = j.is_array() ? Value(Value::List{}) : Value(engine::Record{});
    if (j.is_array()) v.asList().reserve(j.size());
    stack.push_back(Frame{&j, j.cbegin(), std::move(v)});
  };
  // The parent's iterator stays on the child until it is attached, so its key is still at hand;
  // only then does it move on.
  auto attach = [](Frame& parent, Value v) {
    if (parent.value.isList())
      parent.value.asList().push_back(std::move(v));
    else
      parent.value.asRecord().set(parent.it.key(), std::move(v));
    ++parent.it;
  };
  open(root);
  for (;;) {
    Frame& top = stack.back();
    if (top.it == top.json->cend()) {
      // Moved out before the pop destroys the frame. Pushing and popping invalidate top, so each
      // round fetches it anew.
      Value done = std::move(top.value);
      stack.pop_back();
      if (stack.empty()) return done;
      attach(stack.back(), std::move(done));
    } else if (top.it->is_structured()) {
      // The child belongs to the source document, not to the stack, so it stays valid when the
      // stack grows.
      open(*top.it);
    } else {
      attach(top, scalarFromJson(*top.it));
    }
  }
}

// Builds Values straight from the parser's events; refuses the first
// container past the limit, so nothing deeper is ever built.
class ValueSax {
 public:
  explicit ValueSax(int maxDepth) : maxDepth_(maxDepth) {}
  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(std::int64_t n) { return put(Value(n)); }
  bool number_unsigned(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return put(Value(static_cast<std::int64_t>(u)));
    return put(Value(static_cast<double>(u)));
  }
  bool number_float(double d, const std::string&) { return put(Value(d)); }
  bool string(std::string& s) { return put(Value(std::move(s))); }
  bool binary(nlohmann::ordered_json::binary_t& b) { return put(Value(std::string(b.begin(), b.end()))); }
  bool start_object(std::size_t) { return open(Value(engine::Record{})); }
  bool key(std::string& k) {
    // Waits in the object's frame until the value is complete, even while a nested container is
    // being built above it.
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value(Value::List{})); }
  bool end_array() { return close(); }
  // Long messages are cut to 237 bytes plus three dots, 240 in all.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The message quotes the offending token, which may be megabytes long.
    error_ = e.what();
    if (error_.size() > kMaxErrorText) error_ = error_.substr(0, kMaxErrorText - 3) + "...";
    return false;
  }

  const std::string& error() const { return error_; }
  // Moves the result out, so it gives the value once, after a successful parse.
  Value take() { return std::move(root_); }

 private:
  struct Frame {
    Value value;
    std::string key;
  };
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (Frame& top = stack_.back(); top.value.isList()) {
      top.value.asList().push_back(std::move(v));
    } else {
      // A repeated key keeps its first place and takes the last value.
      top.value.asRecord().set(top.key, std::move(v));
    }
    return true;
  }
  bool open(Value container) {
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      // Returning false stops the parser without a call to parse_error, so the text is set here.
      error_ = deeperText(maxDepth_);
      return false;
    }
    stack_.push_back(Frame{std::move(container), {}});
    return true;
  }
  // The container leaves the stack before put() runs, so that it lands in its parent, or in root_
  // if it was the outermost.
  bool close() {
    Value done = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(done));
  }

  int maxDepth_;
  std::vector<Frame> stack_;
  Value root_;
  std::string error_;
};

}  // namespace

Value::JsonLimits Value::jsonLimits() { return JsonLimits{gMaxDepth.load(), gMaxBytes.load()}; }

void Value::setJsonLimits(JsonLimits limits) {
  // At least one level is kept, so a limit of 0 or less still admits a flat list or record.
  gMaxDepth.store(std::max(1, limits.maxDepth));
  gMaxBytes.store(limits.maxBytes);
}

Value Value::fromJson(const nlohmann::ordered_json& j) { return fromJsonImpl(j); }
Value Value::fromJson(const nlohmann::json& j) { return fromJsonImpl(j); }

std::size_t Value::depth() const {
  std::size_t deepest = 0;
  std::vector<std::pair<const Value*, std::size_t>> todo{{this, 0}};
  while (!todo.empty()) {
    auto [v, above] = todo.back();
    todo.pop_back();
    if (v->isList()) {
      deepest = std::max(deepest, above + 1);
      for (const Value& e : std::get<List>(v->data_)) todo.emplace_back(&e, above + 1);
    } else if (v->isRecord()) {
      deepest = std::max(deepest, above + 1);
      for (const auto& f : std::get<engine::Record>(v->data_)) todo.emplace_back(&f.value, above + 1);
    }
  }
  return deepest;
}

nlohmann::ordered_json Value::toJson() const {
  const int maxDepth = gMaxDepth.load();
  // Checked before anything is built, because nlohmann's dump() calls itself once per level.
  if (depth() > static_cast<std::size_t>(maxDepth)) throw ValueError(deeperText(maxDepth));
  using Json = nlohmann::ordered_json;
  auto scalar = [](const Value& v) -> Json {
    switch (v.type()) {
      case Type::Bool: return std::get<bool>(v.data_);
      case Type::Int: return std::get<std::int64_t>(v.data_);
      case Type::Double: return std::get<double>(v.data_);
      case Type::String: return std::get<std::string>(v.data_);
      default: return nullptr;
    }
  };
  if (!isList() && !isRecord()) return scalar(*this);
  struct Frame {
    const Value* value;
    // Stays on the child being converted while that child's frame is above this one; attach uses
    // it to find the name and then advances it.
    std::size_t next;
    Json json;
  };
  auto frameOf = [](const Value& v) {
    return Frame{&v, 0, v.isList() ? Json::array() : Json::object()};
  };
  // Fields that repeat a name, as Record::append allows, become one JSON member holding the last
  // value.
  auto attach = [](Frame& parent, Json j) {
    if (parent.value->isList())
      parent.json.push_back(std::move(j));
    else
      parent.json[std::get<engine::Record>(parent.value->data_).begin()[parent.next].key] = std::move(j);
    ++parent.next;
  };
  std::vector<Frame> stack;
  stack.push_back(frameOf(*this));
  for (;;) {
    Frame& top = stack.back();
    if (top.next == top.value->size()) {
      // As in fromJsonImpl, the result is moved out before its frame goes.
      Json done = std::move(top.json);
      stack.pop_back();
      if (stack.empty()) return done;
      attach(stack.back(), std::move(done));
      continue;
    }
    const Value& child = top.value->isList() ? std::get<List>(top.value->data_)[top.next]
                                             : std::get<engine::Record>(top.value->data_).begin()[top.next].value;
    if (child.isList() || child.isRecord())
      stack.push_back(frameOf(child));
    else
      attach(top, scalar(child));
  }
}

std::optional<Value> Value::parseJson(std::string_view text, std::string* error) {
  return parseJson(text, jsonLimits(), error);
}

namespace {

// The error pointer may be null; the result is nullopt either way.
std::optional<Value> tooLong(std::string_view text, const Value::JsonLimits& limits, std::string* error) {
  if (error)
    *error = "JSON text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
             std::to_string(limits.maxBytes);
  return std::nullopt;
}

}  // namespace

std::optional<Value> Value::parseJson(std::string_view text, const JsonLimits& limits, std::string* error) {
  // The length is checked before any parsing; text of exactly maxBytes passes.
  if (text.size() > limits.maxBytes) return tooLong(text, limits, error);
  const int maxDepth = std::max(1, limits.maxDepth);
  JsonReader reader(maxDepth);
  if (std::optional<Value> v = reader.read(text)) return v;
  // Without an error string to fill, the second read is skipped.
  if (!error) return std::nullopt;
  // Nesting has its own wording here, the same as in ValueSax and the conversions.
  if (reader.refusal() == JsonReader::Refusal::TooDeep) {
    *error = deeperText(maxDepth);
    return std::nullopt;
  }
  // Tests and logs quote nlohmann's wording (position, token, reason); a
  // refusal is rare, so reading the text again for it costs nothing that
  // matters and keeps every message as it was.
  (void)parseJsonWithNlohmann(text, limits, error);
  // The second read serves only for its message; its result is dropped.
  return std::nullopt;
}

std::optional<Value> Value::parseJsonWithNlohmann(std::string_view text, const JsonLimits& limits,
                                                  std::string* error) {
  if (text.size() > limits.maxBytes) return tooLong(text, limits, error);
  ValueSax sax(std::max(1, limits.maxDepth));
  if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &sax)) {
    // Holds either the parser's shortened message or the depth text, whichever stopped the parse.
    if (error) *error = sax.error();
    return std::nullopt;
  }
  return sax.take();
}

std::string Value::dump(int indent) const {
  // Byte strings need not be UTF-8; replace what JSON cannot carry.
  return toJson().dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
