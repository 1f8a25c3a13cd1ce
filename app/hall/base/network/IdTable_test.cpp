/*
 * Tests of the id table: ids are computed by hand-made chapters, by small JSON tables and by the
 * two shipped data files. Each test makes its own IdTable, because the current base, the constants
 * and the comments pile up inside one object over successive calls. Tables therefore have to be
 * loaded in the order in which their chapters are meant to follow on. Log lines are captured where
 * a test asks which entries were reported.
 */
#include "app/hall/base/network/IdTable.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

Value parsed(std::string_view json) {
  auto v = Value::parseJson(json);
  EXPECT_TRUE(v);
  return v.value_or(Value());
}

TEST(IdTable, GeneratorCountsFromTheChapterOpenedLast) {
  IdTable t;
  EXPECT_EQ(t.curmoduleid(), 0);
  EXPECT_EQ(t.GENPID(5, "before any chapter"), 5);
  t.BEGIN_MODULEID("login", 11050);
  EXPECT_EQ(t.GENPID(12, "ping ack"), 11062);
  // Opening a chapter sets the base and does not add to it, so the same base gives 11050 + 12 =
  // 11062 again. The generator accepts the repeat and the later comment replaces the earlier one.
  t.BEGIN_MODULEID("again", 11050);
  EXPECT_EQ(t.GENPID(12, "later text"), 11062);
  EXPECT_EQ(t.netLoaderCfg_ProId2Comm().at(11062), "later text");
}

TEST(IdTable, OneBaseServesEveryTableLoaded) {
  engine::log::setConsoleEnabled(false);
  IdTable t;
  EXPECT_TRUE(t.load(parsed(R"({"chapters": [{"title": "a", "base": 500, "ids": {"CS_A": 1}}]})"), "first"));
  // A chapter without a base of its own goes on from the last one, whichever table opened it.
  EXPECT_TRUE(t.load(parsed(R"({"chapters": [{"title": "b", "ids": {"CS_B": [2, "b"]}, "serverIds": [3]}]})"), "second"));
  // Base 500 comes from the first table: CS_A is 500 + 1 there, and CS_B is 500 + 2 although the
  // second table names no base.
  EXPECT_EQ(t.constant("CS_A"), 501u);
  EXPECT_EQ(t.constant("CS_B"), 502u);
  EXPECT_EQ(t.netLoaderCfg_ProId2Comm().at(502), "b");
  // A reserved server id (500 + 3) gets an entry in the comment map even without a text, which is
  // how it can be seen here without a constant.
  EXPECT_TRUE(t.netLoaderCfg_ProId2Comm().contains(503));
  EXPECT_FALSE(t.constant("CS_C"));
}

TEST(IdTable, ReportsMalformedEntriesAndCollisions) {
  engine::log::setConsoleEnabled(false);
  engine::log::Capture log;
  IdTable t;
  EXPECT_FALSE(t.load(parsed(R"({"ids": {}})"), "nochapters"));
  // With base 100, CS_NEG comes to 100 - 200 = -100, below the unsigned range, while CS_ONE,
  // CS_TWO and the reservation all come to 101. Such entries do not fail the load; only the
  // missing chapter list above does.
  EXPECT_TRUE(t.load(parsed(R"({"chapters": [{"base": 100, "ids": {"CS_BAD": "x", "CS_NEG": -200, "CS_ONE": 1,
                                 "CS_TWO": 1}, "serverIds": [1]}]})"),
                     "t"));
  EXPECT_TRUE(log.contains("no chapter list in nochapters"));
  EXPECT_TRUE(log.contains("bad entry 'CS_BAD'"));
  EXPECT_TRUE(log.contains("id out of range in t: CS_NEG"));
  EXPECT_TRUE(log.contains("id 101 given to CS_TWO and CS_ONE"));
  // The first holder of an id stays its owner, so the reservation is reported against CS_ONE and
  // not against CS_TWO.
  EXPECT_TRUE(log.contains("id 101 given to server-to-server 101 and CS_ONE"));
  EXPECT_FALSE(t.constant("CS_NEG"));
}

TEST(IdTable, ShippedTablesHoldEveryChapter) {
  engine::log::setConsoleEnabled(false);
  engine::testing::TempDir tmp;
  engine::FileUtils files(HALL_PACKAGE_DIR, tmp / "w/");
  files.setSearchPaths({"res/"});
  IdTable t;
  auto hallTable = engine::loadDataFile(files, "app/hall/config/code/hall/Define");
  auto globalTable = engine::loadDataFile(files, "app/hall/config/code/global/Define");
  ASSERT_TRUE(hallTable && globalTable);
  // Capturing starts after the files are read, so only lines written by the two table loads count.
  engine::log::Capture log;
  ASSERT_TRUE(t.load(*hallTable, "hall"));
  ASSERT_TRUE(t.load(*globalTable, "global"));
  // The streamed front() is evaluated only when the check fails, that is, when there is a line to
  // show.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();  // no id twice

  EXPECT_EQ((*hallTable)["chapters"].size(), 39u);
  EXPECT_EQ((*globalTable)["chapters"].size(), 15u);
  // The map is keyed by id, so an id shared by two entries would make the size fall short of this
  // sum.
  EXPECT_EQ(t.netLoaderCfg_ProId2Comm().size(), 473u + 133u);
  EXPECT_EQ(t.constantCount(), 185u + 69u + 14u + 39u);

  // The second chapter at 80500 counts from 80500 again: nothing lands in 80600..80699.
  const auto& ids = t.netLoaderCfg_ProId2Comm();
  for (std::int64_t id = 80500; id <= 80505; ++id) EXPECT_TRUE(ids.contains(id)) << id;
  // Both bounds reach the same element only if no key lies from 80600 up to 80699.
  EXPECT_EQ(ids.lower_bound(80600), ids.lower_bound(80700));
  // Storage chapters at odd bases count from those bases.
  EXPECT_TRUE(ids.contains(30021 + 2));
  EXPECT_FALSE(ids.contains(30021 + 1));
  EXPECT_EQ(t.constant("CS_H2C_MALL_BUY_CHECK_ACK"), 12045u);
  EXPECT_EQ(t.constant("CS_C2H_MALL_BUY_REQ"), 13800u);
  EXPECT_EQ(t.constant("CS_C2G_PING_REQ"), 84505u);
  EXPECT_EQ(t.constant("CS_M2C_ENTER_ACK"), 32206u);
  EXPECT_EQ(t.constant("CS_C2H_OPERATEBANK_REQ"), 33002u);
}

}  // namespace
}  // namespace hall
