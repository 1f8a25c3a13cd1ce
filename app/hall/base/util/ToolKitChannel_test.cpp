/*
 * Checks the channel, login, recharge and WeChat answers through ToolKit, with design tables from
 * a fixture and a scripted bridge in place of a phone. Channel ids and target platforms are varied
 * to reach the official, store and debug paths. Where a result could come about in more than one
 * way, the tests also look at recorded bridge calls, captured log lines or callback counters.
 * These show which path was taken and that a fallback did not ask first.
 */
#include "app/hall/base/util/ToolKitChannel.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/base/util/testsupport/DesignTablesFixture.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/EngineHarness.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

namespace TP = native::TargetPlatform;
using engine::Value;

using Tables = testing::DesignTablesFixture;

// Only the channel id is set, so debug mode and the configured types override nothing until a test
// fills them in.
GlobalConf channel(std::string id) {
  GlobalConf conf;
  conf.CHANNEL_ID = std::move(id);
  return conf;
}

TEST(ToolKitChannel, TypesOfTheBuildChannels) {
  Tables t;
  constexpr int zxr = GlobalDefine::ChannelType::zxr, third = GlobalDefine::ChannelType::third;
  constexpr std::optional<std::int64_t> none;
  // In "1020001401" the digits 0001 make the build official and 401 is the version; the 400 beside
  // it lies just below the WeChat limit. Official ids have SDK type 1 without a row, but no login
  // type on Linux. Store ids have one login type on all platforms, because it is the key of their
  // row.
  struct Case {
    const char* id;
    int channelType;
    bool officialWx;
    std::optional<std::int64_t> sdkType;
    std::optional<std::int64_t> loginLinux, loginAndroid, loginIos;
  } cases[] = {
      {"1020001001", zxr, false, 1, none, 1, 0},
      {"1020001401", zxr, true, 1, none, 1, 0},
      {"1020001400", zxr, false, 1, none, 1, 0},
      {"1020009001", third, false, 12, 12, 12, 12},
      {"1020005001", third, false, 9, 9, 9, 9},
      {"1020009401", third, false, none, none, none, none},  // no row for this version
  };
  for (const auto& c : cases) {
    GlobalConf conf = channel(c.id);
    EXPECT_EQ(ToolKit::getChannelType(conf), c.channelType) << c.id;
    EXPECT_EQ(ToolKit::checkOfficialWxLogin(conf), c.officialWx) << c.id;
    EXPECT_EQ(ToolKit::getSdkType(conf, t.cfg), c.sdkType) << c.id;
    EXPECT_EQ(ToolKit::getThirdLoginType(conf, t.cfg, TP::Linux), c.loginLinux) << c.id;
    EXPECT_EQ(ToolKit::getThirdLoginType(conf, t.cfg, TP::Android), c.loginAndroid) << c.id;
    EXPECT_EQ(ToolKit::getThirdLoginType(conf, t.cfg, TP::IPad), c.loginIos) << c.id;
  }
}

TEST(ToolKitChannel, ConfigurationWinsAndDebugModeIsOfficial) {
  Tables t;
  GlobalConf conf = channel("1020009001");
  // The row of this channel gives 12 for both types, so 3 and 7 can only come from the
  // configuration.
  conf.SDK_TYPE = 3;
  conf.LOGIN_TYPE = 7;
  EXPECT_EQ(ToolKit::getSdkType(conf, t.cfg), 3);
  EXPECT_EQ(ToolKit::getThirdLoginType(conf, t.cfg, TP::Linux), 7);

  GlobalConf debug = channel("1020009001");
  debug.DEBUG_MODE = true;
  EXPECT_EQ(ToolKit::getChannelType(debug), GlobalDefine::ChannelType::zxr);
  EXPECT_EQ(ToolKit::getSdkType(debug, t.cfg), 1);
  EXPECT_EQ(ToolKit::getThirdLoginType(debug, t.cfg, TP::Android), 1);
  // Debug makes the channel official, but the version digits still count: 001 is below 401, while
  // the 401 in the next id passes.
  EXPECT_FALSE(ToolKit::checkOfficialWxLogin(debug));
  debug.CHANNEL_ID = "1020009401";
  EXPECT_TRUE(ToolKit::checkOfficialWxLogin(debug));
  debug.DEBUG_MODE = false;  // written but off
  EXPECT_EQ(ToolKit::getChannelType(debug), GlobalDefine::ChannelType::third);
}

