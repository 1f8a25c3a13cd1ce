/*
 * Checks the text, number and time helpers against literal expected results, calling them through
 * ToolKit. Where many inputs go through the same function, a local table of cases is looped over,
 * and a trace or streamed message names the row that failed. The tests of calendar time share the
 * LocalTime fixture, which fixes the zone so that the expected dates do not depend on the machine.
 * The test of the duration units reads the packaged string table, so it needs the resource
 * directory in place.
 */
#include "app/hall/base/util/ToolKitText.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/ScopedTimeZone.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using Chars = std::vector<std::string>;

TEST(ToolKitText, Char2ArrayCutsByLeadByte) {
  EXPECT_EQ(ToolKit::char2Array("你好，世界"), (Chars{"你", "好", "，", "世", "界"}));
  EXPECT_EQ(ToolKit::char2Array(""), Chars{});
  EXPECT_EQ(ToolKit::char2Array("a😀b"), (Chars{"a", "😀", "b"}));
  // 0x80 stands alone, 0x81 starts a pair, a lead cut short by the end
  // keeps what is left.
  EXPECT_EQ(ToolKit::char2Array("\x80z\x81z\xE4\xB8"), (Chars{"\x80", "z", "\x81z", "\xE4\xB8"}));
  EXPECT_EQ(ToolKit::array2Char(ToolKit::char2Array("ab中文")), "ab中文");
}

TEST(ToolKitText, Counting) {
  // The fields are characters, ASCII and other, so the first always equals the sum of the other
  // two: here 2 + 1 = 3.
  EXPECT_EQ(ToolKit::getUtf8StringCount("ab中"), (ToolKitText::Utf8Count{3, 2, 1}));
  EXPECT_EQ(ToolKit::getUtf8StringCount(""), (ToolKitText::Utf8Count{0, 0, 0}));
  EXPECT_EQ(ToolKit::getUtf8StringCount("😀x"), (ToolKitText::Utf8Count{2, 1, 1}));

  // The capture has to exist before the call, because the log lines are written during it: one for
  // each of the two wide characters, and the total 1 + 1 + 2 + 2 = 6.
  engine::log::Capture capture;
  EXPECT_EQ(ToolKit::onEditTextLenth("ab中文"), 6);
  EXPECT_EQ(capture.count("汉字长度+2"), 2u);
  EXPECT_TRUE(capture.contains("width = \t6"));
  // Wide means a lead byte from 0xE0 to 0xF0 inclusive.
  EXPECT_EQ(ToolKit::onEditTextLenth("😀a"), 3);
  // 0xF3 lies above the wide range, so the four bytes count 1 and the letter another 1. The
  // literal is split because "a" is a hex digit and would otherwise be read as part of the escape
  // before it.
  EXPECT_EQ(ToolKit::onEditTextLenth("\xF3\xA0\x80\x81" "a"), 2);
}

TEST(ToolKitText, Cutting) {
  struct Case {
    std::string_view text;
    int n;
    std::string sub, max;
  };
  // Both cuts get the same n but err in opposite directions: sub may exceed n to finish a
  // character, max stays below it. In the last row 11 bytes end inside 幅, after 3 + 3 + 3 + 1 =
  // 10. Two bytes on is 13, the end of 幅, while max stops at 10 because 13 would be over the
  // limit.
  const Case cases[] = {
      {"abcdef", 3, "abc", "abc"},
      {"abc", 5, "abc", "abc"},
      // The cut inside 中 moves two bytes on, to its end.
      {"中文", 1, "中", ""},
      // Two bytes on is again inside 文: the whole text comes back.
      {"中文", 2, "中文", ""},
      {"中文", 3, "中", "中"},
      {"发生大a幅个", 11, "发生大a幅", "发生大a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.n));
    EXPECT_EQ(ToolKit::SubUTF8String(c.text, c.n), c.sub);
    EXPECT_EQ(ToolKit::getMaxUtf8String(c.text, c.n), c.max);
  }
}

TEST(ToolKitText, ShorterString) {
  // Eight characters exceed 7, so 6 are kept and the dots added. The dots are not counted as one
  // each: the result has 9 characters. Exactly 7 characters stay whole.
  EXPECT_EQ(ToolKit::shorterString("klmnopqr", 7), "klmnop...");
  EXPECT_EQ(ToolKit::shorterString("klmnopq", 7), "klmnopq");
  EXPECT_EQ(ToolKit::shorterString("", 7), "");
  EXPECT_EQ(ToolKit::shorterString("你好世界朋友们好", 7), "你好世界朋友...");
}

TEST(ToolKitText, TrimString) {
  EXPECT_EQ(ToolKit::trimString(" \t a b \r\n"), "a b");
  EXPECT_EQ(ToolKit::trimString("   "), "");
}

TEST(ToolKitText, SafeUtf8DropsEmojiSymbolsAndPunctuation) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"Tom_😀!", "Tom"},
      {"小明。", "小明"},
      {"", ""},
      {"a b 9", "a b 9"},                 // spaces and digits stay
      {"★心→", "心"},                     // U+2605, U+2192
      {"㊣王", "王"},                     // U+32A3, circled ideograph
      {"全角，逗号", "全角，逗号"},       // U+FF0C is outside the ranges
      {"~{}[]@:;<>?/\\\"'`^|", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolKit::safeUtf8(c.in), c.out) << c.in;
}

