/*
 * Compares two JSON readers on the same text: Value::parseJson and Value::parseJsonWithNlohmann
 * must agree on verdict, value and error message. Fixed tables, generated numbers, nesting around
 * a small depth limit and the .json files under the package's res directory all go through
 * expectAsNlohmann. Agreement alone would not show both readers changing together, so several
 * tests also state the expected verdict, number kind or message outright.
 */
#include "engine/base/JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/testsupport/SameValue.h"

using engine::Value;
using engine::testing::sameValue;

namespace {

using namespace std::string_literals;

// parseJson against nlohmann's reading of the same text: the same verdict,
// the same Value to the bit, the same message.
void expectAsNlohmann(const std::string& text, const Value::JsonLimits& limits = Value::JsonLimits{}) {
  // Both readers get the same limits, so a refusal for depth is compared like any other.
  std::string ours, theirs;
  std::optional<Value> a = Value::parseJson(text, limits, &ours);
  std::optional<Value> b = Value::parseJsonWithNlohmann(text, limits, &theirs);
  // A mismatch leaves this helper only, not the test that called it, so a loop over cases goes on.
  // The text shown comes from the side that refused: when ours has a value, theirs holds the
  // reason.
  ASSERT_EQ(a.has_value(), b.has_value()) << (a ? theirs : ours);
  if (a) {
    EXPECT_TRUE(sameValue(*a, *b)) << a->dump() << " against " << b->dump();
  } else {
    // Messages are compared whole, position included, so a refusal at the wrong column fails even
    // when the verdict is right.
    EXPECT_EQ(ours, theirs);
  }
}

// Wraps the number 1 in depth copies of the pair: nested(2, "[", "]") gives [[1]]. A pair that
// opens two containers at once nests twice as deep as depth says.
std::string nested(int depth, const std::string& open, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += "1";
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Each text is checked twice, against the verdict written in the table and against nlohmann's
// reading. Number cases sit on both sides of the signed and unsigned 64-bit limits and of the
// largest and smallest doubles.
TEST(JsonReader, ReadsAndRefusesWhatNlohmannDoes) {
  // The text is a std::string because some cases hold NUL bytes; those literals need the s suffix,
  // or they would end at the first NUL. A literal such as "\xBF" "1" is split because a hex escape
  // takes in every hex digit that follows it.
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      // numbers
      {"0", true}, {"-0", true}, {"-0.0", true}, {"-0e0", true}, {"0e1", true}, {"-1", true},
      {"9223372036854775807", true}, {"-9223372036854775808", true}, {"9223372036854775808", true},
      {"18446744073709551615", true}, {"18446744073709551616", true}, {"99999999999999999999", true},
      {"-9223372036854775809", true}, {"-18446744073709551616", true}, {"123456789012345678901234567890", true},
      {"1.5", true}, {"1e5", true}, {"1E+5", true}, {"1e-5", true}, {"1e05", true}, {"0.1", true},
      {"9007199254740993", true}, {"2.2250738585072011e-308", true}, {"4.9406564584124654e-324", true},
      {"2.4703282292062327e-324", true}, {"1e-400", true}, {"-1e-400", true}, {"1.7976931348623157e308", true},
      {"0.00000000000000000000000000000000000000000001e-300", true},
      {"1e400", false}, {"-1e400", false}, {"1.7976931348623159e308", false}, {"01", false}, {"-01", false},
      {"+1", false}, {".5", false}, {"1.", false}, {"1.e5", false}, {"1e", false}, {"1e+", false},
      {"0x10", false}, {"NaN", false}, {"Infinity", false}, {"-Infinity", false}, {"-", false}, {"- 1", false},
      // literals
      {"true", true}, {"false", true}, {"null", true}, {"tru", false}, {"nul", false}, {"truex", false},
      {"True", false}, {"nulll", false},
      // strings
      {R"("")", true}, {R"("abc")", true}, {R"("\" \\ \/ \b \f \n \r \t")", true},
      {R"("\u0041\u00e9\u4E2D\uffff")", true}, {R"("\uD83D\uDE00 \udbff\udfff")", true}, {R"("a\u0000b")", true},
      {"\"中文é😀\"", true}, {"\"abcdefghijklmnop\\\"qrstuvwxyz0123456789\"", true},
      {"\"abcdefgh中文ijklmnopé\"", true}, {"\"\x7f\"", true},
      {R"("abc)", false}, {R"("\x")", false}, {R"("\u12")", false}, {R"("\u12G4")", false}, {R"("\uD800")", false},
      {R"("\uD800\u0041")", false}, {R"("\uD800x")", false}, {R"("\uDC00")", false}, {R"("\uDBFF\uDBFF")", false},
      {R"("\)", false}, {"\"a\x01b\"", false}, {"\"\x1f\"", false}, {"\"\t\"", false}, {"\"a\0b\""s, false},
      {"\"abcdefghijklm\x01nopqrstu\"", false}, {"\"abcdefghijklmnop\nq\"", false},
      // ill-formed UTF-8
      {"\"\x80\"", false}, {"\"\xC0\x80\"", false}, {"\"\xC1\xBF\"", false}, {"\"\xE0\x80\x80\"", false},
      {"\"\xE0\x9F\xBF\"", false}, {"\"\xED\xA0\x80\"", false}, {"\"\xF0\x8F\xBF\xBF\"", false},
      {"\"\xF4\x90\x80\x80\"", false}, {"\"\xF5\x80\x80\x80\"", false}, {"\"\xFF\"", false}, {"\"\xC3\"", false},
      {"\"\xE4\xB8\"", false}, {"\"\xE4\xB8\x41\"", false}, {"\"abcdefghijk\xC3(\"", false},
      {"\"\xED\x9F\xBF\xF4\x8F\xBF\xBF\xE0\xA0\x80\xF0\x90\x80\x80\"", true}, {"\xC3\xA9", false},
      // structure
      {"[]", true}, {"{}", true}, {" [ 1 , 2 ] ", true}, {"\t\n\r 1 \t\n\r", true},
      {R"({"a":1,"b":[true,null,{"c":"d"}],"e":{}})", true}, {R"({"a":1,"b":2,"a":3})", true},
      {R"({"a":[1,2],"b":0,"a":{"x":1}})", true}, {R"({"":1,"\u0061":2,"a":3})", true},
      {R"({"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,)"
       R"("k13":13,"k14":14,"k2":-2,"k15":15,"k14":-14})",
       true},
      {"", false}, {" ", false}, {"[1,]", false}, {"[,1]", false}, {"[1 2]", false}, {"[1", false}, {"[", false},
      {"{", false}, {"}", false}, {"]", false}, {R"({"a"})", false}, {R"({"a":})", false}, {R"({"a":1,})", false},
      {"{a:1}", false}, {"{1:1}", false}, {R"({"a" 1})", false}, {R"({"a":1 "b":2})", false}, {"1 2", false},
      {"[1]x", false}, {"1 x", false}, {"\v1", false}, {"\f1", false}, {"//c\n1", false}, {"/*c*/1", false},
      {"[1]]", false}, {"{\"a\":1}}", false},
      // a byte order mark at the start only; a NUL byte after the value ends the text
      {"\xEF\xBB\xBF{}", true}, {"\xEF\xBB\xBF 1", true}, {"\xEF\xBB", false}, {"\xEF\xBB\xBF", false},
      {" \xEF\xBB\xBF" "1", false}, {"\xEF\xBB\xBF\xEF\xBB\xBF" "1", false}, {"\xEF\xBC\xBF" "1", false},
      {"1\0garbage"s, true}, {"[1] \0]"s, true}, {"\0"s, false}, {"[\0]"s, false}, {"[1\0]"s, false},
      {"\"a\"\0"s, true}, {"{\"a\":\0}"s, false},
  };
  for (const Case& c : cases) {
    // PrintToString shows control bytes as escapes, so a failing case can be recognised in the
    // output.
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::string error;
    // The error is printed for the case where a text listed as accepted is refused; it then tells
    // why.
    EXPECT_EQ(Value::parseJson(c.text, &error).has_value(), c.accepted) << error;
    expectAsNlohmann(c.text);
  }
}

