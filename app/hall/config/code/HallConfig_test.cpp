/*
 * Checks how the channel id, the build configuration and the endpoint settings end up in
 * GlobalConf. Tests of the whole path take a context from a StartupPackage, often with their own
 * modules written into it, and call MyAppConfig::load(), after which the hall configuration's keys
 * are filled as well. Tests of a single rule call chooseEndpoints() or a MyAppConfig function
 * directly. The log level and the JSON limits are process-wide, so the tests that change them set
 * them again at their end.
 */
#include "app/hall/config/code/HallConfig.h"

#include <gtest/gtest.h>

#include "app/MyAppConfig.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using native::TargetPlatform::IPad;
using native::TargetPlatform::Linux;

// One row of the table: the two modules as JSON text, then the expected fields. An empty optional
// means the field must be absent, not that it goes unchecked.
struct ChannelCase {
  const char* name;
  const char* myAppConfig;
  const char* myAppId;
  // Expected GlobalConf after loading the build configuration.
  std::optional<int> loginType, sdkType, productId;
  const char* channelSubId;
  bool updateApk;
  std::optional<std::string> loginHost, updateUrl, checkUpdate, buglyId;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class ChannelIdCases : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelIdCases, DeriveChannelKeysAndEndpoints) {
  const ChannelCase& c = GetParam();
  testing::StartupPackage package;
  package.write("res/app/MyAppConfig.json", c.myAppConfig);
  package.write("res/app/MyAppID.json", c.myAppId);
  auto ctx = package.context();
  engine::log::Capture quiet;
  // Asserted, since the comparisons below mean nothing when loading failed.
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  const GlobalConf& conf = ctx->conf;
  EXPECT_EQ(conf.LOGIN_TYPE, c.loginType);
  EXPECT_EQ(conf.SDK_TYPE, c.sdkType);
  EXPECT_EQ(conf.PRODUCT_ID, c.productId);
  EXPECT_EQ(ctx->design->productId(), c.productId.value_or(0)) << "the design tables give that product's rows";
  EXPECT_EQ(conf.CHANNEL_SUB_ID, c.channelSubId);
  EXPECT_EQ(conf.UPDATE_APK, c.updateApk);
  EXPECT_EQ(conf.LOGIN_SERVER_IP, c.loginHost);
  // The table has no port column: every case that expects a login host expects port 9000 with it,
  // and a case without a host expects no port.
  EXPECT_EQ(conf.LOGIN_SERVER_PORT, c.loginHost ? std::optional<std::string>("9000") : std::nullopt);
  EXPECT_EQ(conf.POINT_URL_MAIN, c.updateUrl);
  // Right after loading, POINT_URL is a plain copy of POINT_URL_MAIN, so one expected value serves
  // both.
  EXPECT_EQ(conf.POINT_URL, c.updateUrl);
  EXPECT_EQ(conf.CHECK_UPDATE, c.checkUpdate);
  EXPECT_EQ(conf.BUGLY_APPID, c.buglyId);
  EXPECT_FALSE(conf.IS_IOS_TS);
  EXPECT_TRUE(conf.LOCAL_LOG);
  // Only checks that a start function is set; calling it would start the application.
  EXPECT_TRUE(conf.INIT_FUNCTION);
}

// Server type 3 is what the digit in hosts such as "a3-login" stands for; the letter is the
// product group.
const char* kProduction = R"({"CurServerType": 3, "TOTAL_UPDATE": true})";

