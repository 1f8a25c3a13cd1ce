/*
 * Runs the record through a real preferences store in a temporary directory and checks both the
 * body that would be sent and what is stored afterwards. Fresh PointUpdateUtil objects are made on
 * the same store, so a value seen by a later one must have gone through write(). The fold tests
 * apply several descriptions in a row, each starting from what the one before left.
 */
#include "app/hall/base/util/PointUpdateUtil.h"

#include <gtest/gtest.h>

#include "app/assetmgr/UpdateInfo.h"
#include "app/hall/base/define/Player.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;

class PointUpdateUtilTest : public ::testing::Test {
 protected:
  // Declared before prefs, whose file lies in it, so the directory is made first and removed last.
  engine::testing::TempDir dir;
  engine::Preferences prefs{dir / "prefs.sqlite"};
  Player player;
  const std::string channel = "1020001001";

  // Dereferences the parse result unchecked, so it may be called only once valid JSON has been
  // stored.
  Value stored() { return *Value::parseJson(prefs.getString(PointUpdateUtil::keyName)); }
  PointInfo point(std::int64_t total, std::string channels, std::string devices = "{}") {
    return PointInfo{total, std::move(channels), std::move(devices), std::nullopt};
  }
};

TEST_F(PointUpdateUtilTest, AFreshDeviceAtStartUpSendsTheDefaultRecordWithoutAnAccount) {
  PointUpdateUtil u(prefs, channel);
  u.setImei("dev-1");
  EXPECT_EQ(u.getData().dump(), R"({"totalversion":0,"channelversion":"1020001001:1","setversion":"dev-1:1"})");
  EXPECT_FALSE(prefs.contains(PointUpdateUtil::keyName));  // only write() stores
}

TEST_F(PointUpdateUtilTest, AfterLoginTheBodyCarriesTheAccountWithVersionOne) {
  player.setAccountID(7001);
  PointUpdateUtil before(prefs, channel);
  before.setImei("dev-1");
  // Loads the default versions first; without this write() would store every version as 0.
  before.read();
  before.write();  // stored before login: no account
  EXPECT_FALSE(stored().contains("useridversion"));
  PointUpdateUtil after(prefs, channel, &player);
  after.setImei("dev-1");
  // The stored record has no account, so getData() adds 7001 with version 1 to the body.
  EXPECT_EQ(after.getData()["useridversion"], Value("7001:1"));
}

TEST_F(PointUpdateUtilTest, FoldsRaiseAndNeverLower) {
  // The device id contains a colon itself, so only a split at the last one yields "aa:bb" and 2.
  prefs.setString(PointUpdateUtil::keyName,
                  R"({"totalversion": 5, "channelversion": "1020001001:3", "setversion": "aa:bb:2"})");
  struct Case {
    const char* what;
    PointInfo point;
    std::int64_t total, channelV, deviceV;
  };
  // The rows build on each other and must keep their order: the second raises 5, 3, 2 to 6, 4, 9,
  // and the rows after it expect exactly those to remain.
  const std::vector<Case> cases = {
      {"channel 3 over 3 stays", point(1, R"({"1020001001": 3})"), 5, 3, 2},
      {"channel 4 raises", point(6, R"({"1020001001": 4})", R"({"aa:bb": 9})"), 6, 4, 9},
      {"another channel is ignored", point(0, R"({"1020001002": 8})"), 6, 4, 9},
      {"lower versions keep", point(2, R"({"1020001001": 1})", R"({"aa:bb": 1})"), 6, 4, 9},
      {"a malformed object keeps", point(0, "not json", "[1]"), 6, 4, 9},
  };
  engine::log::Capture quiet;
  for (const auto& c : cases) {
    PointUpdateUtil::fold(prefs, channel, "aa:bb", nullptr, c.point);
    // Needs no device id, since the versions are read from the stored texts whatever id they
    // carry.
    PointUpdateUtil u(prefs, channel);
    u.read();
    EXPECT_EQ(u.getTotalV(), c.total) << c.what;
    EXPECT_EQ(u.channelV(), c.channelV) << c.what;
    EXPECT_EQ(u.imeiV(), c.deviceV) << c.what;
  }
  EXPECT_EQ(stored()["setversion"], Value("aa:bb:9"));
}

TEST_F(PointUpdateUtilTest, TheAccountVersionFoldsOnlyWhenBothExist) {
  player.setAccountID(42);
  PointInfo p = point(0, "{}");
  p.uidv = R"({"42": 5})";
  // Nothing is stored yet, so the account starts at version 1 and the announced 5 raises it.
  PointUpdateUtil::fold(prefs, channel, "d", &player, p);  // default record carries 42:1
  EXPECT_EQ(stored()["useridversion"], Value("42:5"));
  // The stored 42:5 is read back, but write() leaves the account out when there is no player.
  PointUpdateUtil::fold(prefs, channel, "d", nullptr, p);  // no player: nothing to write it for
  EXPECT_FALSE(stored().contains("useridversion"));
}

TEST_F(PointUpdateUtilTest, AStoredNonObjectReadsAsTheDefaultRecord) {
  // Valid JSON of the wrong kind, so it parses and is then refused for not being an object.
  prefs.setString(PointUpdateUtil::keyName, "[1, 2]");
  engine::log::Capture quiet;
  PointUpdateUtil u(prefs, channel);
  u.setImei("d");
  EXPECT_EQ(u.read()["channelversion"], Value("1020001001:1"));
  // The version comes from the default record too, so it is 1 and not the 0 of a missing field.
  EXPECT_EQ(u.channelV(), 1);
}

}  // namespace
}  // namespace hall
