#include "engine/base/Value.h"

#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
constexpr std::size_t kIndexThreshold = 12;
const Value kNull;
}  // namespace

struct RecordIndex {
  std::unordered_map<std::string, std::size_t> positions;
};

Record::Record() = default;
Record::Record(const Record& o) : fields_(o.fields_) {
  if (o.index_) rebuildIndex();
}
Record::Record(Record&&) noexcept = default;
Record& Record::operator=(const Record& o) {
  if (this != &o) {
    fields_ = o.fields_;
    index_.reset();
    if (fields_.size() > kIndexThreshold) rebuildIndex();
  }
  return *this;
}
Record& Record::operator=(Record&&) noexcept = default;
Record::~Record() = default;

std::size_t Record::size() const { return fields_.size(); }
bool Record::empty() const { return fields_.empty(); }

void Record::rebuildIndex() {
  index_ = std::make_unique<RecordIndex>();
  index_->positions.reserve(fields_.size() * 2);
  for (std::size_t i = 0; i < fields_.size(); ++i) index_->positions.emplace(fields_[i].key, i);
}

const Value* Record::find(std::string_view key) const {
  if (index_) {
    auto it = index_->positions.find(std::string(key));
    return it == index_->positions.end() ? nullptr : &fields_[it->second].value;
  }
  for (const auto& f : fields_)
    if (f.key == key) return &f.value;
  return nullptr;
}

Value* Record::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Record*>(this)->find(key));
}

Value& Record::operator[](std::string_view key) {
  if (Value* v = find(key)) return *v;
  fields_.push_back(Field{std::string(key), Value()});
  if (index_) {
    index_->positions.emplace(fields_.back().key, fields_.size() - 1);
  } else if (fields_.size() > kIndexThreshold) {
    rebuildIndex();
  }
  return fields_.back().value;
}

void Record::set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

bool Record::erase(std::string_view key) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->key == key) {
      fields_.erase(it);
      if (index_) rebuildIndex();
      return true;
    }
  }
  return false;
}

void Record::clear() {
  fields_.clear();
  index_.reset();
}

const Record::Field* Record::begin() const { return fields_.data(); }
const Record::Field* Record::end() const { return fields_.data() + fields_.size(); }
Record::Field* Record::begin() { return fields_.data(); }
Record::Field* Record::end() { return fields_.data() + fields_.size(); }
bool Record::operator==(const Record& other) const { return fields_ == other.fields_; }

Value Value::list(std::initializer_list<Value> items) { return Value(List(items)); }

Value Value::record(std::initializer_list<std::pair<std::string_view, Value>> fields) {
  engine::Record r;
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

void Value::wrongType(Type wanted) const {
  throw ValueError(std::string("Value: expected ") + typeName(wanted) + ", got " + typeName(type()));
}

bool Value::asBool() const {
  if (!isBool()) wrongType(Type::Bool);
  return std::get<bool>(data_);
}

std::int64_t Value::asInt() const {
  if (isInt()) return std::get<std::int64_t>(data_);
  if (isDouble()) {
    double d = std::get<double>(data_);
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    throw ValueError("Value: expected int, got double with a fraction or out of range");
  }
  wrongType(Type::Int);
}

double Value::asDouble() const {
  if (isDouble()) return std::get<double>(data_);
  if (isInt()) return static_cast<double>(std::get<std::int64_t>(data_));
  wrongType(Type::Double);
}

const std::string& Value::asString() const {
  if (!isString()) wrongType(Type::String);
  return std::get<std::string>(data_);
}

const Value::List& Value::asList() const {
  if (!isList()) wrongType(Type::List);
  return std::get<List>(data_);
}

Value::List& Value::asList() {
  if (!isList()) wrongType(Type::List);
  return std::get<List>(data_);
}

const engine::Record& Value::asRecord() const {
  if (!isRecord()) wrongType(Type::Record);
  return std::get<engine::Record>(data_);
}

engine::Record& Value::asRecord() {
  if (!isRecord()) wrongType(Type::Record);
  return std::get<engine::Record>(data_);
}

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
  if (isNull()) return kNull;
  const Value* v = asRecord().find(key);
  return v ? *v : kNull;
}

Value& Value::operator[](std::string_view key) {
  if (isNull()) data_ = engine::Record();
  return asRecord()[key];
}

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
  if (isNull()) data_ = List();
  asList().push_back(std::move(v));
}

std::size_t Value::size() const {
  switch (type()) {
    case Type::List: return std::get<List>(data_).size();
    case Type::Record: return std::get<engine::Record>(data_).size();
    case Type::String: return std::get<std::string>(data_).size();
    default: return 0;
  }
}

bool Value::operator==(const Value& other) const {
  if (isNumber() && other.isNumber() && type() != other.type()) return asDouble() == other.asDouble();
  return data_ == other.data_;
}

namespace {
template <typename Json>
Value fromJsonImpl(const Json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded: return Value();
    case nlohmann::json::value_t::boolean: return Value(j.template get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(j.template get<std::int64_t>());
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
    case nlohmann::json::value_t::array: {
      Value::List l;
      l.reserve(j.size());
      for (const auto& e : j) l.push_back(fromJsonImpl(e));
      return Value(std::move(l));
    }
    case nlohmann::json::value_t::object: {
      engine::Record r;
      for (auto it = j.begin(); it != j.end(); ++it) r.set(it.key(), fromJsonImpl(it.value()));
      return Value(std::move(r));
    }
  }
  return Value();
}
}  // namespace

Value Value::fromJson(const nlohmann::ordered_json& j) { return fromJsonImpl(j); }
Value Value::fromJson(const nlohmann::json& j) { return fromJsonImpl(j); }

nlohmann::ordered_json Value::toJson() const {
  switch (type()) {
    case Type::Null: return nullptr;
    case Type::Bool: return std::get<bool>(data_);
    case Type::Int: return std::get<std::int64_t>(data_);
    case Type::Double: return std::get<double>(data_);
    case Type::String: return std::get<std::string>(data_);
    case Type::List: {
      auto a = nlohmann::ordered_json::array();
      for (const auto& e : std::get<List>(data_)) a.push_back(e.toJson());
      return a;
    }
    case Type::Record: {
      auto o = nlohmann::ordered_json::object();
      for (const auto& f : std::get<engine::Record>(data_)) o[f.key] = f.value.toJson();
      return o;
    }
  }
  return nullptr;
}

std::optional<Value> Value::parseJson(std::string_view text, std::string* error) {
  try {
    return fromJson(nlohmann::ordered_json::parse(text.begin(), text.end()));
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string Value::dump(int indent) const {
  // Byte strings need not be UTF-8; replace what JSON cannot carry.
  return toJson().dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