TEST(ToolKitChannel, MissingTableOrRowIsLoggedAndGivesNothing) {
  engine::testing::TempDir tmp;
  engine::FileUtils files{tmp / "package", tmp / "writable"};  // no tables at all
  FuncOpenList open;
  ConfigUtil noTables{files, open, 102};
  engine::log::Capture log;
  EXPECT_EQ(ToolKit::getSdkType(channel("1020009001"), noTables), std::nullopt);
  EXPECT_EQ(ToolKit::getThirdLoginType(channel("1020009001"), noTables, TP::Android), std::nullopt);
  // One line from each of the two calls, as both give platformTable the same text to log.
  EXPECT_EQ(log.count("[ERROR]: get nil when attempt to get sdk type!"), 2u);
  // Why the table is missing is said with each refusal, not swallowed.
  EXPECT_EQ(log.count("design table not found: app/hall/config/design/VjoThirdPlatformCfg.json"), 2u);
  // The official channel needs no table for its SDK type and login type.
  EXPECT_EQ(ToolKit::getSdkType(channel("1020001001"), noTables), 1);
  EXPECT_EQ(ToolKit::getThirdLoginType(channel("1020001001"), noTables, TP::Android), 1);
  EXPECT_EQ(ToolKit::getThirdLoginType(channel("1020001001"), noTables, TP::IPad), 0);
  // Still two, so the official answers above came without asking for the table.
  EXPECT_EQ(log.count("[ERROR]: get nil when attempt to get sdk type!"), 2u);

  Tables t;
  log.clear();
  EXPECT_EQ(ToolKit::getSdkType(channel("1029999001"), t.cfg), std::nullopt);
  EXPECT_EQ(ToolKit::getThirdLoginType(channel("1029999001"), t.cfg, TP::Android), std::nullopt);
  // Linux is neither Android nor iOS, so an official build finds no login type there. Together
  // with the unknown channel above, that makes the two lines counted below.
  EXPECT_EQ(ToolKit::getThirdLoginType(channel("1020001001"), t.cfg, TP::Linux), std::nullopt);
  EXPECT_TRUE(log.contains("[ERROR]: 获取sdk类型失败!"));
  EXPECT_EQ(log.count("[ERROR]: 获取第三方登录类型失败!"), 2u);
}

TEST(ToolKitChannel, LoginTypeLastsUntilTheNextStart) {
  engine::testing::TempDir tmp;
  std::string path = tmp / "UserDefault.sqlite";
  {
    // The inner scope closes this store, so the value read after it has to come from the file.
    engine::Preferences prefs(path);
    EXPECT_EQ(ToolKit::getLoginType(prefs), GlobalDefine::LoginType::none);
    ToolKit::setLoginType(prefs, GlobalDefine::LoginType::wx);
    engine::log::Capture log;
    ToolKit::setLoginType(prefs, std::nullopt);
    EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to set login type !"));
    EXPECT_EQ(ToolKit::getLoginType(prefs), GlobalDefine::LoginType::wx);
  }
  engine::Preferences again(path);
  EXPECT_EQ(ToolKit::getLoginType(again), GlobalDefine::LoginType::wx);
}

