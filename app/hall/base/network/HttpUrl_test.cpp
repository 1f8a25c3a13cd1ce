/*
 * Builds endpoint tables from settings made in memory and compares the addresses looked up in
 * them. Each base address carries its role and its group's tag in the host name, so an expected
 * string shows which base was picked. The cases vary product, server type and review flag, then
 * the configuration overload, the full key list and an unusable base. The last test leaves the
 * made-up settings and reads the packaged file through loadSettings().
 */
#include "app/hall/base/network/HttpUrl.h"

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

using engine::Value;
using hall::HttpUrl;

namespace {

// The serviceCenter role gets a host of its own here, so that a mix-up with customerService or
// update would show in the result. Only webPage ends in a slash, to exercise its removal when the
// path is joined.
Value hosts(const std::string& tag) {
  return Value::record({{"customerService", "https://cs." + tag},
                        {"serviceCenter", "https://sc." + tag},
                        {"update", "https://up." + tag},
                        {"webPage", "https://web." + tag + "/"},
                        {"pay", "https://pay." + tag},
                        {"oauth", "https://oauth." + tag}});
}

// Both groups share the "nc" hosts on internal test and differ only on production, "a" against
// "b". Products 249 and 103 therefore expect the same internal-test addresses, while 102 and 248
// part on production.
Value settings() {
  return Value::record({
      {"groups", Value::list({
                     Value::record({{"products", Value::list({102, 247, 249})},
                                    {"internalTest", hosts("nc")},
                                    {"production", hosts("a")}}),
                     Value::record({{"products", Value::list({103, 248})},
                                    {"internalTest", hosts("nc")},
                                    {"production", hosts("b")}}),
                 })},
      {"review", Value::record({{"pay", "https://review"}, {"oauth", "https://review-oauth"}})},
  });
}

TEST(HttpUrlTest, TablesByProductGroupAndServerType) {
  struct Case {
    std::optional<int> product;
    int serverType;
    bool review;
    std::optional<std::string> checkServer, recharge;
  };
  const std::string check = "/api/NoticeMaintenance/GetMaintainingStateByGameId";
  const Case cases[] = {
      {102, HttpUrl::kProduction, false, "https://cs.a" + check, "https://pay.a/recharge/pay"},
      {249, HttpUrl::kInternalTest, false, "https://cs.nc" + check, "https://pay.nc/recharge/pay"},
      {248, HttpUrl::kProduction, false, "https://cs.b" + check, "https://pay.b/recharge/pay"},
      {103, HttpUrl::kInternalTest, false, "https://cs.nc" + check, "https://pay.nc/recharge/pay"},
      // The review build pays elsewhere on production only.
      {102, HttpUrl::kProduction, true, "https://cs.a" + check, "https://review/recharge/pay"},
      {102, HttpUrl::kInternalTest, true, "https://cs.nc" + check, "https://pay.nc/recharge/pay"},
      // Empty tables.
      {102, HttpUrl::kExternalTest, false, std::nullopt, std::nullopt},
      {555, HttpUrl::kProduction, false, std::nullopt, std::nullopt},
      {std::nullopt, HttpUrl::kProduction, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.product.value_or(-1) << " type " << c.serverType << " review " << c.review);
    HttpUrl t = HttpUrl::build(settings(), c.product, c.serverType, c.review);
    EXPECT_EQ(t.get(HttpUrl::CHECK_SERVER), c.checkServer);
    EXPECT_EQ(t.get(HttpUrl::RECHARGE_ANY), c.recharge);
    // With these settings a table is all or nothing: nine endpoints when the product and server
    // type have hosts, otherwise none.
    EXPECT_EQ(t.size(), c.checkServer ? 9u : 0u);
  }
}

// The review build's WeChat sign-in goes to the review OAuth host on both
// server types; other builds keep their group's.
TEST(HttpUrlTest, ReviewBuildTakesTheReviewOauthHost) {
  for (int type : {HttpUrl::kProduction, HttpUrl::kInternalTest}) {
    HttpUrl t = HttpUrl::build(settings(), 102, type, true);
    EXPECT_EQ(t.get(HttpUrl::GET_ACCESS_TOKEN), "https://review-oauth/api/oauth/getaccesstoken");
    EXPECT_EQ(t.get(HttpUrl::GET_USER_INFOR), "https://review-oauth/api/oauth/getuserinfo");
  }
  // Same product and server type without the flag, to show that the flag alone moves the host.
  EXPECT_EQ(HttpUrl::build(settings(), 102, HttpUrl::kProduction, false).get(HttpUrl::GET_USER_INFOR),
            "https://oauth.a/api/oauth/getuserinfo");
}

// Product 248 on production would pay at the "b" host, but IS_IOS_TS moves it to the review host.
// Changing CurServerType and building again gives an empty table, since WC is the external-test
// type.
TEST(HttpUrlTest, BuiltFromTheConfiguration) {
  hall::GlobalConf conf;
  conf.PRODUCT_ID = 248;
  conf.CurServerType = hall::GlobalConf::WW;
  conf.IS_IOS_TS = true;
  EXPECT_EQ(HttpUrl::build(settings(), conf).get(HttpUrl::RECHARGE_ANY), "https://review/recharge/pay");
  conf.CurServerType = hall::GlobalConf::WC;
  EXPECT_TRUE(HttpUrl::build(settings(), conf).empty());
}

TEST(HttpUrlTest, EveryKeyTakesItsHostRoleAndPath) {
  HttpUrl t = HttpUrl::build(settings(), 247, HttpUrl::kProduction);
  EXPECT_EQ(t.get(HttpUrl::RANK_URL), "https://web.a/yingkuipaihangbang/index.html");  // trailing "/" dropped
  EXPECT_EQ(t.get(HttpUrl::SERVICE_CENTER), "https://sc.a/api/Suggestion/Send");
  EXPECT_EQ(t.get(HttpUrl::DIAMOND_SHOP_PRODUCT_LIST), "https://cs.a/api/Mall/Product/List");
  EXPECT_EQ(t.get(HttpUrl::DIAMOND_SHOP_ORDER_CREATE), "https://cs.a/api/Mall/Order/Create");
  EXPECT_EQ(t.get(HttpUrl::DIAMOND_SHOP_ORDER_LIST), "https://cs.a/api/Mall/Order/List");
  EXPECT_EQ(t.get(HttpUrl::GET_ACCESS_TOKEN), "https://oauth.a/api/oauth/getaccesstoken");
  EXPECT_EQ(t.get(HttpUrl::GET_USER_INFOR), "https://oauth.a/api/oauth/getuserinfo");
}

TEST(HttpUrlTest, ABaseThatIsNoWebAddressLeavesItsKeysOut) {
  Value s = settings();
  // The file scheme makes this base unusable, and both keys of the oauth role go with it: 9 - 2 =
  // 7 remain. settings() returns a new value on each call, so the edit stays in this test.
  s["groups"].at(0)["production"]["oauth"] = "file:///etc";
  HttpUrl t = HttpUrl::build(s, 102, HttpUrl::kProduction);
  EXPECT_FALSE(t.get(HttpUrl::GET_ACCESS_TOKEN));
  EXPECT_FALSE(t.get(HttpUrl::GET_USER_INFOR));
  EXPECT_EQ(t.size(), 7u);
}

// The packaged settings: both groups complete, the suggestion box on the
// update host on internal test and on the customer-service host otherwise.
TEST(HttpUrlTest, PackagedSettingsAreComplete) {
  engine::testing::TempDir tmp;
  engine::FileUtils files(HALL_PACKAGE_DIR, tmp / "writable");
  files.setSearchPaths({"res/"});
  Value s = HttpUrl::loadSettings(files);
  for (int product : {102, 247, 249, 103, 248}) {
    for (int type : {HttpUrl::kInternalTest, HttpUrl::kProduction}) {
      // A base that is no web address drops its keys, so a count of nine also shows that the
      // packaged bases were accepted.
      EXPECT_EQ(HttpUrl::build(s, product, type).size(), 9u) << product << " " << type;
    }
  }
  for (const Value& group : s["groups"].asList()) {
    EXPECT_EQ(group["internalTest"]["serviceCenter"], group["internalTest"]["update"]);
    EXPECT_EQ(group["production"]["serviceCenter"], group["production"]["customerService"]);
  }
  // HttpSettings::fromValue() ignores a zero or negative time-out and keeps its default, so a bad
  // packaged value would otherwise pass with only a log line.
  EXPECT_GT(s.getDouble("connectTimeoutSeconds"), 0);
  EXPECT_GT(s.getDouble("totalTimeoutSeconds"), 0);
}

}  // namespace
