/*
 * Exercises the account store through real files in a temporary folder. Most tests change a list
 * through one controller and then build a second on the same folder, whose constructor reads the
 * file, so what they compare is what reached the disk. The cases cover the list's order and
 * length, the stored form of passwords, damaged files and wrong keys, and a writer killed
 * mid-loop. The guest password generator is tested on its own, without a file.
 */
#include "app/hall/main/control/GameDataController.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/cache/XxteaJsonListener.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::FileUtils;
using engine::Value;

// The failed-check cases swap one of these two keys at a time and keep the other, so each key is
// shown to matter alone.
const StoreKeys kKeys{"!&*@Tuxbel", "hAl1cl!ent#26"};

// Each test gets its own fixture and so its own folder. Controllers from make() share nothing but
// that folder, which lets a second one stand for the next program start.
class AccountStoreTest : public ::testing::Test {
 protected:
  engine::testing::TempDir dir;
  GameDataController make(StoreKeys keys = kKeys) const { return GameDataController(dir.path(), keys); }
  std::string file() const { return dir / "brevixState"; }
  // The record from getNewAccount is the current one, so filling it through the pointer is enough
  // for addAccData to list it. The default password has 8 bytes and is therefore stored as its
  // digest.
  static void add(GameDataController& s, const std::string& name, const std::string& password = "abcdefgh") {
    auto r = s.getNewAccount();
    r->account = name;
    r->password = password;
    s.addAccData();
  }
  // List order is oldest first, so the last name is the one getLastAccountData returns.
  static std::vector<std::string> names(const GameDataController& s) {
    std::vector<std::string> out;
    for (const auto& r : s.getAllAccounts()) out.push_back(r->account);
    return out;
  }
  // A file written by the store's own scheme, with any content.
  void writeRaw(const Value& content, StoreKeys keys = kKeys) const {
    // Going past the controller allows lists it would not build itself, such as four records. File
    // name, listener and keys must match the controller's, or the file would fail its check on
    // reading.
    engine::StateFileStore store(dir.path());
    store.init("brevixState", xxteaJsonListener(keys.xxteaKey), keys.signingKey);
    ASSERT_TRUE(store.save(content));
  }
};

TEST_F(AccountStoreTest, EmptyStoreWritesNothingUntilTheFirstAdd) {
  GameDataController s = make();
  EXPECT_EQ(s.getAccountNum(), 0u);
  EXPECT_EQ(s.getLastAccountData(), nullptr);
  EXPECT_EQ(s.getCurAccount(), nullptr);
  s.addAccData();  // no current record: nothing
  // Each call makes a new current record; neither is listed, so the count stays 0 and no file
  // appears.
  s.getNewAccount();
  s.getNewAccount();
  EXPECT_FALSE(FileUtils::isFile(file()));
  EXPECT_EQ(s.getAccountNum(), 0u);
  add(s, "g1");
  EXPECT_TRUE(FileUtils::isFile(file()));
  struct stat st{};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // Read and write for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AccountStoreTest, RoundTripKeepsRecordsAndLeavesUnsetMembersOut) {
  {
    GameDataController s = make();
    auto r = s.getNewAccount();
    r->account = "guest1";
    r->isVisitor = true;
    r->nick = "nick";
    s.addAccData();
    auto w = s.getNewAccount();
    w->account = "openid-1";
    // At 11 bytes this is short enough to be hashed, so the login type alone keeps it as it is.
    w->password = "token-short";
    w->loginType = AccountRecord::kWx;
    s.addAccData();
  }
  GameDataController s = make();
  ASSERT_EQ(s.getAccountNum(), 2u);
  // Reading the file selects nothing; a record becomes current through getLastAccountData or
  // getNewAccount.
  EXPECT_EQ(s.getCurAccount(), nullptr);
  Value all = s.getAllData();
  const Value& guest = all["acc"].at(0);
  EXPECT_EQ(guest["account"].asString(), "guest1");
  EXPECT_EQ(guest["_isVisitor"], Value(true));
  EXPECT_FALSE(guest.contains("accountID"));
  const Value& wx = all["acc"].at(1);
  EXPECT_FALSE(wx.contains("_isVisitor"));
  EXPECT_EQ(wx["password"].asString(), "token-short") << "WeChat records keep the server's token";
  // Compares pointers: the returned record is the listed object, not a copy of it.
  EXPECT_EQ(s.getLastAccountData(), s.getAllAccounts().back());
  // The current record is the list's own: a change reaches the next save.
  s.getLastAccountData()->accountID = 77;
  s.save();
  EXPECT_EQ(make().getAllAccounts().back()->accountID, 77);
}