// The kinds a caller reads: these must not drift with the reference.
TEST(JsonReader, NumbersTakeTheirKind) {
  // value() throws on a refused text, so a literal that no longer parses fails the test instead of
  // yielding an empty Value.
  auto one = [](const char* text) { return Value::parseJson(text).value(); };
  // Without a fraction or exponent, -0 is read as the integer 0 and loses its sign; -0.0 below is
  // a double and keeps it.
  EXPECT_TRUE(sameValue(one("-0"), Value(0)));
  const Value negativeZero = one("-0.0");
  ASSERT_TRUE(negativeZero.isDouble());
  // -0.0 == 0.0 holds, so only the sign bit can tell the two apart.
  EXPECT_TRUE(std::signbit(negativeZero.asDouble()));
  EXPECT_TRUE(sameValue(one("-9223372036854775808"), Value(INT64_MIN)));
  // Whole numbers outside the signed 64-bit range become doubles. This one is 2^64 - 1, which no
  // double holds exactly, so it rounds to 2^64.
  EXPECT_TRUE(sameValue(one("18446744073709551615"), Value(18446744073709551615.0)));
  // One below INT64_MIN: the nearest double is -2^63, the same number as the case before last but
  // of the double kind.
  EXPECT_TRUE(sameValue(one("-9223372036854775809"), Value(-9223372036854775808.0)));
  // Too small a number becomes 0.0, whereas too large a one, such as 1e400, is refused.
  EXPECT_TRUE(sameValue(one("1e-400"), Value(0.0)));
  // An exponent makes the number a double even when its value is whole.
  EXPECT_TRUE(sameValue(one("1E2"), Value(100.0)));
}

