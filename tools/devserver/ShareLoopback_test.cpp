// Share details and rewards over a real hall connection: details of a
// share id, a reward submit accepted once and refused when full, the
// phone-credit submit, and the broadcasts the share screens listen to.
#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/LobbyLink.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ShareWorld.h"

namespace hall {
namespace {

using engine::Value;

// The servers, the link and the share object under test are wired by reference, so the members
// they use are declared before them. Broadcasts end up in heard and error tips in tips, which the
// tests then compare.
class ShareLoopback : public ::testing::Test {
 protected:
  engine::log::Capture log;
  testing::CatalogueProtocol catalogue;
  testing::SocketTestEnv net;
  MsgEvent bus;
  engine::ManualClock clock;
  engine::testing::TempDir dir;
  engine::FileUtils files{HALL_PACKAGE_DIR, dir / "writable/"};
  FuncOpenList open;
  std::unique_ptr<ConfigUtil> design;
  devserver::DevServer server{catalogue.protocol()};
  std::unique_ptr<devserver::ShareWorld> world;
  native::FakeBridge bridge{native::TargetPlatform::Android};
  testing::LobbyLink lobby{net, catalogue.protocol(), bus, clock};
  std::unique_ptr<ZxrShareUtil> share;
  std::vector<std::int64_t> tips;
  std::vector<std::string> heard;
  MsgOwner owner;

  void SetUp() override {
    files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    design = std::make_unique<ConfigUtil>(files, open, 102);
    ASSERT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
    // The constructor registers the hall's handlers, so they are in place before the lobby
    // connects at the end of SetUp.
    world = std::make_unique<devserver::ShareWorld>(server);
    // Account and time are fixed so that runs repeat. Requests leave through the lobby link, and
    // error tips are collected instead of shown.
    share = std::make_unique<ZxrShareUtil>(
        ZxrShareUtil::Deps{
            .bridge = bridge,
            .scheduler = net.scheduler,
            .design = *design,
            .bus = bus,
            .send = [this](std::string_view name, const Value::List& values) { lobby.send(name, values); },
            .accountId = [] { return std::int64_t{10001}; },
            .unixTime = [] { return std::int64_t{1700000000}; },
            .channelId = "1020001001",
            .productId = 102,
            .toast = {},
            .showErrorTip = [this](std::int64_t id) { tips.push_back(id); },
            .preference = {},
            .fetchPicture = {},
            .sdCardPath = {},
            .copyFile = {},
            .fullPath = {},
            .openDialog = {},
            .random = {},
            .homePage = {}},
        lobby.tc);
    // Broadcasts are kept in order as the name, a space and the first argument's JSON, or the bare
    // name when there are no arguments. The tests split at that first space.
    for (auto name : {MSG_SET_SHARE_CD, MSG_SHOW_SHARE_RED, MSG_ACT_SHARE_SUCCESS, MSG_SHARE_PHONE_CHARGE})
      bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        heard.push_back(std::string(n) + (args.empty() ? "" : " " + args[0].dump()));
      });
    ASSERT_TRUE(lobby.connect(server.hall().port()));
  }
  // tips, heard and owner are declared after share and would be destroyed before it. Resetting
  // here ends share while what its callbacks write to still exists.
  void TearDown() override { share.reset(); }
  // Matches by prefix because an entry may carry JSON after its name.
  std::size_t count(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& h : heard) n += h.starts_with(prefix);
    return n;
  }
};

TEST_F(ShareLoopback, DetailsThenASubmitAcceptedOnceAndRefusedWhenFull) {
  share->updateDailyShareInfo();
  ASSERT_TRUE(net.pumpUntil([&] { return count("MSG_SHOW_SHARE_RED") == 1; }));
  const Value& rec = share->shareInfo().at(1);
  // Share 1 has ways 2 * 1 - 1 = 1 and 2. The reward arrives as four numbers in a flat list and is
  // held as two entries.
  EXPECT_EQ(rec["m_shareScheme"], Value::list({1, 2}));
  EXPECT_EQ(rec.getInt("m_completeCount"), 0);
  EXPECT_EQ(rec["m_shareRewardList"].asList().size(), 2u);

  share->requestShareReward(1);
  ASSERT_TRUE(net.pumpUntil([&] { return count("MSG_SHOW_SHARE_RED") == 2; }));
  auto submit = server.hall().waitFor("CS_ShareSubmit_Req");
  ASSERT_TRUE(submit);
  // The channel id is configured as text but travels as a number.
  EXPECT_EQ(submit->msgs.getInt("m_nShareChannel"), 1020001001);
  EXPECT_EQ(share->shareInfo().at(1).getInt("m_completeCount"), 1);  // asked again after the submit
  // The server's count for share 1 is now 1, so this submit is refused, yet the details are loaded
  // and announced again.
  share->requestShareReward(1);
  ASSERT_TRUE(net.pumpUntil([&] { return count("MSG_SHOW_SHARE_RED") == 3; }));
  std::vector<std::string> results;
  for (const auto& h : heard)
    if (h.starts_with("MSG_ACT_SHARE_SUCCESS")) results.push_back(h);
  ASSERT_EQ(results.size(), 2u);
  auto first = Value::parseJson(results[0].substr(results[0].find(' ') + 1));
  auto second = Value::parseJson(results[1].substr(results[1].find(' ') + 1));
  EXPECT_EQ(*first, Value::record({{"name", "分享1"}, {"success", true}, {"shareId", 1}}));
  // A refusal uses the same MSG_ACT_SHARE_SUCCESS broadcast with success false, and adds the
  // server's m_result. Listeners must read the flag, not rely on the name.
  EXPECT_EQ(*second, Value::record({{"name", "分享1"}, {"success", false}, {"shareId", 1}, {"m_result", -1}}));
  EXPECT_EQ(world->completed(1), 1);
}

TEST_F(ShareLoopback, PhoneCreditSubmitReloadsAndAnnouncesThenShowsTheRefusal) {
  share->requestShare4PhoneCardReward();
  ASSERT_TRUE(net.pumpUntil([&] { return count("MSG_SHARE_PHONE_CHARGE") == 1; }));
  // The success broadcast has to be the very first one heard, ahead of the reload's
  // MSG_SHARE_PHONE_CHARGE.
  EXPECT_EQ(heard.front(),
            "MSG_ACT_SHARE_SUCCESS " + Value::record({{"name", ""}, {"success", true}, {"shareId", 4}}).dump());
  // The server marks the reward as taken before it acknowledges, so the reload that follows reads
  // state 3 instead of 1.
  EXPECT_EQ(share->shareInfo().at(1002).getInt("m_nCurState"), 3);
  share->requestShare4PhoneCardReward();
  ASSERT_TRUE(net.pumpUntil([&] { return !tips.empty(); }));
  // Unlike an ordinary share, a refused phone-credit submit goes to the error tip with its result
  // code and sends no second broadcast.
  EXPECT_EQ(tips, std::vector<std::int64_t>{-1});
  EXPECT_EQ(count("MSG_ACT_SHARE_SUCCESS"), 1u);
}

}  // namespace
}  // namespace hall
