/*
 * These tests drive ZxrShareUtil through a fake host bridge, a hand-moved clock and dependencies
 * that write what they receive into vectors. A typical test feeds a server reply into
 * netMsgHandler, calls share or wxInvite, reads the resulting bridge call and then plays the host
 * by answering its callback. Host answers reach the caller through the scheduler, so a test must
 * advance the clock, even by 0, before it reads results. The share ways come from a small table
 * written to a temporary directory, which keeps titles, links and pictures independent of the
 * shipped data.
 */
#include "app/hall/base/third/ZxrShareUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/EngineHarness.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

namespace host = native::host;
using engine::Value;

// The dispatcher's connections, recording what is sent.
struct RecordingNet : NetLink {
  // Nothing is kept here. The requests the tests check arrive in ShareTest::sent through the share
  // utility's own send dependency.
  std::optional<SendResult> send2Server(std::string_view, std::string_view, const Value::List&) override {
    return SendResult::Ok;
  }
  void disConnectSvr(std::string_view) override {}
  void send2SceneServer(std::uint32_t, std::string_view, const Value::List&, std::uint32_t) override {}
  std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId&, std::string_view) const override {
    return {};
  }
  bool isReconnecting() const override { return false; }
  void finishReconnect(bool) override {}
};

// Share ways for the tests, ahead of the shipped table.
constexpr std::string_view kWays = R"({
 "1": {"shareType": 2, "contentType": 2, "randomType": 2, "bgName": "",
       "shareContent": "[[\"icon1\",\"T1\",\"X1\"],[\"icon2\",\"T2\",\"X2\"],[\"icon3\",\"T3\",\"X3\"]]",
       "linkAddress": "https://s.example/<userid>/a?accountId=<userid>&appNum=<channelId>"},
 "2": {"shareType": 1, "contentType": 2, "randomType": 1, "bgName": "",
       "shareContent": "[\"icon1\",\"Only\",\"One\"]", "linkAddress": "https://s.example/?accountId=<userid>&appNum=<channelId>"},
 "3": {"shareType": 3, "contentType": 2, "randomType": 2, "bgName": "",
       "shareContent": "[[\"icon2\",\"WB\",\"wb text\"]]", "linkAddress": "https://s.example/wb"},
 "4": {"shareType": 4, "contentType": 2, "randomType": 2, "bgName": "",
       "shareContent": "[[\"nokey\",\"QQ\",\"qq text\"]]", "linkAddress": "https://s.example/qq"},
 "5": {"shareType": 3, "contentType": 1, "randomType": 2, "bgName": "", "isQrcode": 1,
       "shareContent": "", "linkAddress": ""},
 "6": {"shareType": 2, "contentType": 1, "randomType": 2, "bgName": "[\"https://p.example/a.jpg\",\"https://p.example/b.jpg\"]",
       "shareContent": "", "linkAddress": ""},
 "27": {"shareType": 2, "contentType": 4, "randomType": 1, "bgName": "",
        "shareContent": "[[\"icon2\",\"房间 %s1 %s1\",\"来玩 %s1\"]]",
        "linkAddress": "https://s.example/i?accountId=<userid>&appNum=<channelId>"},
 "31": {"shareType": 2, "contentType": 2, "randomType": 1, "bgName": "",
        "shareContent": "[[\"icon1\",\"Lord\",\"lord\"]]", "linkAddress": "https://s.example/l"}
})";