TEST(ToolKitChannel, StoreSdkCallsOnAndroid) {
  // Answers are scripted by class and method, so a getter that asked for another name would get
  // its fallback instead.
  native::FakeBridge phone(TP::Android);
  phone.answerValue(native::host::android::AppActivity, "getThirdpartyUserID", "uid-42");
  phone.answerValue(native::host::android::AppActivity, "getThirdpartyAccesstoken", "tok");
  phone.answerValue(native::host::android::AppActivity, "getThirdLoginExt", "{\"a\":1}");
  phone.answerValue(native::host::android::AppActivity, "getThirdExitType", 2);
  EXPECT_EQ(ToolKit::getThirdpartyUserID(phone), "uid-42");
  EXPECT_EQ(ToolKit::getThirdpartyAccesstoken(phone), "tok");
  EXPECT_EQ(ToolKit::getThirdLoginExt(phone), "{\"a\":1}");
  EXPECT_EQ(ToolKit::getThirdExitType(phone), GlobalDefine::ThirdExitType::third);

  ToolKit::sendUserInforToSdk(phone, "1001", "acc", "3", "7");
  const auto& call = phone.calls().back();
  EXPECT_EQ(call.method, "sendPlyerInforToSdk");
  // The four texts have the same Java type, so only their position tells them apart and a swap
  // would go unnoticed by the signature.
  EXPECT_EQ(call.args, Value::list({"1001", "acc", "3", "7"}));
  EXPECT_EQ(call.signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");

  g_GetUserId(phone, "1001");
  EXPECT_EQ(phone.calls().back().method, "setGameId");
  ToolKit::thirdPartyRechaege(phone, {"u", "a", "o", "6", "1", "10000", "s", "b", "e"});
  EXPECT_EQ(phone.calls().back().method, "reqPay");
  // This count must agree with the nine strings in the signature that thirdPartyRechaege builds.
  EXPECT_EQ(phone.calls().back().args.size(), 9u);
}

TEST(ToolKitChannel, FallbacksWhenTheBridgeFailsOrIsAbsent) {
  native::FakeBridge phone(TP::Android);  // nothing scripted: every call fails
  EXPECT_EQ(ToolKit::getThirdpartyUserID(phone), std::nullopt);
  EXPECT_EQ(ToolKit::getThirdLoginExt(phone), "\"\"");
  EXPECT_EQ(ToolKit::getThirdExitType(phone), GlobalDefine::ThirdExitType::zxr);

  native::FakeBridge ios(TP::IPhone);
  // An answer is scripted although it must not be asked for. Getting zxr instead of 2, with no
  // calls recorded, shows that the platform is tested before Java is called.
  ios.answerValue(native::host::android::AppActivity, "getThirdExitType", 2);
  EXPECT_EQ(ToolKit::getThirdLoginExt(ios), "\"\"");
  EXPECT_EQ(ToolKit::getThirdExitType(ios), GlobalDefine::ThirdExitType::zxr);
  EXPECT_EQ(ToolKit::getThirdpartyAccesstoken(ios), std::nullopt);
  ToolKit::setScriptInit(ios);
  ToolKit::sendUserInforToSdk(ios, "1", "a", "0", "0");
  EXPECT_TRUE(ios.calls().empty());
}

TEST(ToolKitChannel, OpeningWechat) {
  std::vector<std::string> toasts, urls;
  Toast toast = [&](std::string_view t) { toasts.emplace_back(t); };
  OpenUrl open = [&](std::string_view u) { urls.emplace_back(u); };

  native::DesktopBridge desktop;  // this build counts as Windows: no WeChat
  EXPECT_FALSE(ToolKit::openWX(desktop, toast, open));
  EXPECT_EQ(toasts, std::vector<std::string>{"没有安装微信"});

  native::FakeBridge phone(TP::Android);
  EXPECT_FALSE(ToolKit::openWX(phone, toast, open));  // the query failed
  phone.answerValue(native::host::android::PalvoPublicUtil, "isAppInstalled", true);
  EXPECT_TRUE(ToolKit::openWX(phone, toast, open));
  // The link goes to the openUrl callback and not through the bridge, so the last recorded call is
  // still the install query.
  EXPECT_EQ(phone.calls().back().args, Value::list({"com.tencent.mm"}));
  EXPECT_EQ(urls, std::vector<std::string>{"weixin://"});

  native::FakeBridge mac(TP::Mac);
  engine::log::Capture log;
  // A Mac counts as having WeChat but is no phone: it logs and answers true, and the URL list
  // keeps only the entry from Android.
  EXPECT_TRUE(ToolKit::openWX(mac, toast, open));
  EXPECT_TRUE(log.contains("打开了微信"));
  EXPECT_EQ(urls.size(), 1u);
}

TEST(ToolKitChannel, WechatBinding) {
  // Types 0 to 4 count as bound, so 5 fails. The empty list, the empty text, the broken text and
  // the record in place of a list fail before a type is looked at.
  struct Case {
    const char* list;
    bool bound;
  } cases[] = {
      {"[]", false},
      {"", false},
      {"not json", false},
      {R"([{"type":2,"thirdAcc":"o1"}])", true},
      {R"([{"type":0,"thirdAcc":"o1"}])", true},
      {R"([{"type":5,"thirdAcc":"o1"}])", false},
      {R"([{"type":9},{"type":1}])", false},  // only the first entry counts
      {R"({"type":1})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolKit::checkBindWx(channel("1020001001"), c.list), c.bound) << c.list;
  EXPECT_TRUE(ToolKit::checkBindWx(channel("1020009001"), "[]"));
  GlobalConf debug = channel("1020001001");
  // With this id and an empty list the answer would be false, so the true below comes from debug
  // mode alone.
  debug.DEBUG_MODE = true;
  EXPECT_TRUE(ToolKit::checkBindWx(debug, "[]"));
}

TEST(ToolKitChannel, AccountFromTheOlderPlatform) {
  native::FakeBridge phone(TP::Android);
  EXPECT_FALSE(ToolKit::checkFromOldPlatform(phone));
  phone.answerValue(native::host::android::PalvoPublicUtil, "getUserLoginInfor", "{}");
  EXPECT_TRUE(ToolKit::checkFromOldPlatform(phone));
  // One character is too short; the "{}" before it just reaches the two that are needed.
  phone.answerValue(native::host::android::PalvoPublicUtil, "getUserLoginInfor", "x");
  EXPECT_FALSE(ToolKit::checkFromOldPlatform(phone));
  native::DesktopBridge desktop;
  EXPECT_FALSE(ToolKit::checkFromOldPlatform(desktop));
}

TEST(ToolKitChannel, RechargeIdOfTheChannel) {
  Tables t;
  // Row 3 has the goods type asked for first, but its channel is no number, so it is passed over.
  // Rows 7 and 8 share a channel and differ in goods type, which shows that both have to match.
  t.writeTable("VjoPayCfg", R"({
    "3": {"channelNum": "", "goodsType": 0},
    "7": {"channelNum": 1020009001, "goodsType": 2},
    "8": {"channelNum": 1020009001, "goodsType": 0}
  })");
  engine::log::Capture log;
  EXPECT_EQ(ToolKit::getRechargeId(channel("1020009001"), t.cfg, GlobalDefine::GoodsType::Coin), 8);
  EXPECT_EQ(ToolKit::getRechargeId(channel("1020009001"), t.cfg, GlobalDefine::GoodsType::RoomCard), 7);
  EXPECT_TRUE(log.contains("*********获得的充值号是：\t8\t************"));
  // This channel has no row for Acoin, and the next channel has no row at all; both searches end
  // in the same log line.
  EXPECT_EQ(ToolKit::getRechargeId(channel("1020009001"), t.cfg, GlobalDefine::GoodsType::Acoin), std::nullopt);
  EXPECT_EQ(ToolKit::getRechargeId(channel("1020001001"), t.cfg, GlobalDefine::GoodsType::Coin), std::nullopt);
  EXPECT_TRUE(log.contains("ERROR: 没  有  找  到  充  值  号   !"));
  EXPECT_EQ(ToolKit::getRechargeId(channel("1020009001"), t.cfg, std::nullopt), std::nullopt);
  EXPECT_TRUE(log.contains("ERROR:输  入  的  商  品  类  型  是  nil  !"));
}

TEST(ToolKitChannel, RechargeExtrasOnlyOnAndroid) {
  std::int64_t askedItem = 0;
  PayExtInfo ext = [&](std::int64_t item, double, std::string_view) {
    askedItem = item;
    return Value::record({{"sdk", "meizu"}});
  };
  EXPECT_EQ(ToolKit::getThirdRechargeExtInfor(TP::Linux, ext, 10000, 6, "金币"), Value(""));
  // Zero shows that the callback was not run, not merely that its result was dropped.
  EXPECT_EQ(askedItem, 0);
  EXPECT_EQ(ToolKit::getThirdRechargeExtInfor(TP::Android, ext, 10000, 6, "金币"), Value::record({{"sdk", "meizu"}}));
  EXPECT_EQ(askedItem, 10000);
}

// started() follows from the start count, so the first start() makes the controller report itself
// as running. A second start would show as a count of 2.
struct CountingNotices : RollNoticeService {
  int notices = 0, starts = 0;
  std::optional<double> lastSeconds;
  void addGameNotice(std::shared_ptr<engine::Node>, std::optional<double> seconds) override {
    ++notices;
    lastSeconds = seconds;
  }
  void start() override { ++starts; }
  bool started() const override { return starts > 0; }
};

TEST(ToolKitChannel, BeginGameNoticeStartsTheControllerOnce) {
  CountingNotices notices;
  ToolKit::addBeginGameNotice(&notices, engine::Node::create(), 5);
  ToolKit::addBeginGameNotice(&notices, engine::Node::create(), std::nullopt);
  EXPECT_EQ(notices.starts, 1);
  EXPECT_EQ(notices.notices, 2);
  // The missing duration arrives as missing: addBeginGameNotice puts no default in its place and
  // leaves that to the controller.
  EXPECT_EQ(notices.lastSeconds, std::nullopt);
  // Passes by returning without touching the null controller.
  ToolKit::addBeginGameNotice(nullptr, engine::Node::create(), 5);
}

}  // namespace
}  // namespace hall