TEST_F(AccountStoreTest, TypedPasswordsAreStoredAsTheirLoginDigest) {
  const std::string p18(18, 'p'), p19(19, 'p');
  struct Case {
    std::string typed, stored;
  };
  // The limit from both sides: 18 bytes are replaced by the digest, 19 are kept. The third case
  // spells its digest out, so the expected value does not come from the helper used in the first.
  for (const Case& c : {Case{p18, UpdateFunctions::fileDataMd5(p18).value()}, Case{p19, p19},
                        Case{"abcdefgh", "e8dc4081b13434b45189a720b77b6818"}}) {
    GameDataController s = make();
    add(s, "acc" + std::to_string(c.typed.size()), c.typed);
    EXPECT_EQ(make().getLastAccountData()->password, c.stored) << c.typed;
    EXPECT_EQ(GameDataController::loginDigest(c.typed), c.stored);
  }
  // By now the file holds all three records, acc18, acc19 and acc8, the last typed as the text
  // searched for.
  auto text = FileUtils::readFile(file()).value();
  EXPECT_EQ(text.find("abcdefgh"), std::string::npos);
}

TEST_F(AccountStoreTest, AFourthNameDropsTheOldestAndANameIsKeptOnce) {
  GameDataController s = make();
  for (const char* n : {"a", "b", "c", "d"}) add(s, n);
  EXPECT_EQ(names(s), (std::vector<std::string>{"b", "c", "d"}));
  // "b" is listed already, so it moves from the oldest place to the newest and nothing is dropped.
  add(s, "b");
  EXPECT_EQ(names(s), (std::vector<std::string>{"c", "d", "b"}));
  EXPECT_EQ(names(make()), (std::vector<std::string>{"c", "d", "b"}));
  // A record renamed in place to a stored name: that name stays once.
  s.getLastAccountData()->account = "c";
  // The list reads c, d, c at this point; the older "c" goes and the renamed record stays newest.
  s.addAccData();
  EXPECT_EQ(names(s), (std::vector<std::string>{"d", "c"}));
  // Unchanged newest record: same order, written again.
  ASSERT_TRUE(FileUtils::removeFile(file()));
  // Makes the newest record current, so addAccData has one to write. With the file removed, the
  // names read back prove a new write.
  s.getLastAccountData();
  s.addAccData();
  EXPECT_EQ(names(make()), (std::vector<std::string>{"d", "c"}));
}

// An addition drops one oldest record rather than cutting the list to three: four stored plus "e"
// gives b, c, d, e.
TEST_F(AccountStoreTest, AnOverlongStoredListKeepsItsLengthThroughAnAddition) {
  Value list = Value::list();
  for (const char* n : {"a", "b", "c", "d"}) list.push_back(Value::record({{"account", n}, {"password", "x"}}));
  writeRaw(Value::record({{"acc", list}}));
  GameDataController s = make();
  ASSERT_EQ(s.getAccountNum(), 4u);
  add(s, "e");
  EXPECT_EQ(names(s), (std::vector<std::string>{"b", "c", "d", "e"}));
}