// Holds one share utility and the objects it is built from. Members are destroyed in reverse order
// of declaration, so share goes before tc, bridge, bus and design; keep it declared below them.
// The dependencies capture this fixture, so share must not outlive it either.
class ShareTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::testing::EngineHarness h;
  // Built from dir, so dir has to stay declared above it.
  engine::FileUtils files{HALL_PACKAGE_DIR, dir / "writable/"};
  FuncOpenList open;
  std::unique_ptr<ConfigUtil> design;
  MsgEvent bus;
  RecordingNet net;
  std::unique_ptr<TotalController> tc;
  native::FakeBridge bridge{native::TargetPlatform::Android};
  std::vector<std::pair<std::string, Value::List>> sent;
  std::vector<std::string> toasts;
  std::vector<std::int64_t> tips;
  std::vector<std::string> broadcasts;
  std::vector<std::string> results;
  // Read with operator[], so a key that was not set answers an empty string. The personal picture
  // is looked up under "QRshareImg" followed by the account id, here QRshareImg10001.
  std::map<std::string, std::string> prefs;
  // Picture requests stay here with their callbacks until a test calls them, so the test decides
  // both the moment and the success of a download.
  std::vector<std::pair<std::string, std::function<void(bool, const std::string&)>>> fetches;
  std::vector<std::string> dialogs;
  // The answer to each random draw, whatever range is asked for.
  int drawn = 1;
  std::unique_ptr<ZxrShareUtil> share;
  MsgOwner owner;

  void SetUp() override {
    std::filesystem::create_directories(dir / "over/app/hall/config/design");
    // As the tests use the table, shareType 1 is the WeChat circle, 2 a WeChat friend, 3 Weibo and
    // 4 QQ. contentType 1 shares a picture and 2 a link. randomType 2 takes the entries in turn,
    // and isQrcode 1 takes the player's own picture from the preferences.
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "over/app/hall/config/design/VjoShareCfg2.json", kWays));
    // The first directory wins, so only VjoShareCfg2.json is replaced; other files are still found
    // in the package's res directory.
    files.setSearchPaths({dir / "over/", std::string(HALL_PACKAGE_DIR) + "/res/"});
    design = std::make_unique<ConfigUtil>(files, open, 102);
    tc = std::make_unique<TotalController>(TotalController::Deps{bus, h.director.scheduler(), h.clock, net, {}});
    // Both platforms are prepared because some tests switch the target after SetUp. The empty
    // value only lets the call itself succeed; a share's result comes later through its callback.
    for (auto m : {"wxShare", "wxShareImg", "wbShare", "wbShareImg", "qqShare", "qqShareImg"})
      bridge.answerValue(host::android::PalvoPublicUtil, m, Value());
    for (auto m : {"shareWX", "shareWXTimeLine", "shareWB", "shareQQ", "registerScriptHandler", "callbackScriptHandler"})
      bridge.answerValue(host::ios::PalvoPublicUtil, m, Value());
    // A broadcast is recorded as its name, followed by a space and its first argument if it has
    // one, for example "MSG_ACTIVITY_DATA_UPDATE 12".
    for (auto name : {MSG_ACTIVITY_DATA_UPDATE, MSG_SET_SHARE_CD, MSG_SHOW_SHARE_RED, MSG_ACT_SHARE_SUCCESS,
                      MSG_SHARE_PHONE_CHARGE, MSG_SHARE_FOR_GOLD})
      bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        broadcasts.push_back(std::string(n) + (args.empty() ? "" : " " + args[0].dump()));
      });
    // Account 10001, time 1700000000 and channel 1020001001 are fixed because the tests expect
    // them literally in links, log lines and requests. openDialog records the request but answers
    // false, so no dialog is really opened.
    share = std::make_unique<ZxrShareUtil>(
        ZxrShareUtil::Deps{
            .bridge = bridge,
            .scheduler = h.director.scheduler(),
            .design = *design,
            .bus = bus,
            .send = [this](std::string_view n, const Value::List& v) { sent.emplace_back(std::string(n), v); },
            .accountId = [] { return std::int64_t{10001}; },
            .unixTime = [] { return std::int64_t{1700000000}; },
            .channelId = "1020001001",
            .productId = 102,
            .toast = [this](std::string_view t) { toasts.emplace_back(t); },
            .showErrorTip = [this](std::int64_t id) { tips.push_back(id); },
            .preference = [this](std::string_view k) { return prefs[std::string(k)]; },
            .fetchPicture = [this](const std::string& url, std::function<void(bool, const std::string&)> cb) {
              fetches.emplace_back(url, std::move(cb));
            },
            .sdCardPath = [this] { return dir / "sd"; },
            .copyFile = [this](const std::string& a, const std::string& b) { dialogs.push_back("copy " + a + " " + b); },
            .fullPath = [](const std::string& r) { return "/pkg/" + r; },
            .openDialog = [this](std::string_view p, const Value& params) {
              dialogs.push_back(std::string(p) + " " + params.dump());
              return false;
            },
            .random = [this](int, int) { return drawn; },
            .homePage = "https://home.example"},
        *tc);
  }
  // Appends to one shared list, so a test with several shares also checks the order in which their
  // answers arrive.
  ZxrShareUtil::ShareCallback recorder() {
    return [this](const std::string& r) { results.push_back(r); };
  }
  // The newest share call of the host, answered by the host.
  const native::FakeBridge::Call* last() const {
    // This is the newest call of whatever method, so it suits Android, where the share is the last
    // call made. The iOS test looks calls up by name instead, since handler registrations are
    // recorded there too. Fetch the pointer again after each share.
    return bridge.calls().empty() ? nullptr : &bridge.calls().back();
  }
  // Keeps only the client log requests, in sending order; the text of a line is the first value of
  // its request.
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const auto& [name, values] : sent)
      if (name == "CS_ShareClientLog_Req") out.push_back(values.at(0).asString());
    return out;
  }
  // Delivers a successful detail reply, which creates or replaces the record of shareId. The
  // scheme lists way ids from the table, and a share's tag is a position in it counted from 1:
  // after give(7, {1, 2}), tag 2 means way 2.
  void give(std::int64_t shareId, Value scheme) {
    share->netMsgHandler("CS_LoadShareDetail_Ack",
                         Value::record({{"m_nShareId", shareId},
                                        {"m_result", 0},
                                        {"m_shareInfo", Value::record({{"m_shareName", "n"},
                                                                       {"m_shareReward", Value::list()},
                                                                       {"m_shareScheme", std::move(scheme)}})}}));
  }
};

