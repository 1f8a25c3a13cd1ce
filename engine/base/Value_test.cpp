/*
 * Checks the dynamic value from the outside: record order and lookup, strict and lenient reads,
 * JSON in both directions, buffer reuse, and records that borrow their field names. Two helpers
 * build text and values of an exact nesting depth, so that the JSON tests can stand right on a
 * limit and one step past it. The JSON limits are static state shared by the tests, so the test
 * that changes them has to put the old ones back.
 */
#include "engine/base/Value.h"

#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

using engine::Value;

// The null value turns into a record at the first write by name. Writing "a" a second time changes
// its kind from string to int but leaves it in second place, between "b" and "c".
TEST(Value, RecordKeepsInsertionOrderAndReplacesInPlace) {
  Value v;
  v["b"] = 1;
  v["a"] = "x";
  v["c"] = Value::list({1, 2});
  v["a"] = 7;
  std::vector<std::string> keys;
  for (const auto& f : v.asRecord()) keys.push_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(v["a"].asInt(), 7);
  EXPECT_EQ(v.dump(), R"({"b":1,"a":7,"c":[1,2]})");
}

TEST(Value, LargeRecordIndexStaysConsistent) {
  Value v;
  for (int i = 0; i < 100; ++i) v["k" + std::to_string(i)] = i;
  // Erasing k50 moves the later fields down by one, so k99 goes from position 99 to 98. A lookup
  // that kept the old positions would miss it or return a neighbour.
  EXPECT_TRUE(v.asRecord().erase("k50"));
  EXPECT_EQ(v.find("k50"), nullptr);
  EXPECT_EQ(v["k99"].asInt(), 99);
  // The copy has to be deep, index included: the write to copy must not show through in v.
  Value copy = v;
  copy["k99"] = -1;
  EXPECT_EQ(v["k99"].asInt(), 99);
  EXPECT_EQ(copy["k99"].asInt(), -1);
  EXPECT_EQ(copy.size(), 99u);
}

TEST(Value, WrongAccessNamesBothTypes) {
  Value s("text");
  // The message is part of what is checked, so the exception is caught by hand; FAIL() ends the
  // test if nothing is thrown.
  try {
    (void)s.asInt();
    FAIL();
  } catch (const engine::ValueError& e) {
    EXPECT_STREQ(e.what(), "Value: expected int, got string");
  }
  // 1.5 has a fraction and is refused, while 3.0 converts to 3 without loss.
  EXPECT_THROW((void)Value(1.5).asInt(), engine::ValueError);
  EXPECT_EQ(Value(3.0).asInt(), 3);
  EXPECT_DOUBLE_EQ(Value(3).asDouble(), 3.0);
  EXPECT_THROW((void)Value::list({1}).at(1), engine::ValueError);
  // The const matters: it selects the const operator[], which throws on a list.
  const Value list = Value::list({1});
  EXPECT_THROW((void)list["x"], engine::ValueError);
}

TEST(Value, MissingFieldsReadAsNullOrFallback) {
  const Value r = Value::record({{"n", 5}, {"s", "x"}});
  EXPECT_TRUE(r["absent"].isNull());
  EXPECT_EQ(r.getInt("absent", 9), 9);
  // "s" is present but holds text, so the lenient read gives the fallback 9 where asInt() would
  // throw.
  EXPECT_EQ(r.getInt("s", 9), 9);
  EXPECT_EQ(r.getString("s"), "x");
  EXPECT_EQ(r.getInt("n"), 5);
}

