#include "engine/base/Value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using engine::Value;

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
  EXPECT_TRUE(v.asRecord().erase("k50"));
  EXPECT_EQ(v.find("k50"), nullptr);
  EXPECT_EQ(v["k99"].asInt(), 99);
  Value copy = v;
  copy["k99"] = -1;
  EXPECT_EQ(v["k99"].asInt(), 99);
  EXPECT_EQ(copy["k99"].asInt(), -1);
  EXPECT_EQ(copy.size(), 99u);
}

TEST(Value, WrongAccessNamesBothTypes) {
  Value s("text");
  try {
    (void)s.asInt();
    FAIL();
  } catch (const engine::ValueError& e) {
    EXPECT_STREQ(e.what(), "Value: expected int, got string");
  }
  EXPECT_THROW((void)Value(1.5).asInt(), engine::ValueError);
  EXPECT_EQ(Value(3.0).asInt(), 3);
  EXPECT_DOUBLE_EQ(Value(3).asDouble(), 3.0);
  EXPECT_THROW((void)Value::list({1}).at(1), engine::ValueError);
  const Value list = Value::list({1});
  EXPECT_THROW((void)list["x"], engine::ValueError);
}

TEST(Value, MissingFieldsReadAsNullOrFallback) {
  const Value r = Value::record({{"n", 5}, {"s", "x"}});
  EXPECT_TRUE(r["absent"].isNull());
  EXPECT_EQ(r.getInt("absent", 9), 9);
  EXPECT_EQ(r.getInt("s", 9), 9);
  EXPECT_EQ(r.getString("s"), "x");
  EXPECT_EQ(r.getInt("n"), 5);
}

TEST(Value, JsonRoundTripKeepsKindsAndOrder) {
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
  Value v(std::string("\xff\x00x", 3));
  EXPECT_EQ(v.size(), 3u);
  EXPECT_NO_THROW((void)v.dump());
}

TEST(Value, MovesAreCheap) {
  Value::List big(1000, Value("payload"));
  Value v(std::move(big));
  const Value* first = &v.asList()[0];
  Value moved = std::move(v);
  EXPECT_EQ(&moved.asList()[0], first);
}

TEST(Value, NumbersCompareAcrossKinds) {
  EXPECT_EQ(Value(2), Value(2.0));
  EXPECT_NE(Value(2), Value("2"));
  EXPECT_EQ(Value::list({1, "a"}), Value::list({1, "a"}));
}