// The expected values can be worked out by hand. InternalTest has product 103, so group B, and
// server type 1, which gives "b1-login" and the crash-reporter id "1000000bbb" for platforms other
// than iOS. The lambda at the end turns each name into part of a test name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    HallConfig, ChannelIdCases,
    ::testing::Values(
        ChannelCase{"RecordForm", kProduction, R"({"channel": "1020001001", "loginType": 1, "sdkType": 1})", 1, 1, 102,
                    "0001001", true, "a3-login", "http://a3-update:8000/api/ConfigManage/Find",
                    "http://a3-service:8000/api/ConfigManage/Find", "3000000bbb"},
        // The bare form leaves both overrides to the channel's own rules.
        ChannelCase{"BareForm", kProduction, R"("1020001001")", std::nullopt, std::nullopt, 102, "0001001", true,
                    "a3-login", "http://a3-update:8000/api/ConfigManage/Find",
                    "http://a3-service:8000/api/ConfigManage/Find", "3000000bbb"},
        ChannelCase{"AppStoreChannelStopsPackageUpdate", kProduction, R"("1020009401")", std::nullopt, std::nullopt,
                    102, "0009401", false, "a3-login", "http://a3-update:8000/api/ConfigManage/Find",
                    "http://a3-service:8000/api/ConfigManage/Find", "3000000bbb"},
        ChannelCase{"TotalUpdateOff", R"({"CurServerType": 3, "TOTAL_UPDATE": false})", R"("1020001001")",
                    std::nullopt, std::nullopt, 102, "0001001", false, "a3-login",
                    "http://a3-update:8000/api/ConfigManage/Find", "http://a3-service:8000/api/ConfigManage/Find",
                    "3000000bbb"},
        ChannelCase{"ExternalTestHasNoEndpoints", R"({"CurServerType": 2})", R"("1020001001")", std::nullopt,
                    std::nullopt, 102, "0001001", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ChannelCase{"InternalTest", R"({"CurServerType": 1})", R"("1030001001")", std::nullopt, std::nullopt, 103,
                    "0001001", true, "b1-login", "http://b1-update:8000/api/ConfigManage/Find",
                    "http://b1-service:8000/api/ConfigManage/Find", "1000000bbb"},
        ChannelCase{"Product249IsGroupA", kProduction, R"("2490001001")", std::nullopt, std::nullopt, 249, "0001001",
                    true, "a3-login", "http://a3-update:8000/api/ConfigManage/Find",
                    "http://a3-service:8000/api/ConfigManage/Find", "3000000bbb"},
        ChannelCase{"Product248IsGroupB", kProduction, R"("2480001001")", std::nullopt, std::nullopt, 248, "0001001",
                    true, "b3-login", "http://b3-update:8000/api/ConfigManage/Find",
                    "http://b3-service:8000/api/ConfigManage/Find", "3000000bbb"},
        ChannelCase{"OtherProductHasNoEndpoints", kProduction, R"("5550001001")", std::nullopt, std::nullopt, 555,
                    "0001001", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ChannelCase{"NonDigitProductHasNoProductId", kProduction, R"("x020001001")", std::nullopt, std::nullopt,
                    std::nullopt, "0001001", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// fromModule() works on the value alone, so no package is needed. The second half loads an empty
// record to pin the defaults: every update switch on, server type WW and both debug settings off.
TEST(HallConfig, TotalUpdateOffTurnsEveryUpdateSwitchOff) {
  auto conf = MyAppConfig::fromModule(*engine::Value::parseJson(R"({"TOTAL_UPDATE": false})"));
  ASSERT_TRUE(conf);
  EXPECT_FALSE(conf->UPDATELOBBY || conf->UPDATE_GAME || conf->UPDATE_APK || conf->UPDATE_IPA);
  auto defaults = MyAppConfig::fromModule(engine::Value::record());
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->CurServerType, GlobalConf::WW);
  EXPECT_TRUE(defaults->TOTAL_UPDATE && defaults->UPDATELOBBY && defaults->UPDATE_GAME && defaults->UPDATE_APK &&
              defaults->UPDATE_IPA);
  EXPECT_FALSE(defaults->SHOW_DEBUG_SERVER);
  EXPECT_FALSE(defaults->DEBUG_MODE);
}

// 64 is accepted, while 100000, 2 and a text are each refused and leave the 64 in force.
TEST(HallConfig, JsonDepthSettingAppliesWithinItsRange) {
  // Kept for the last line, because a limit of 64 would otherwise apply to the JSON parsed by
  // later tests.
  const engine::Value::JsonLimits saved = engine::Value::jsonLimits();
  engine::log::Capture log;
  MyAppConfig::applyJsonDepth(engine::Value::record({{"JSON_MAX_DEPTH", 64}}));
  EXPECT_EQ(engine::Value::jsonLimits().maxDepth, 64);
  // 65 nested lists are one more than the limit, so this shows that the parser obeys the setting
  // and does not merely store it.
  EXPECT_FALSE(engine::Value::parseJson(std::string(65, '[') + std::string(65, ']')));
  for (engine::Value bad : {engine::Value(100000), engine::Value(2), engine::Value("deep")}) {
    MyAppConfig::applyJsonDepth(engine::Value::record({{"JSON_MAX_DEPTH", bad}}));
    EXPECT_EQ(engine::Value::jsonLimits().maxDepth, 64);
  }
  // One line per refused value; the text is reported with the same message as the numbers out of
  // range.
  EXPECT_EQ(log.count("JSON_MAX_DEPTH out of range"), 3u);
  engine::Value::setJsonLimits(saved);
}

TEST(HallConfig, LogLevelSettingDropsDecodeLinesUnlessAskedFor) {
  using engine::log::Level;
  const Level saved = engine::log::level();
  struct Case {
    engine::Value setting;
    Level level;
  };
  for (const Case& c : {Case{engine::Value(), Level::Info}, Case{engine::Value("debug"), Level::Debug},
                        Case{engine::Value("warning"), Level::Warning}, Case{engine::Value("error"), Level::Error}}) {
    // Off is not the expected level of any case, so a call that changes nothing cannot pass on a
    // level left by the case before.
    engine::log::setLevel(Level::Off);
    // A null setting stands for a configuration without the key, for which the level is expected
    // to be Info.
    MyAppConfig::applyLogLevel(c.setting.isNull() ? engine::Value::record()
                                                  : engine::Value::record({{"LOG_LEVEL", c.setting}}));
    EXPECT_EQ(engine::log::level(), c.level) << c.setting.dump();
  }
  // A misspelt level is an operator's mistake: said, and the shipped level kept.
  engine::log::setLevel(Level::Debug);
  engine::log::Capture log;
  MyAppConfig::applyLogLevel(engine::Value::record({{"LOG_LEVEL", "verbose"}}));
  // The level was Debug just before the call, so Info here shows that a misspelt setting falls
  // back to the default and does not keep the level in force.
  EXPECT_EQ(engine::log::level(), Level::Info);
  EXPECT_EQ(log.count("LOG_LEVEL is none of"), 1u);
  engine::log::setLevel(saved);
}

// Uses the real configuration file of the package in place of the fixture's, so a change to the
// shipped log level is caught here.
TEST(HallConfig, ShippedConfigurationLogsNoLinePerDecodedMessage) {
  testing::StartupPackage package;
  auto text = engine::FileUtils::readFile(HALL_PACKAGE_DIR "/res/app/MyAppConfig.json");
  ASSERT_TRUE(text);
  package.write("res/app/MyAppConfig.json", *text);
  auto ctx = package.context();
  // Starts from the most talkative level, so that Debug lines are off afterwards only if loading
  // turned them off.
  engine::log::setLevel(engine::log::Level::Debug);
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  EXPECT_FALSE(engine::log::enabled(engine::log::Level::Debug));
  EXPECT_TRUE(engine::log::enabled(engine::log::Level::Info));
  engine::log::setLevel(engine::log::Level::Debug);
}

// Only HallConfig::run() is repeated, not the whole load. The channel keys and endpoints are
// derived afresh, while UPDATE_GAME belongs to the build configuration and keeps its changed
// value.
TEST(HallConfig, SecondRunRestoresWhatTheDebugPickerChanged) {
  testing::StartupPackage package;
  auto ctx = package.context();
  engine::log::Capture quiet;
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  ctx->conf.LOGIN_SERVER_IP = "10.0.0.9";
  ctx->conf.PRODUCT_ID = 248;
  ctx->conf.CHANNEL_ID = "2480001001";
  ctx->conf.UPDATE_GAME = false;  // build switches are not the hall configuration's
  ASSERT_TRUE(HallConfig::run(*ctx));
  EXPECT_EQ(ctx->conf.LOGIN_SERVER_IP, "a3-login");
  EXPECT_EQ(ctx->conf.PRODUCT_ID, 102);
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "1020001001");
  EXPECT_FALSE(ctx->conf.UPDATE_GAME);
}

// An iPad counts as iOS, so the id comes from the "ios" entry, "3000000aaa", and not from the
// "other" one the table expects.
TEST(HallConfig, IpadTakesTheIosCrashReporterId) {
  testing::StartupPackage package;
  auto ctx = package.context(IPad);
  engine::log::Capture quiet;
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  EXPECT_EQ(ctx->conf.BUGLY_APPID, "3000000aaa");
}

// The review host replaces only the login host; the update address still belongs to group B.
TEST(HallConfig, ProductionReviewBuildLogsInAtTheReviewHost) {
  auto settings = *engine::Value::parseJson(testing::kFixtureEndpoints);
  GlobalConf conf;
  conf.PRODUCT_ID = 103;
  conf.IS_IOS_TS = true;
  // chooseEndpoints() is called directly because a full run clears IS_IOS_TS before it chooses the
  // endpoints.
  HallConfig::chooseEndpoints(conf, settings, Linux);
  EXPECT_EQ(conf.LOGIN_SERVER_IP, "review-login");
  EXPECT_EQ(conf.POINT_URL_MAIN, "http://b3-update:8000/api/ConfigManage/Find");
  // With the review flag still set, the other server type takes the group's own host again, so the
  // flag counts for WW only.
  conf.CurServerType = GlobalConf::NC;
  HallConfig::chooseEndpoints(conf, settings, Linux);
  EXPECT_EQ(conf.LOGIN_SERVER_IP, "b1-login");
}

// Each setting is judged on its own: the good host is kept although the port is above 65535, the
// update host is a number and the customer service host is missing. "NOT-HEX-ID" has the right
// length of ten, so it is refused for its characters.
TEST(HallConfig, MalformedSettingsAreRefusedAndLogged) {
  auto settings = *engine::Value::parseJson(R"({
    "groups": {"A": {"3": {"loginHost": "h", "loginPort": "90000", "updateHost": 5}}},
    "crashReporter": {"3": {"other": "NOT-HEX-ID"}}})");
  GlobalConf conf;
  conf.PRODUCT_ID = 102;
  engine::log::Capture log;
  HallConfig::chooseEndpoints(conf, settings, Linux);
  EXPECT_EQ(conf.LOGIN_SERVER_IP, "h");
  EXPECT_FALSE(conf.LOGIN_SERVER_PORT);
  EXPECT_FALSE(conf.POINT_URL_MAIN);
  EXPECT_FALSE(conf.CHECK_UPDATE);
  EXPECT_FALSE(conf.BUGLY_APPID);
  EXPECT_TRUE(log.contains("loginPort is not a port"));
  EXPECT_TRUE(log.contains("crash-reporter id"));
  // A file of the wrong shape reads as no settings at all.
  HallConfig::chooseEndpoints(conf, *engine::Value::parseJson(R"({"groups": [1, 2]})"), Linux);
  // The first call had set "h", so this also shows that old values do not survive a call with
  // unusable settings.
  EXPECT_FALSE(conf.LOGIN_SERVER_IP);
}

// Two of the five entries are kept, in their order. The host name, the IPv6 address and the number
// 7 are refused with one log line each.
TEST(HallConfig, LoginFallbackAddressesAreIpv4TextsOnly) {
  auto settings = *engine::Value::parseJson(
      R"({"loginFallbackAddresses": ["10.0.0.7", "login.example", "::1", 7, "10.0.0.8"]})");
  GlobalConf conf;
  conf.PRODUCT_ID = 102;
  engine::log::Capture log;
  HallConfig::chooseEndpoints(conf, settings, Linux);
  EXPECT_EQ(conf.LOGIN_FALLBACK_ADDRESSES, (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}));
  EXPECT_EQ(log.count("a login fallback address is no IPv4 address"), 3u);
  EXPECT_NE(conf.describe().find("LOGIN_FALLBACK_ADDRESSES = {\"10.0.0.7\", \"10.0.0.8\"}"), std::string::npos);
  // Settings without the list empty it; the addresses of the call before are not kept.
  HallConfig::chooseEndpoints(conf, *engine::Value::parseJson("{}"), Linux);
  EXPECT_TRUE(conf.LOGIN_FALLBACK_ADDRESSES.empty());
}

