/*
 * Feeds small inline JSON through the parsing and option builders and compares the frames, wheel
 * texts and sent answers exactly. The region tests share the city table kCities, and json() also
 * builds the entries and the game rows. Options are checked from both sides: the texts in wheel
 * order, and answerFor for what a shown text sends. No dialog is created.
 */
#include "app/hall/login/view/QuestionAnswers.h"

#include <gtest/gtest.h>

namespace hall::question {
namespace {

// A text that does not parse fails the test but yields a default value, so the remaining checks
// still run.
engine::Value json(std::string_view text) {
  auto v = engine::Value::parseJson(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(engine::Value());
}

TEST(QuestionAnswers, MarksOfAHistory) {
  struct Case {
    std::string_view history;
    std::array<std::string_view, 4> frames;
  } cases[] = {
      {"[0,-1]", {kRight, kWrong, kNone, kNone}},
      {"[]", {kNone, kNone, kNone, kNone}},
      {"", {kNone, kNone, kNone, kNone}},
      {"[-1,-1,0,0,-1]", {kWrong, kWrong, kRight, kRight}},  // a fifth is not drawn
      {"[0,5,-1]", {kRight, kNone, kWrong, kNone}},            // not a mark: grey, in its place
      {"not json", {kNone, kNone, kNone, kNone}},
  };
  for (const auto& c : cases) EXPECT_EQ(markFrames(parseHistory(c.history)), c.frames) << c.history;
}

const engine::Value kCities = json(R"({
  "1": {"AreaName": "北京市"}, "3": {"AreaName": "河北省"},
  "21": {"AreaName": "东城区"}, "35": {"AreaName": "石家庄市"}})");

// The 0 in [3,0] shortens [1,21] as well: it reads 北京市, not 北京市东城区. The answer is still the whole
// pair, so the city id is sent though not shown.
TEST(QuestionAnswers, ACityOfZeroLeavesEveryCityOut) {
  Options o = regionOptions(json("[[1,21],[3,0]]"), &kCities);
  EXPECT_EQ(o.texts, (std::vector<std::string>{"北京市", "河北省"}));
  EXPECT_EQ(o.answerFor("北京市"), "[1,21]");
  EXPECT_EQ(o.answerFor("河北省"), "[3,0]");
}

TEST(QuestionAnswers, PairsWithoutZeroNameProvinceThenCity) {
  Options o = regionOptions(json("[[1,21],[3,35],[3,999]]"), &kCities);
  // An id without a row is left out of the name.
  EXPECT_EQ(o.texts, (std::vector<std::string>{"北京市东城区", "河北省石家庄市", "河北省"}));
  EXPECT_EQ(o.answerFor("河北省石家庄市"), "[3,35]");
  EXPECT_EQ(o.answerFor("河北省"), "[3,999]");
}

TEST(QuestionAnswers, RegionEntriesThatNameNothingCannotBeSent) {
  Options o = regionOptions(json("[[1],5,[1,21]]"), &kCities);
  EXPECT_EQ(o.texts, (std::vector<std::string>{"", "", "北京市东城区"}));
  EXPECT_EQ(o.answerFor("北京市东城区"), "[1,21]");
  EXPECT_EQ(o.answerFor("上海市"), std::nullopt);
  // Without the city table every name is empty.
  EXPECT_EQ(regionOptions(json("[[1,21]]"), nullptr).texts, (std::vector<std::string>{""}));
}

// The 0 in the first entry drops the city from [3,35] too, so both entries read 河北省 and the map
// keeps the later pair.
TEST(QuestionAnswers, TheSameRegionTextTwiceSendsTheLastEntry) {
  Options o = regionOptions(json("[[3,0],[3,35]]"), &kCities);
  EXPECT_EQ(o.answerFor("河北省"), "[3,35]");
}

TEST(QuestionAnswers, GameOptionsStartWithNoGame) {
  const engine::Value games = json(R"({"120": {"game": "大众麻将"}, "101": {"game": "经典斗地主"},
                                       "125": {"game": "大众麻将"}})");
  // Rows keep the order they are written in, 120 before 101, and both rows named 大众麻将 get a page
  // though they share one lookup key.
  Options o = gameOptions(&games);
  EXPECT_EQ(o.texts, (std::vector<std::string>{"没有游戏", "大众麻将", "经典斗地主", "大众麻将"}));
  EXPECT_EQ(o.answerFor("没有游戏"), "0");
  EXPECT_EQ(o.answerFor("经典斗地主"), "101");
  EXPECT_EQ(o.answerFor("大众麻将"), "125");  // the later kind of that name
  EXPECT_EQ(gameOptions(nullptr).texts, (std::vector<std::string>{"没有游戏"}));
}

TEST(QuestionAnswers, RangesAndTheirNumbers) {
  Options o = rangeOptions();
  EXPECT_EQ(o.texts, (std::vector<std::string>{"0-6", "6-12", "12-18", "18-24"}));
  EXPECT_EQ(o.answerFor("0-6"), "1");
  EXPECT_EQ(o.answerFor("18-24"), "4");
}

TEST(QuestionAnswers, DaysOfMonths) {
  struct Case {
    int month, days;
  } cases[] = {{1, 31}, {2, 29}, {4, 30}, {6, 30}, {9, 30}, {11, 30}, {12, 31}, {7, 31}};
  for (const auto& c : cases) EXPECT_EQ(daysInMonth(c.month), c.days) << "month " << c.month;
}

TEST(QuestionAnswers, TimeAnswerIsAnObjectOfNumbers) {
  auto text = timeAnswer("2", "29", "3");
  ASSERT_TRUE(text);
  // Both sides are parsed before comparing, so spacing in the answer does not matter, while a
  // number sent as a string would fail.
  EXPECT_EQ(json(*text), json(R"({"month": 2, "day": 29, "option": 3})"));
  EXPECT_EQ(timeAnswer("", "29", "3"), std::nullopt);
  EXPECT_EQ(timeAnswer("2", "x", "3"), std::nullopt);
}

}  // namespace
}  // namespace hall::question
