/*
 * Checks the reader against state files written into temporary folders with the same store scheme.
 * The log is captured as well, because the account may appear there and the password may not. The
 * last test builds several readers in a row to show that they share one record, which also means
 * that state left by one test is still there when the next begins.
 */
#include "app/hall/login/OldPlateLoginInfor.h"

#include <gtest/gtest.h>

#include "app/hall/base/cache/XxteaJsonListener.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

const StoreKeys kOld{"qrzt", "zxrgamest"};

// The file name and keys match the reader's, otherwise its load would fail. A failed ASSERT_TRUE
// here leaves only this helper, not the calling test.
void writeState(const std::string& dir, const engine::Value& state) {
  engine::StateFileStore store(dir);
  store.init("gameState", xxteaJsonListener(kOld.xxteaKey), kOld.signingKey);
  ASSERT_TRUE(store.save(state));
}

TEST(OldPlateLoginInfor, YieldsTheLastAccountAndPasswordUnchanged) {
  engine::testing::TempDir dir;
  // Forty equal letters are easy to find in the log, so the last check would catch a leaked
  // password.
  const std::string key(40, 'K');
  writeState(dir.path(), engine::Value::record(
                             {{"lastAccount", "old01"}, {"lastPassWord", key}, {"account", "old01"}, {"logonType", 1}}));
  EXPECT_TRUE(OldPlateLoginInfor::exists(dir.path()));
  engine::log::Capture capture;
  OldPlateLoginInfor reader(dir.path(), kOld);
  auto got = reader.getLastAccountAndLastPassWord();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, "old01");
  EXPECT_EQ(got->second, key);
  EXPECT_TRUE(capture.contains("************最近登陆的账号*************\told01"));
  EXPECT_FALSE(capture.contains(key));
}

TEST(OldPlateLoginInfor, MissingValuesYieldNothingWithTheirLine) {
  struct Case {
    engine::Value state;
    const char* line;
  };
  // The first state has a password but an empty account, the second lacks the password key
  // altogether: empty and absent must both yield nothing.
  for (const Case& c : {Case{engine::Value::record({{"lastAccount", ""}, {"lastPassWord", "secretpw"}}),
                             "************获取最近的登陆账号失败*************"},
                        Case{engine::Value::record({{"lastAccount", "a"}}), "************获取最近的登陆密码失败*************"}}) {
    engine::testing::TempDir dir;
    writeState(dir.path(), c.state);
    engine::log::Capture capture;
    EXPECT_FALSE(OldPlateLoginInfor(dir.path(), kOld).getLastAccountAndLastPassWord());
    EXPECT_EQ(capture.count(c.line), 1u);
    EXPECT_FALSE(capture.contains("secretpw"));
  }
}

TEST(OldPlateLoginInfor, ASecondReaderReplacesTheSharedStateAndAWrongKeyReadsNothing) {
  engine::testing::TempDir one, two;
  writeState(one.path(), engine::Value::record({{"lastAccount", "first"}, {"lastPassWord", "p1p1p1p1"}}));
  writeState(two.path(), engine::Value::record({{"lastAccount", "second"}, {"lastPassWord", "p2p2p2p2"}}));
  OldPlateLoginInfor a(one.path(), kOld);
  OldPlateLoginInfor b(two.path(), kOld);
  // Reader a loaded "first", but b's load replaced the shared record, so a now answers "second".
  // The wrong key then empties that record for a too.
  EXPECT_EQ(a.getLastAccountAndLastPassWord()->first, "second");
  OldPlateLoginInfor wrong(one.path(), StoreKeys{"zzzz", kOld.signingKey});
  EXPECT_FALSE(a.getLastAccountAndLastPassWord());
  EXPECT_FALSE(OldPlateLoginInfor::exists(one.path())) << "moved aside";
}

}  // namespace
}  // namespace hall