// A record without a channel, a null and a list all hold no channel id. Each must fail the whole
// load, and the log must name the module at fault.
TEST(HallConfig, ChannelModuleWithoutChannelFails) {
  for (const char* module : {R"({"loginType": 1})", "null", "[1]"}) {
    testing::StartupPackage package;
    package.write("res/app/MyAppID.json", module);
    auto ctx = package.context();
    engine::log::Capture log;
    EXPECT_FALSE(MyAppConfig::load(*ctx)) << module;
    EXPECT_TRUE(log.contains("MyAppID")) << module;
  }
}

// The package already holds MyAppID.json, whose channel is 1020001001, so the id expected here can
// only come from the packed file.
TEST(HallConfig, PackedFormWinsOverSourceForm) {
  testing::StartupPackage package;
  package.write("res/app/MyAppID.min.json", R"("2480001001")");
  auto ctx = package.context();
  engine::log::Capture quiet;
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  EXPECT_EQ(ctx->conf.CHANNEL_ID, "2480001001");
  // The packed file holds a bare id, so no login type may be set: the two files are not merged.
  EXPECT_FALSE(ctx->conf.LOGIN_TYPE);
}

TEST(HallConfig, IsNeedUpdateFollowsTotalUpdateWhileTheBuildConfigurationExists) {
  testing::StartupPackage package;
  auto ctx = package.context();
  engine::log::Capture quiet;
  ASSERT_TRUE(MyAppConfig::load(*ctx));
  EXPECT_TRUE(HallConfig::isNeedUpdate(*ctx));
  ctx->conf.TOTAL_UPDATE = false;
  EXPECT_FALSE(HallConfig::isNeedUpdate(*ctx));
  // Switched on again so that the missing file is the only possible reason for the false below.
  ctx->conf.TOTAL_UPDATE = true;
  package.remove("res/app/MyAppConfig.json");
  // The file was there during loading. The answer changes because isNeedUpdate() looks for it on
  // each call and does not remember an earlier result.
  EXPECT_FALSE(HallConfig::isNeedUpdate(*ctx));
}

}  // namespace
}  // namespace hall