TEST(ToolKitText, PrefixAndSuffix) {
  using Parts = ToolKitText::NameParts;
  // The last dot splits the name, and both sides must be non-empty. A hyphen after the dot, as in
  // "a.b-c", also means there is no suffix.
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("a.b.png"), (Parts{"a.b", "png"}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("file.tar.gz"), (Parts{"file.tar", "gz"}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix(".png"), (Parts{".png", std::nullopt}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("noext"), (Parts{"noext", std::nullopt}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("a.b-c"), (Parts{"a.b-c", std::nullopt}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("a."), (Parts{"a.", std::nullopt}));
  EXPECT_EQ(ToolKit::getPrefixAndSuffix("20240101_120000_3.log"), (Parts{"20240101_120000_3", "log"}));
}

TEST(ToolKitText, NumberFormat) {
  struct Case {
    double n;
    bool thousands;
    std::optional<int> decimals;
    std::string_view out;
  };
  // Without explicit decimals the precision falls as the scaled value grows: 1.2345 gives 1.23,
  // 234.5678 gives 234.6 and 2345.6789 gives 2346. Zero decimals of whole values are dropped.
  // 99995000 is 9999.5万, which rounds to 10000万 and so moves up to 1亿. Plain values below 10^4 are
  // cut towards zero instead, so 2345.67 gives 2345 and its negative -2345.
  const Case cases[] = {
      {12345, false, {}, "1.23万"},
      {50000, false, {}, "5万"},
      {2345678, false, {}, "234.6万"},
      {23456789, false, {}, "2346万"},
      {99995000, false, {}, "1亿"},
      {234567890, false, {}, "2.35亿"},
      {23456789012, false, {}, "234.6亿"},
      {234567890123, false, {}, "2346亿"},
      {2345678901234, false, {}, "2.35万亿"},
      {2345.67, false, {}, "2345"},
      {1500, true, {}, "1.50千"},
      {3000, true, {}, "3千"},
      {10000, false, {}, "1万"},
      {9999, false, {}, "9999"},
      {9999, true, {}, "10.00千"},
      // Whole values of each tier, and explicit decimals.
      {3e12, false, {}, "3万亿"},
      {5e10, false, {}, "500亿"},
      {2e8, false, {}, "2亿"},
      {12345, false, 0, "1万"},
      {23456789, false, 2, "2345.68万"},
      {-2345.67, false, {}, "-2345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n));
    EXPECT_EQ(ToolKit::getNumberFormat(c.n, c.thousands, c.decimals), c.out);
  }
}

TEST(ToolKitText, ShorterNumberCutsDigits) {
  struct Case {
    double n;
    std::string_view out;
  };
  // Cutting shows best just below a limit: 99999 is 9.9999万 and stays 9.9万, and 99999999 stays
  // 9999万 instead of reaching 1亿. 100500 is 10.05万, whose first decimal is 0, so none is shown.
  const Case cases[] = {
      {9999, "9999"},           {12.5, "12.5"},       {12345, "1.2万"},       {99999, "9.9万"},
      {100500, "10万"},         {100000, "10万"},     {2345678, "234万"},     {99999999, "9999万"},
      {234567890, "2.3亿"},     {1050000000, "10.5亿"}, {1e8, "1亿"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolKit::shorterNumber(c.n), c.out) << c.n;
  EXPECT_EQ(ToolKit::shorterNumber(std::string_view("12345")), "1.2万");
  EXPECT_EQ(ToolKit::shorterNumber(std::string_view(" 12.5 ")), "12.5");
  // A plain C strtod would accept the hex form, "nan" and "inf", and would read 12 from "12abc".
  // These rows make sure that the stricter parsing refuses them.
  for (std::string_view bad : {"", "abc", "12abc", "0x10", "nan", "inf", "+-1"})
    EXPECT_EQ(ToolKit::shorterNumber(bad), "") << bad;
}

TEST(ToolKitText, NumberChecks) {
  EXPECT_FALSE(ToolKit::CheckNum("0123"));
  EXPECT_TRUE(ToolKit::CheckNum("123"));
  EXPECT_FALSE(ToolKit::CheckNum(""));
  EXPECT_FALSE(ToolKit::CheckNum("12a"));
  EXPECT_EQ(ToolKit::juageRecordEditBoxOk("+42"), 42);
  EXPECT_EQ(ToolKit::juageRecordEditBoxOk("-7"), -7);
  // A sign needs at least one digit after it, and a decimal point is no digit.
  EXPECT_EQ(ToolKit::juageRecordEditBoxOk("-"), std::nullopt);
  EXPECT_EQ(ToolKit::juageRecordEditBoxOk("4.2"), std::nullopt);
}

TEST(ToolKitText, Durations) {
  struct Case {
    long long t;
    std::string_view time, timeSecond;
  };
  // FormatTime takes the whole minutes of the rest and adds one: 59 s gives 1, and 90061 s leaves
  // 61 s after the day and the hour, which gives 2. A unit appears only when the time is greater
  // than it, so 3600 s is still told in minutes.
  const Case cases[] = {
      {90061, "1天1小时2分", "1天1小时1分1秒"},
      {3600, "61分", "60分0秒"},
      {60, "2分", "0秒"},
      {0, "", ""},
      {86400, "24小时", "24小时"},  // limits are strict: not yet a day
      {59, "1分", "59秒"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(ToolKit::FormatTime(c.t), c.time);
    EXPECT_EQ(ToolKit::FormatTimeSecond(c.t), c.timeSecond);
  }
  ToolKitText::DurationUnits units{"d", "h", "m", "s"};
  EXPECT_EQ(ToolKit::FormatTimeSecond(90061, units), "1d1h1m1s");
}

TEST(ToolKitText, DurationUnitsComeFromTheStringTable) {
  engine::testing::TempDir dir;
  engine::FileUtils files(HALL_PACKAGE_DIR, dir.path());
  // The units are looked up in the shipped resources, whose words equal the defaults of
  // DurationUnits. A changed word in that table therefore fails this test.
  files.setSearchPaths({"res/"});
  FuncOpenList open;
  ConfigUtil config(files, open, 102);
  EXPECT_EQ(ToolKit::FormatTimeSecond(90061, ToolKit::durationUnits(config)), "1天1小时1分1秒");
}

// Local time in these tests is China's, without daylight saving.
class LocalTime : public ::testing::Test {
 private:
  // POSIX zone strings count hours west of Greenwich as positive, so the -8 means eight hours
  // ahead of UTC.
  engine::testing::ScopedTimeZone china_{"CST-8"};
};

TEST_F(LocalTime, ChangeTime) {
  const std::time_t t = 1700000000;  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(ToolKit::changeTime(t), "2023-11-15 06:13:20");
  EXPECT_EQ(ToolKit::changeTime(t, "%Y/%m/%d"), "2023/11/15");
  EXPECT_EQ(ToolKit::changeTime(std::string_view("1700000000"), "%Y年%m月%d日 %H:%M:%S"), "2023年11月15日 06:13:20");
  // Not a number: the current time, which is at least a date of this format.
  EXPECT_EQ(ToolKit::changeTime(std::string_view("soon"), "%Y").size(), 4u);
}

TEST_F(LocalTime, TimeDiffBorrowsFieldByField) {
  // 2024-03-01 00:00:00 and 2024-02-28 23:59:59 local.
  const std::time_t later = 1709222400, earlier = later - 86400 - 1;
  // Seconds, minutes and hours each borrow from the next field: 0 - 59 gives 1 after a borrow. The
  // days become 1 - 28 - 1 = -28, and the 29 days of February 2024 bring them to 1, with the month
  // paying for it.
  EXPECT_EQ(timediff(later, earlier), (TimeDiff{1, 0, 0, 1, 0, 0}));
  // One year, one month, one day, one hour, one minute, one second.
  const std::time_t a = 1700000000;                                  // 2023-11-15 06:13:20
  // The year takes 366 days because 29 February 2024 lies in it, and the month 30 because it
  // starts in November. 3661 s is one hour, one minute and one second.
  const std::time_t b = a + 366 * 86400 + 30 * 86400 + 3661 + 86400;  // 2024-12-16 07:14:21
  EXPECT_EQ(timediff(b, a), (TimeDiff{1, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace hall