// Way 1 has three entries taken in turn. The first share starts at the second entry, and the
// fourth share proves that the turn wraps past the end: T2, T3, T1, T2.
TEST_F(ShareTest, EntriesInTurnGoTwoThreeOneTwo) {
  give(1, Value::list({1}));
  std::vector<std::string> titles;
  for (int i = 0; i < 4; ++i) {
    // gameType selects the record stored under that share id, and tag 1 the first way of its
    // scheme.
    share->share({.gameType = 1, .tag = 1, .callback = {}, .gameId = 0});
    const auto* call = last();
    ASSERT_EQ(call->method, "wxShare");
    titles.push_back(call->args.asList().at(1).asString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"T2", "T3", "T1", "T2"}));
  // A single entry is always taken, at random too.
  give(2, Value::list({2}));
  // Way 2 stores its single entry as a flat list of icon, title and text instead of a list of
  // entries, so this loop also covers that form. Low, middle and high draws must all land on the
  // same entry.
  for (int r : {1, 57, 100}) {
    drawn = r;
    share->share({.gameType = 2, .tag = 1, .callback = {}, .gameId = 0});
    EXPECT_EQ(last()->args.asList().at(1), Value("Only"));
    EXPECT_EQ(last()->args.asList().at(0), Value(ZxrShareUtil::SHARE_CIRCLE));
  }
}

// The first share in turn takes entry 2, so the key "icon2" is what gets resolved to a picture
// path here.
TEST_F(ShareTest, LinkPlaceholdersAreFilledEverywhereAndTheIconComesFromTheProduct) {
  give(1, Value::list({1}));
  share->share({.gameType = 1, .tag = 1, .callback = recorder(), .gameId = 0});
  const auto& args = last()->args.asList();
  // The template holds <userid> twice, once in the path and once in the query, so replacing only
  // the first occurrence would fail here.
  EXPECT_EQ(args.at(3), Value("https://s.example/10001/a?accountId=10001&appNum=1020001001"));
  EXPECT_EQ(args.at(4), Value("res/ui/shareIcon/logo_qizen.png"));
  // Five strings and an int: target, title, text, link, icon and the callback id. The argument
  // list must keep this order and these types.
  EXPECT_EQ(last()->signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                               "Ljava/lang/String;I)V");
  bridge.answerCallback(host::android::PalvoPublicUtil, "wxShare", Value("1"));
  // The host has answered, but the result is only queued; advancing by 0 is enough to deliver it.
  EXPECT_TRUE(results.empty());
  h.clock.advance(0);
  EXPECT_EQ(results, std::vector<std::string>{"1"});
}