TEST(Value, JsonRoundTripKeepsKindsAndOrder) {
  // The number in "big" is 2^53 + 1, which a double cannot hold, so it would come back as ...992
  // if it passed through one. The text has no spaces and puts "y" before "x", so the dump can be
  // compared with it byte for byte.
  const char* text = R"({"z":null,"t":true,"i":-42,"big":9007199254740993,"d":0.25,"s":"大厅","l":[1,"a",[]],"r":{"y":1,"x":2}})";
  auto v = Value::parseJson(text);
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)["z"].isNull());
  EXPECT_TRUE((*v)["i"].isInt());
  EXPECT_EQ((*v)["big"].asInt(), 9007199254740993LL);
  EXPECT_TRUE((*v)["d"].isDouble());
  EXPECT_EQ((*v)["s"].asString(), "大厅");
  EXPECT_EQ(v->dump(), text);
}

TEST(Value, MalformedJsonReportsError) {
  std::string err;
  EXPECT_FALSE(Value::parseJson("{\"a\":", &err));
  EXPECT_FALSE(err.empty());
}

TEST(Value, ByteStringsThatAreNotUtf8StillDump) {
  // The length is given because the bytes contain a NUL: built from the bare literal, the string
  // would end after the first byte. 0xff cannot occur in UTF-8.
  Value v(std::string("\xff\x00x", 3));
  EXPECT_EQ(v.size(), 3u);
  EXPECT_NO_THROW((void)v.dump());
}

TEST(Value, MovesAreCheap) {
  Value::List big(1000, Value("payload"));
  Value v(std::move(big));
  // An unchanged element address shows that the move handed over the list's buffer and copied none
  // of the 1000 elements.
  const Value* first = &v.asList()[0];
  Value moved = std::move(v);
  EXPECT_EQ(&moved.asList()[0], first);
}

TEST(Value, NumbersCompareAcrossKinds) {
  EXPECT_EQ(Value(2), Value(2.0));
  EXPECT_NE(Value(2), Value("2"));
  EXPECT_EQ(Value::list({1, "a"}), Value::list({1, "a"}));
}