// Doubles printed every way a writer prints them read to the same bits.
TEST(JsonReader, RandomNumbersReadAsNlohmannReadsThem) {
  // The fixed seed makes the generated text the same on every run of a build, so a failure can be
  // repeated.
  std::mt19937_64 random(46);
  std::string text = "[";
  // The longest form below takes 26 characters: 11 digits, a point, 9 digits, an e and an exponent
  // such as -350.
  char buf[80];
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double d;
    // Taking random bits as a double reaches both signs and the whole range of exponents,
    // subnormal numbers included.
    std::memcpy(&d, &bits, sizeof d);
    switch (i % 4) {
      case 0:
        // Infinity and NaN have no JSON spelling; a plain fraction takes their place, 0.2 for i =
        // 4.
        if (!std::isfinite(d)) d = 1.0 / static_cast<double>(i + 1);
        // The precision runs from 1 to 18 digits. 17 are enough to identify any double, so both
        // shortened and overlong spellings occur.
        std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(bits % 18) + 1, d);
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "%llu.%llue%d", static_cast<unsigned long long>(bits % 100000000000ull),
                      static_cast<unsigned long long>(random() % 1000000000ull), static_cast<int>(random() % 700) - 350);
        break;
      case 2:
        // Two more digits after a random 64-bit number make it up to 22 digits long, so nearly all
        // of these lie below INT64_MIN.
        std::snprintf(buf, sizeof buf, "-%llu%02llu", static_cast<unsigned long long>(bits),
                      static_cast<unsigned long long>(random() % 100));
        break;
      default:
        // The shift of 0 to 63 bits varies the length from 1 to 20 digits, on both sides of the
        // signed 64-bit limit.
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(bits >> (random() % 64)));
    }
    if (i) text += ',';
    text += buf;
  }
  text += ']';
  expectAsNlohmann(text);
}

// Each opener is tried at the deepest nesting that fits and then with one more repetition.
TEST(JsonReader, DepthLimitRefusesTheFirstContainerPastIt) {
  // The first field is the depth limit, as the message expected below shows.
  const Value::JsonLimits limits{4, 1024};
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}, std::pair{"[{\"k\":", "}]"}}) {
    // The mixed opener starts an array and an object, so each repetition uses two of the four
    // levels: two copies fit, and a third would make six.
    const int perLevel = std::string(open) == "[{\"k\":" ? 2 : 1;
    const std::string fits = nested(4 / perLevel, open, close);
    const std::string deeper = nested(4 / perLevel + 1, open, close);
    SCOPED_TRACE(deeper);
    EXPECT_TRUE(Value::parseJson(fits, limits, nullptr));
    std::string error;
    EXPECT_FALSE(Value::parseJson(deeper, limits, &error));
    // The message names the limit and not the depth of the text, so it is the same for the text
    // six levels deep as for those with five.
    EXPECT_EQ(error, "JSON nested deeper than 4 levels");
    expectAsNlohmann(fits, limits);
    expectAsNlohmann(deeper, limits);
  }
  // Whichever comes first in the text is the refusal.
  expectAsNlohmann("[1 [[[[[[[", limits);
  // The fifth bracket comes before the missing comma. In the text above, the bracket after 1 is
  // already a syntax error, at depth one.
  expectAsNlohmann("[[[[[1 x", limits);
  // Empty innermost containers, with five levels and then four, on either side of the limit.
  expectAsNlohmann("[[[[[]]]]]", limits);
  expectAsNlohmann("[[[[]]]]", limits);
}

TEST(JsonReader, RefusalsKeepNlohmannsWords) {
  std::string error;
  // The text has 5 characters, so its end is reported at column 6, one past the last.
  EXPECT_FALSE(Value::parseJson("{\"a\":", &error));
  EXPECT_EQ(error,
            "[json.exception.parse_error.101] parse error at line 1, column 6: syntax error while parsing value - "
            "unexpected end of input; expected '[', '{', or a literal");
  // An overflow is an error of another class than bad syntax: it quotes the number and gives no
  // position.
  EXPECT_FALSE(Value::parseJson("[1e400]", &error));
  EXPECT_EQ(error, "[json.exception.out_of_range.406] number overflow parsing '1e400'");
  // A message quoting a long token is cut to fit a log line.
  EXPECT_FALSE(Value::parseJson("\"" + std::string(5000, 'x') + "\x01\"", &error));
  // 237 characters of the message are kept, and three dots bring it to 240.
  EXPECT_EQ(error.size(), 240u);
  EXPECT_EQ(error.substr(237), "...");
}

// Every data file the client ships reads as before.
TEST(JsonReader, ShippedDataFilesReadAsBefore) {
  int files = 0;
  // The walk includes subdirectories. A missing res directory throws here and fails the test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(HALL_PACKAGE_DIR) + "/res")) {
    // The extension is compared exactly, so a file ending in .JSON is passed over.
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const auto text = engine::FileUtils::readFile(entry.path().string());
    // An unreadable file ends the whole test, since there is no text to compare.
    ASSERT_TRUE(text) << entry.path();
    SCOPED_TRACE(entry.path().string());
    expectAsNlohmann(*text);
    ++files;
  }
  // If the walk found no files, the loop would pass without comparing anything. The floor must be
  // lowered if the package comes to hold 40 files or fewer.
  EXPECT_GT(files, 40);
}

}  // namespace