// In a log line the account comes first, the share id fourth, then the time and the game id. The
// invitation logs its way id, 27, as the share id and leaves the last two fields empty where a
// scheme share writes 0.
TEST_F(ShareTest, ClientLogLinesOfASchemeShareAndAnInvitation) {
  give(7, Value::list({1, 2}));
  share->share({.gameType = 7, .tag = 2, .callback = {}, .gameId = 106});
  // Without a tag no way is chosen. The line is still logged, with 0 for the missing game id, but
  // nothing is shared and the callback is dropped.
  share->share({.gameType = 7, .tag = std::nullopt, .callback = recorder(), .gameId = std::nullopt});
  // No detail was given for share 9, so this one is logged and goes no further.
  share->share({.gameType = 9, .tag = 1, .callback = recorder(), .gameId = 5});
  share->wxInvite(ZxrShareUtil::wxInviteId::doudizhu, "8842", "三缺一", recorder(), 101);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"10001|0|0|7|1700000000|106|0|0\n", "10001|0|0|7|1700000000|0|0|0\n",
                                                  "10001|0|0|9|1700000000|5|0|0\n",
                                                  "10001|0|0|27|1700000000|101||\n"}));
  // Only the first and the invitation reached the host.
  std::size_t shares = 0;
  // Adds 1 for each match. Way 2 and way 27 both go out through wxShare, so one method name covers
  // both shares.
  for (const auto& c : bridge.calls()) shares += c.method == "wxShare";
  EXPECT_EQ(shares, 2u);
  // The host never answers in this test, and the two shares that stopped early do not call their
  // recorder, not even with a failure.
  h.clock.advance(1);
  EXPECT_TRUE(results.empty());
}

// The same placeholder means different things by field: %s1 becomes the room number in the title,
// at both places, and the invitation text in the body. Result -100 brings up tip 501 and is still
// passed on to the caller.
TEST_F(ShareTest, InvitationFillsRoomAndContentAndTipsWhenWechatIsMissing) {
  share->wxInvite(ZxrShareUtil::wxInviteId::doudizhu, "8842", "三缺一", recorder());
  const auto& args = last()->args.asList();
  EXPECT_EQ(args.at(0), Value(ZxrShareUtil::SHARE_FRIEND));
  EXPECT_EQ(args.at(1), Value("房间 8842 8842"));
  EXPECT_EQ(args.at(2), Value("来玩 三缺一"));
  EXPECT_EQ(args.at(3), Value("https://s.example/i?accountId=10001&appNum=1020001001"));
  bridge.answerCallback(host::android::PalvoPublicUtil, "wxShare", Value("-100"));
  h.clock.advance(0);
  EXPECT_EQ(tips, std::vector<std::int64_t>{501});
  EXPECT_EQ(results, std::vector<std::string>{"-100"});
  // No such row: nothing at all.
  share->wxInvite(999, "1", "x", recorder());
  // The one line belongs to the first invitation; an unknown way id is not even logged.
  EXPECT_EQ(logLines().size(), 1u);
}