TEST_F(AccountStoreTest, FilesThatFailTheirCheckAreMovedAsideAndTheListStartsEmpty) {
  struct Case {
    const char* what;
    // Applied to the file's bytes between writing and reading; the two wrong-key cases leave the
    // bytes alone and differ in the reader's keys.
    std::function<void(std::string&)> damage;
    StoreKeys keys;
  };
  std::vector<Case> cases = {
      {"flipped byte", [](std::string& b) { b[b.size() / 2] ^= 0x10; }, kKeys},
      {"truncated", [](std::string& b) { b.resize(b.size() - 3); }, kKeys},
      {"wrong signing key", [](std::string&) {}, StoreKeys{kKeys.xxteaKey, "another-key13"}},
      {"wrong store key", [](std::string&) {}, StoreKeys{"!&*@Tuxbem", kKeys.signingKey}},
  };
  for (const Case& c : cases) {
    // A file moved aside in the previous round would satisfy the check below. In the first round
    // there is none, so removeFile has to succeed on a missing file.
    ASSERT_TRUE(FileUtils::removeFile(file() + ".corrupt"));
    {
      GameDataController s = make();
      add(s, "kept");
    }
    std::string bytes = FileUtils::readFile(file()).value();
    c.damage(bytes);
    ASSERT_TRUE(FileUtils::writeFileAtomic(file(), bytes));
    // Must exist before the controller, whose constructor does the reading and the logging.
    engine::log::Capture capture;
    GameDataController s = make(c.keys);
    EXPECT_EQ(s.getAccountNum(), 0u) << c.what;
    EXPECT_TRUE(FileUtils::isFile(file() + ".corrupt")) << c.what;
    EXPECT_FALSE(FileUtils::isFile(file())) << c.what;
    EXPECT_TRUE(capture.contains("brevixState.corrupt")) << c.what;
    ASSERT_TRUE(FileUtils::removeFile(file()));
  }
}

TEST(GuestPassword, EightToEighteenWithADigitAndALetterAndNeverRepeated) {
  std::set<std::string> seen;
  std::set<std::size_t> lengths;
  for (int i = 0; i < 2000; ++i) {
    std::string p = AccountData::generateGuestPwd();
    ASSERT_GE(p.size(), 8u);
    ASSERT_LE(p.size(), 18u);
    EXPECT_NE(p.find_first_of("0123456789"), std::string::npos) << p;
    EXPECT_NE(p.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << p;
    EXPECT_EQ(p.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << p;
    lengths.insert(p.size());
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 2000u) << "draws within one second differ";
  // 18 - 8 + 1 = 11 possible lengths.
  EXPECT_EQ(lengths.size(), 11u) << "every length from 8 to 18 occurs";
}

// A save killed at any point leaves the old list or the new one.
TEST_F(AccountStoreTest, ASaveLoopKilledAtRandomPointsLeavesTheOldOrTheNewList) {
  {
    // Saved before the first child starts, so even a child killed before its first write leaves
    // one record to find.
    GameDataController s = make();
    add(s, "n0");
  }
  // The fixed seed repeats the waiting times, not the point the child has reached when it is
  // killed.
  std::mt19937 rng(20261226);
  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop: SIGKILL ends it, so neither the test framework's code nor
    // a destructor runs in it.
    if (child == 0) {
      GameDataController s(dir.path(), kKeys);
      for (int i = 1;; ++i) {
        auto r = s.getNewAccount();
        // Five names, n0 to n4, rotate through a list of three, so records are dropped and added
        // again all the time.
        r->account = "n" + std::to_string(i % 5);
        // 20 to 59 bytes, above the 18-byte limit: stored unchanged, which makes the file's length
        // vary between saves.
        r->password = std::string(static_cast<std::size_t>(20 + i % 40), 'k');
        s.addAccData();
      }
    }
    // Waits 500 to 20499 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 20000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms the child died from the signal and did not stop early by itself.
    ASSERT_TRUE(WIFSIGNALED(status));
    GameDataController after = make();
    ASSERT_GE(after.getAccountNum(), 1u) << "round " << round;
    EXPECT_FALSE(FileUtils::isFile(file() + ".corrupt")) << "round " << round;
    for (const auto& r : after.getAllAccounts()) EXPECT_EQ(r->account.substr(0, 1), "n");
  }
}

}  // namespace
}  // namespace hall