namespace {
// Puts depth openers before inner and as many closers after it: nested(2, "[", "]") gives [[1]],
// and depth 0 gives just inner.
std::string nested(std::size_t depth, const char* open, const char* close, const char* inner = "1") {
  std::string text;
  text.reserve(depth * (std::strlen(open) + std::strlen(close)) + 8);
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Wraps the integer 1 in depth one-element lists, so depth() of the result equals the argument; 0
// gives the bare integer.
Value nestedValue(std::size_t depth) {
  Value v = 1;
  for (std::size_t i = 0; i < depth; ++i) v = Value::list({std::move(v)});
  return v;
}
TEST(ValueSetString, ReusesOnlyABufferNotMuchLargerThanTheText) {
  Value v("a text long enough to need a buffer of its own on the heap");
  const char* before = v.asString().data();
  v.setString("another text long enough to need the heap, shorter");
  EXPECT_EQ(v.asString(), "another text long enough to need the heap, shorter");
  // The new text has 50 bytes, so a buffer of up to max(2 * 50, 64) = 100 bytes may be kept, and
  // the one made for the 58-byte text qualifies.
  EXPECT_EQ(v.asString().data(), before);
  // A kept message must not hold a huge text's buffer for a small one.
  v.setString(std::string(100000, 'x'));
  // For 5 bytes the bound is max(10, 64) = 64, far below the 100000 bytes held, so the text must
  // get a new buffer.
  v.setString("small");
  EXPECT_EQ(v.asString(), "small");
  EXPECT_LT(v.asString().capacity(), 1000u);
  // Any other value becomes the text.
  Value n(5);
  n.setString("five");
  EXPECT_EQ(n, Value("five"));
  Value l(Value::List{1, 2});
  l.setString("list");
  EXPECT_EQ(l, Value("list"));
}

}  // namespace

// The parser refuses past the limit before building anything, and what it
// accepts converts and dumps again.
TEST(ValueJsonLimits, DepthAndSizeTable) {
  // A one with 100000 zeros is beyond both a 64-bit integer and a double, so the parser has to
  // refuse it rather than round it.
  const std::string huge = std::string("1") + std::string(100000, '0');
  // 16 MiB is well under the default limit of 64 MiB, so this text is long but must be accepted.
  std::string big(16u * 1024 * 1024, 'x');
  struct Case {
    const char* what;
    std::string text;
    bool accepted;
  } cases[] = {
      {"arrays 511", nested(511, "[", "]"), true},
      {"arrays 512", nested(512, "[", "]"), true},
      {"arrays 513", nested(513, "[", "]"), false},
      {"arrays 100000", nested(100000, "[", "]"), false},
      {"objects 512", nested(512, "{\"a\":", "}"), true},
      {"objects 513", nested(513, "{\"a\":", "}"), false},
      {"objects 100000", nested(100000, "{\"a\":", "}"), false},
      {"unclosed 100000", std::string(100000, '['), false},
      {"a huge integer", huge, false},
      {"a huge exponent", "1e999999999", false},
      {"a 16 MiB string", "\"" + big + "\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto v = Value::parseJson(c.text, &error);
    EXPECT_EQ(v.has_value(), c.accepted) << error.substr(0, 300);
    if (!v) {
      EXPECT_FALSE(error.empty());
      EXPECT_LE(error.size(), 300u);  // goes into a log line
      continue;
    }
    EXPECT_LE(v->depth(), 512u);
    // What was accepted must also survive the way back: the dump stays within the limits and
    // parses to an equal value.
    auto again = Value::parseJson(v->dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *v);
  }
  std::string error;
  EXPECT_FALSE(Value::parseJson(nested(513, "[", "]"), &error));
  // The message names the limit, 512, and not the depth of the text, 513.
  EXPECT_EQ(error, "JSON nested deeper than 512 levels");
}

TEST(ValueJsonLimits, LimitIsASetting) {
  // A failed EXPECT does not leave the test, so the restoring call at the end is still reached.
  // Using ASSERT here could leave the small limits in force for later tests.
  const Value::JsonLimits saved = Value::jsonLimits();
  Value::setJsonLimits({8, 64});
  EXPECT_TRUE(Value::parseJson(nested(8, "[", "]")));
  // This text is only 19 bytes long, so it is the depth limit of 8 that refuses it and not the
  // size limit of 64.
  EXPECT_FALSE(Value::parseJson(nested(9, "[", "]")));
  EXPECT_THROW(nestedValue(9).dump(), engine::ValueError);
  std::string error;
  // With its quotes the text has 82 bytes and no nesting, so here the size limit alone decides.
  EXPECT_FALSE(Value::parseJson("\"" + std::string(80, 'a') + "\"", &error));
  EXPECT_NE(error.find("exceeds the limit of 64"), std::string::npos) << error;
  Value::setJsonLimits(saved);
  EXPECT_EQ(Value::jsonLimits().maxDepth, 512);
}

// Values built in code can be deeper than any text we accept; converting
// them fails cleanly rather than recursing.
TEST(ValueJsonLimits, ConversionsRefuseDeeperValues) {
  // The limit is inclusive: 512 levels convert and 513 throw.
  EXPECT_NO_THROW(nestedValue(512).dump());
  EXPECT_THROW(nestedValue(513).dump(), engine::ValueError);
  EXPECT_THROW(nestedValue(513).toJson(), engine::ValueError);
  nlohmann::json deep = 1;
  for (int i = 0; i < 600; ++i) deep = nlohmann::json::array({std::move(deep)});
  EXPECT_THROW(Value::fromJson(deep), engine::ValueError);
  nlohmann::json ok = 1;
  for (int i = 0; i < 512; ++i) ok = nlohmann::json::array({std::move(ok)});
  EXPECT_EQ(Value::fromJson(ok).depth(), 512u);
}

TEST(Value, AppendedFieldsAreFoundThroughTheIndex) {
  engine::Record r;
  r.reserve(40);
  for (int i = 0; i < 40; ++i) r.append("f" + std::to_string(i), i);
  // append() does not look for the key, so this first find() is what makes the record build its
  // index over the 40 fields.
  ASSERT_NE(r.find("f39"), nullptr);
  EXPECT_EQ(r.find("f39")->asInt(), 39);
  r.append("late", 7);  // after the index exists
  ASSERT_NE(r.find("late"), nullptr);
  EXPECT_EQ(r.find("late")->asInt(), 7);
  // The record now has two fields named "f0", and the older one with value 0 must win over the new
  // -1.
  r.append("f0", -1);  // a repeated key: the first is found
  EXPECT_EQ(r.find("f0")->asInt(), 0);
  EXPECT_EQ(r.find("missing"), nullptr);
}

// Records made from shared names must read, copy, compare and change exactly
// like records that own their names, small (linear) and large (indexed).
TEST(Value, SharedNameRecordsBehaveLikeOwnedOnes) {
  for (int n : {3, 40}) {
    SCOPED_TRACE(n);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("m_aFieldNameLongerThanTheBuffer" + std::to_string(i));
    auto keys = engine::RecordKeys::make(names);
    engine::Record shared(keys), owned;
    for (int i = 0; i < n - 1; ++i) {  // a prefix: the last name is absent
      shared.appendNext() = i;
      owned.append(names[i], i);
    }
    EXPECT_EQ(shared.size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(shared.find(names[n - 2])->asInt(), n - 2);
    // The shared table does know this name, but the record has not reached it yet. A lookup that
    // trusted the table alone would point past the last field.
    EXPECT_EQ(shared.find(names[n - 1]), nullptr);
    EXPECT_EQ(shared.find("m_other"), nullptr);
    // Compared both ways round, since either side may be the one that holds no names of its own.
    EXPECT_TRUE(Value(shared) == Value(owned));
    EXPECT_TRUE(Value(owned) == Value(shared));

    engine::Record copy = shared;
    // Taken before the loop, because iterating writes the names into the fields; the address must
    // be the same afterwards.
    const Value* held = copy.find(names[0]);
    std::vector<std::string> seen;
    for (const auto& f : copy) seen.push_back(f.key);  // names appear; values stay put
    EXPECT_EQ(seen, std::vector<std::string>(names.begin(), names.end() - 1));
    EXPECT_EQ(copy.find(names[0]), held);
    EXPECT_TRUE(copy == shared);

    copy[names[1]] = "changed";  // by name: the original is untouched
    copy.append("m_extra", 1);
    EXPECT_TRUE(copy.erase(names[0]));
    EXPECT_EQ(copy.find(names[1])->asString(), "changed");
    EXPECT_EQ(copy.find("m_extra")->asInt(), 1);
    EXPECT_EQ(shared.find(names[1])->asInt(), 1);
    EXPECT_EQ(shared.find(names[0])->asInt(), 0);
    EXPECT_FALSE(copy == shared);

    // appendNext() throws on a record that has left its shared names, so this also shows that
    // being copied, searched and compared has not made shared give them up.
    shared.appendNext() = -1;  // the last shared name
    EXPECT_EQ(shared.find(names[n - 1])->asInt(), -1);
    EXPECT_THROW(shared.appendNext(), engine::ValueError);
    // Takes the record back to n - 1 fields, so that it equals owned again for the dump below.
    shared.dropLast();
    EXPECT_EQ(shared.find(names[n - 1]), nullptr);
    EXPECT_EQ(Value(shared).dump(), Value(owned).dump());
  }
  EXPECT_THROW(engine::RecordKeys::make({"a", "b", "a"}), engine::ValueError);
  // The same refusal for a longer list: "k7" stands at position 7 and again at position 20.
  std::vector<std::string> many;
  for (int i = 0; i < 20; ++i) many.push_back("k" + std::to_string(i));
  many.push_back("k7");
  EXPECT_THROW(engine::RecordKeys::make(many), engine::ValueError);
}