// On iOS the arguments travel as a record: num1 is the title, num4 the icon path without its
// extension and num5 the callback id. The results "0" and "-98" must come through unchanged.
TEST_F(ShareTest, IosPassesTheHostsRealResultsAndHasNoWeiboPictureShare) {
  bridge.setTargetPlatform(native::TargetPlatform::IPhone);
  give(3, Value::list({3, 4, 5}));
  share->share({.gameType = 3, .tag = 1, .callback = recorder(), .gameId = 0});
  const auto* wb = bridge.lastCall(host::ios::PalvoPublicUtil, "shareWB");
  ASSERT_TRUE(wb);
  EXPECT_EQ(wb->args.getString("num1"), "WB");
  EXPECT_EQ(wb->args.getString("num4"), "res/ui/shareIcon/logo_qizen");
  EXPECT_TRUE(bridge.called(host::ios::PalvoPublicUtil, "registerScriptHandler"));
  EXPECT_TRUE(bridge.called(host::ios::PalvoPublicUtil, "callbackScriptHandler"));
  bridge.invokeCallback(static_cast<int>(wb->args.getInt("num5")), Value("0"));
  share->share({.gameType = 3, .tag = 2, .callback = recorder(), .gameId = 0});
  const auto* qq = bridge.lastCall(host::ios::PalvoPublicUtil, "shareQQ");
  ASSERT_TRUE(qq);
  bridge.invokeCallback(static_cast<int>(qq->args.getInt("num5")), Value("-98"));
  // A share without a personal picture ends with no answer at all. Setting one here makes sure
  // that the "0" of the third share comes from the absent Weibo picture share and not from a
  // missing picture.
  prefs["QRshareImg10001"] = "/w/qr.png";
  share->share({.gameType = 3, .tag = 3, .callback = recorder(), .gameId = 0});
  h.clock.advance(0);
  EXPECT_EQ(results, (std::vector<std::string>{"0", "-98", "0"}));
  // The icon path without its extension, and the extension.
  EXPECT_EQ(share->getIOSWXImgPath("icon2"), (std::pair<std::string, std::string>{"res/ui/shareIcon/logo_qizen", "png"}));
}

// Off the phones each service answers with its own code: -100 for WeChat, -99 for Weibo and -98
// for QQ. The host is never called, yet the answers still wait for the scheduler. Only the
// invitation shows tip 501; the plain wxShare leaves its -100 to the caller.
TEST_F(ShareTest, DesktopSharesAnswerThatTheAppIsMissing) {
  bridge.setTargetPlatform(native::TargetPlatform::Linux);
  share->wxShare(ZxrShareUtil::SHARE_FRIEND, "t", "x", std::nullopt, recorder());
  share->wbShare("t", "x", std::nullopt, "d", recorder());
  share->qqShareImg("", recorder());
  share->wxInvite(ZxrShareUtil::wxInviteId::doudizhu, "1", "x", recorder());
  EXPECT_TRUE(results.empty());
  h.clock.advance(0);
  EXPECT_EQ(results, (std::vector<std::string>{"-100", "-99", "-98", "-100"}));
  EXPECT_EQ(tips, std::vector<std::int64_t>{501});
  EXPECT_TRUE(bridge.calls().empty());
  // Feeds the codes back in, as a caller would, to check that each one names the right app.
  for (const auto& r : results) share->showResultMsg(Value(r));
  EXPECT_EQ(toasts, (std::vector<std::string>{"没有安装微信", "没有安装新浪微博", "没有安装QQ", "没有安装微信"}));
}

// Only the two reward results put the name in front of their text; the cancelled and the normal
// message leave it out. Result "1" and unknown results show nothing. The cases mix numbers and
// strings because the function accepts both.
TEST_F(ShareTest, ResultToastsWithAndWithoutTheName) {
  struct Case {
    Value result;
    std::vector<std::string> toast;
  };
  const std::vector<Case> cases{
      {Value(0), {"分享取消"}},
      {Value("1"), {}},
      {Value("success_reward"), {"每日分享分享成功，获得奖励"}},
      {Value("success_no_reward_again_count"), {"每日分享分享成功，领奖次数已达上限，暂不能领取"}},
      {Value("share_success_normal"), {"分享成功"}},
      {Value("other"), {}},
  };
  for (const Case& c : cases) {
    // Each case compares the whole list, so toasts from the case before must be gone.
    toasts.clear();
    share->showResultMsg(c.result, "每日分享");
    EXPECT_EQ(toasts, c.toast) << c.result.dump();
  }
}

// Way 6 lists two pictures taken in turn, and way 5 uses the player's own picture. The scheme
// order {6, 5} makes them tags 1 and 2.
TEST_F(ShareTest, PictureSharesFetchTheirPictureOrUseTheQrPicture) {
  give(6, Value::list({6, 5}));
  share->share({.gameType = 6, .tag = 1, .callback = recorder(), .gameId = 0});
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].first, "https://p.example/b.jpg");  // in turn: entry 2
  // Only a finished download leads to the share: the cached file is copied to sharelogo/share.jpg
  // on the card, and the host receives the path of the copy.
  fetches[0].second(true, "/cache/b.jpg");
  const auto* call = bridge.lastCall(host::android::PalvoPublicUtil, "wxShareImg");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args.asList().at(1), Value(dir / "sd/sharelogo/share.jpg"));
  EXPECT_EQ(dialogs, std::vector<std::string>{"copy /cache/b.jpg " + (dir / "sd/sharelogo/share.jpg")});
  share->share({.gameType = 6, .tag = 1, .callback = recorder(), .gameId = 0});
  // A failed download ends as "0". It is the only result, because the host never answered the
  // first share.
  fetches[1].second(false, "");
  EXPECT_EQ(results, std::vector<std::string>{"0"});  // at once
  // No personal picture yet: nothing shared, no answer.
  share->share({.gameType = 6, .tag = 2, .callback = recorder(), .gameId = 0});
  EXPECT_EQ(bridge.lastCall(host::android::PalvoPublicUtil, "wbShareImg"), nullptr);
  prefs["QRshareImg10001"] = "/w/qr.png";
  share->share({.gameType = 6, .tag = 2, .callback = recorder(), .gameId = 0});
  call = bridge.lastCall(host::android::PalvoPublicUtil, "wbShareImg");
  ASSERT_TRUE(call);
  // wbShareImg takes the picture as its first argument, while wxShareImg has it second.
  EXPECT_EQ(call->args.asList().at(0), Value("/w/qr.png"));
}

// Share 5 has a built-in scheme, {31}, and can be used before the server has sent anything. A
// successful detail reply replaces that scheme, and a refused one must leave the record as it was.
TEST_F(ShareTest, DetailsStoreNamesRewardsAndReplaceTheFixedScheme) {
  EXPECT_EQ(share->shareInfo().at(5)["m_shareScheme"], Value::list({31}));
  share->share({.gameType = 5, .tag = 1, .callback = {}, .gameId = 0});
  EXPECT_EQ(last()->args.asList().at(1), Value("Lord"));
  // The name arrives as GBK bytes and is stored as UTF-8. The reward is a flat list of id and
  // count pairs.
  share->netMsgHandler("CS_LoadShareDetail_Ack",
                       Value::record({{"m_nShareId", 5},
                                      {"m_result", 0},
                                      {"m_shareInfo", Value::record({{"m_shareName", "\xB6\xB7\xB5\xD8\xD6\xF7"},
                                                                     {"m_shareReward", Value::list({10000, 100, 10001, 5, 7})},
                                                                     {"m_shareScheme", Value::list({1})}})}}));
  const Value& rec = share->shareInfo().at(5);
  EXPECT_EQ(rec.getString("m_shareName"), "斗地主");
  EXPECT_EQ(rec["m_shareScheme"], Value::list({1}));
  // From {10000, 100, 10001, 5, 7} come three records. The last id has no partner, so its record
  // has no m_count instead of a zero.
  EXPECT_EQ(rec["m_shareRewardList"],
            Value::list({Value::record({{"m_itemId", 10000}, {"m_count", 100}}),
                         Value::record({{"m_itemId", 10001}, {"m_count", 5}}), Value::record({{"m_itemId", 7}})}));
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"MSG_SET_SHARE_CD", "MSG_SHOW_SHARE_RED"}));
  share->showDropGoldAminataion(5);
  share->showDropGoldAminataion(4);  // no record: nothing
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].starts_with(std::string(ZxrShareUtil::kRewardDialog)));
  EXPECT_TRUE(log.contains("no reward dialog"));
  // A refused detail changes nothing.
  broadcasts.clear();
  // A result other than 0 causes no broadcast either, so screens are not told to refresh.
  share->netMsgHandler("CS_LoadShareDetail_Ack", Value::record({{"m_nShareId", 5}, {"m_result", -3}}));
  EXPECT_TRUE(broadcasts.empty());
  EXPECT_EQ(share->shareInfo().at(5)["m_shareScheme"], Value::list({1}));
}

// An awaited activity id is used up by one reply. The first gold reply broadcasts the activity
// update with 12, and the second falls back to MSG_SHARE_FOR_GOLD. The phone card replies do the
// same with id 44.
TEST_F(ShareTest, AwaitedActivityTakesTheNextLoadReplyOnly) {
  share->setOpenMsg(12);
  share->netMsgHandler("CS_Share4GoldLoad_Ack", Value::record({{"m_shareList", Value::list()}}));
  share->netMsgHandler("CS_Share4GoldLoad_Ack", Value::record());
  // Clearing the id leaves -1, which stands for no awaited activity.
  share->setOpenMsg(std::nullopt);
  EXPECT_EQ(share->openId(), -1);
  // For funcId 10 this marks activity 44 as awaited, just as setOpenMsg did with 12 above.
  share->updateActInfoById(Value::record({{"funcId", 10}, {"id", 44}}));
  share->netMsgHandler("CS_Share4PhoneCardLoad_Ack", Value::record({{"m_nCurState", 1}}));
  share->netMsgHandler("CS_Share4PhoneCardLoad_Ack", Value::record({{"m_nCurState", 3}}));
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"MSG_ACTIVITY_DATA_UPDATE 12", "MSG_SHARE_FOR_GOLD",
                                                  "MSG_ACTIVITY_DATA_UPDATE 44", "MSG_SHARE_PHONE_CHARGE"}));
  EXPECT_EQ(share->shareInfo().at(1001), Value::list());
  // Entry 1002 holds the newest phone card reply, so the state is 3 and no longer 1.
  EXPECT_EQ(share->shareInfo().at(1002).getInt("m_nCurState"), 3);
  // No detail reply for share 4 was given, so these ways are its built-in scheme.
  EXPECT_EQ(share->shareInfo().at(4)["m_shareScheme"], Value::list({18, 19, 20, 21}));
}

// The request must go out on each call, while the built-in scheme of share 3 is not put back over
// a record that already exists.
TEST_F(ShareTest, PromotionRequestsGoEachTimeAndTheSchemeIsSetOnce) {
  share->updateShare4GoldInfo();
  // An empty but successful detail replaces the record of share 3 with one that has no scheme; the
  // second update must leave it that way.
  share->netMsgHandler("CS_LoadShareDetail_Ack",
                       Value::record({{"m_nShareId", 3}, {"m_result", 0}, {"m_shareInfo", Value::record()}}));
  share->updateShare4GoldInfo();
  std::size_t asked = 0;
  for (const auto& [name, v] : sent) asked += name == "CS_Share4GoldLoad_Req";
  EXPECT_EQ(asked, 2u);
  EXPECT_FALSE(share->shareInfo().at(3).contains("m_shareScheme"));  // the reply's record stays
  // Without an id there is nothing to ask for, so the call is only logged.
  share->updateShareInfo(std::nullopt);
  EXPECT_TRUE(log.contains("without a share id"));
  share->requestShareReward(7);
  share->requestShare4PhoneCardReward();
  // The submit carries the share id, then the channel id as a number although the dependency
  // supplies it as text. It is the last but one because the phone card request follows it.
  EXPECT_EQ(sent.at(sent.size() - 2), (std::pair<std::string, Value::List>{"CS_ShareSubmit_Req", {7, 1020001001, 0}}));
  EXPECT_EQ(sent.back().first, "CS_Share4PhoneCardSubmit_Req");
}

}  // namespace
}  // namespace hall
