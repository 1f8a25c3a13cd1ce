// WeChat authorisation against the local OAuth pair: the host's code, the
// two posts, the record, the loading dialogs and every failure's toast.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/hall/base/third/WechatAuthorize.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/testsupport/EngineHarness.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

namespace host = native::host;
using engine::Value;

constexpr std::string_view kCode = "CODE-wx-77a1";
constexpr std::string_view kTokenPath = "/api/oauth/getaccesstoken", kUserPath = "/api/oauth/getuserinfo";

// Timers follow `h.clock`, which moves only when a test advances it, while the posts travel over a
// real local HTTP connection. Tests that expect a post must therefore pump, and those that expect
// only a toast can just advance the clock.
class WechatTest : public ::testing::Test {
 protected:
  // Declared first, so it is built before the other members and destroyed after them.
  engine::log::Capture log;
  engine::testing::EngineHarness h;
  devserver::HttpDevServer web;
  engine::HttpClient http;
  native::FakeBridge bridge{native::TargetPlatform::Android};
  std::optional<WxUserInfor> record;
  std::vector<std::string> screen;  // toasts and loading dialogs, in order
  std::vector<bool> answers;

  void SetUp() override {
    ASSERT_TRUE(web.start()) << web.error();
    // This answers the request call itself with an empty value. The code comes later, through
    // hostAnswers.
    bridge.answerValue(host::android::WXPay, host::method::wechatLogin, Value());
  }

  // An empty base means the local server. The short timeouts keep the unanswered case quick.
  // Toasts and loading dialogs go into one list, so their order relative to each other can be
  // checked.
  WechatAuthorize::Deps deps(std::string base = {}) {
    if (base.empty()) base = web.url();
    HttpSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(500);
    settings.totalTimeout = std::chrono::milliseconds(1000);
    return {.bridge = bridge,
            .scheduler = h.director.scheduler(),
            .http = http,
            .settings = settings,
            .tokenUrl = base + std::string(kTokenPath),
            .userUrl = base + std::string(kUserPath),
            .sdkType = 7,
            .channelId = "1020001001",
            .record = record,
            .toast = [this](std::string_view t) { screen.push_back("toast " + std::string(t)); },
            .showLoading =
                [this](std::string_view t, double s) {
                  // The seconds are cut to a whole number, so 30.0 is recorded as "30".
                  screen.push_back("loading " + std::string(t) + " " + std::to_string(static_cast<int>(s)));
                },
            .removeLoading = [this] { screen.push_back("loading gone"); }};
  }
  void start(std::string base = {}) {
    WechatAuthorize::start(deps(std::move(base)), [this](bool ok) { answers.push_back(ok); });
  }
  // The host answers the code request.
  void hostAnswers(std::string_view result) {
    // The callback is filed under a different host class on each platform. Its answer is JSON text
    // wrapped in a Value, not the record itself.
    const int target = bridge.targetPlatform();
    ASSERT_TRUE(
        bridge.answerCallback(target == native::TargetPlatform::Android ? host::android::WXPay : host::ios::PhoneInfo,
                              host::method::wechatLogin, Value(Value::record({{"result", result}}).dump())));
  }
  // Each pass polls the HTTP client, moves the clock by a sixtieth of a second and lets both ends
  // settle; 400 passes are about 6.7 s of game time. `done` is asked once more at the end, so it
  // must have no side effects.
  bool pumpUntil(const std::function<bool()>& done, int frames = 400) {
    const auto peers = devserver::testing::Peers::of(http, web);
    for (int i = 0; i < frames && !done(); ++i) {
      http.poll();
      h.clock.advance(1.0 / 60);
      (void)peers.settle();
    }
    return done();
  }
  // Looks for the code, the ids and the tokens in every captured line. "dev-access-" is enough as
  // a prefix, and "authInfo" would reveal a logged request body.
  void expectNoSecretLogged() {
    for (const auto& line : log.lines())
      for (std::string_view s : {kCode, std::string_view("dev-openid"), std::string_view("dev-access-"),
                                 std::string_view("dev-refresh"), std::string_view("authInfo")})
        EXPECT_EQ(line.find(s), std::string::npos) << line;
  }
};

TEST_F(WechatTest, SuccessFillsTheRecordAndTheServerGetsTheFields) {
  // Starting from a filled record shows that start() replaces it instead of merging: the old
  // openid must be gone before the host has answered.
  record = WxUserInfor{.openid = "old", .token = "old", .refresh_token = {}, .wx_loginType = 2};
  start();
  EXPECT_EQ(record->wx_loginType, 1);  // replaced at the start
  EXPECT_TRUE(record->openid.empty());
  const auto* call = bridge.lastCall(host::android::WXPay, host::method::wechatLogin);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->signature, host::sig::Callback);
  hostAnswers(kCode);
  h.clock.advance(0.9);
  EXPECT_TRUE(web.received().empty());  // the post waits 1 s
  ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(record->openid, "dev-openid");
  // The local server builds the access token from the code it was sent, so this match proves that
  // the host's code arrived there.
  EXPECT_EQ(record->token, "dev-access-" + std::string(kCode));
  EXPECT_EQ(record->refresh_token, "dev-refresh");
  EXPECT_EQ(record->nickName, "开发玩家");
  EXPECT_EQ(record->wx_loginType, 1);
  // Each post has its own dialog, and the first is taken down before the second goes up.
  EXPECT_EQ(screen, (std::vector<std::string>{"loading 正在连接服务器... 30", "loading gone",
                                              "loading 正在请求数据... 30", "loading gone"}));

  auto token = web.waitFor(kTokenPath);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->contentType, "application/json");
  auto body = Value::parseJson(token->body);
  ASSERT_TRUE(body);
  // The type and the channel key are the sdkType and channelId given in deps().
  EXPECT_EQ((*body)["authType"], Value(7));
  EXPECT_EQ((*body)["authInfo"].getString("code"), kCode);
  EXPECT_EQ((*body)["channelKey"], Value("1020001001"));
  // The second post has to carry the openid and token that the first one returned.
  auto user = Value::parseJson(web.waitFor(kUserPath)->body);
  EXPECT_EQ(user->getString("authID"), "dev-openid");
  EXPECT_EQ(user->getString("authToken"), record->token);
  EXPECT_EQ((*user)["extData"], Value(""));
  expectNoSecretLogged();
}

TEST_F(WechatTest, TheHostsRefusalsFailWithTheirToastATenthLater) {
  struct Case {
    std::string result, toast;
  };
  for (const Case& c : {Case{"1", "微信授权已取消！"}, Case{"0", "您的手机没有安装微信，请下载安装后重试！"},
                        Case{"2", "微信授权出错！"}}) {
    // All rounds share one fixture, so what the previous round left has to be cleared.
    answers.clear();
    screen.clear();
    start();
    hostAnswers(c.result);
    EXPECT_EQ(answers, std::vector<bool>{false}) << c.result;
    // The caller hears of the refusal inside the host's callback, while the toast waits for the
    // clock.
    EXPECT_TRUE(screen.empty());
    h.clock.advance(0.1);
    EXPECT_EQ(screen, std::vector<std::string>{"toast " + c.toast});
  }
  // Not JSON, or a result that is not text: an authorisation error.
  for (Value answer : {Value("not json"), Value(R"({"result":5})")}) {
    answers.clear();
    screen.clear();
    start();
    bridge.answerCallback(host::android::WXPay, host::method::wechatLogin, answer);
    h.clock.advance(0.1);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(screen, std::vector<std::string>{"toast 微信授权出错！"});
  }
  // None of the five refusals gets as far as the first post.
  EXPECT_TRUE(web.received().empty());
}

TEST_F(WechatTest, DesktopFailsAtOnceAsNotInstalled) {
  bridge.setTargetPlatform(native::TargetPlatform::Linux);
  start();
  EXPECT_EQ(answers, std::vector<bool>{false});
  // The failure comes before the host is asked at all.
  EXPECT_TRUE(bridge.calls().empty());
  h.clock.advance(0.1);
  EXPECT_EQ(screen, std::vector<std::string>{"toast 您的手机没有安装微信，请下载安装后重试！"});
}

TEST_F(WechatTest, IosAsksPhoneInfoWithTheCallbackAsNum1) {
  bridge.setTargetPlatform(native::TargetPlatform::IPhone);
  bridge.answerValue(host::ios::PhoneInfo, host::method::wechatLogin, Value());
  start();
  const auto* call = bridge.lastCall(host::ios::PhoneInfo, host::method::wechatLogin);
  ASSERT_TRUE(call);
  // On iOS the callback's number travels as an argument, so it must name a callback the bridge
  // really holds.
  ASSERT_TRUE(bridge.hasCallback(static_cast<int>(call->args.getInt("num1"))));
  hostAnswers("1");
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(WechatTest, BadRepliesFailWithTheirCodes) {
  const std::string goodToken = R"({"code":0,"authRet":{"access_token":"tok","openid":"oid"}})";
  const std::string goodUser = R"({"code":0,"nickName":"n"})";
  struct Case {
    int tokenStatus;
    std::string tokenBody;
    int userStatus;
    std::string userBody, toast;
  };
  // The first five rows fail at the token post, the last three at the user post. A zero code is
  // not enough if the openid is empty, and a code sent as text still counts. An unreadable token
  // reply is an authorisation error, but an unreadable user reply counts as a failed connection,
  // as do the statuses 502 and 500.
  const std::vector<Case> cases{
      {200, R"({"code":0,"authRet":{"access_token":"t","openid":""}})", 200, goodUser, "微信授权出错！"},
      {200, R"({"code":"3","authRet":{"access_token":"t","openid":"o"}})", 200, goodUser, "微信授权出错！"},
      {200, R"({"code":0})", 200, goodUser, "微信授权出错！"},
      {200, "<html>", 200, goodUser, "微信授权出错！"},
      {502, "{}", 200, goodUser, "连接服务器失败，请稍后重试！"},
      {200, goodToken, 500, R"({"code":0})", "连接服务器失败，请稍后重试！"},
      {200, goodToken, 200, R"({"code":500})", "微信授权出错！"},
      {200, goodToken, 200, "nope", "连接服务器失败，请稍后重试！"},
  };
  for (const Case& c : cases) {
    web.answer("POST", std::string(kTokenPath), c.tokenStatus, c.tokenBody);
    web.answer("POST", std::string(kUserPath), c.userStatus, c.userBody);
    answers.clear();
    screen.clear();
    start();
    hostAnswers(kCode);
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); })) << c.tokenBody;
    h.clock.advance(0.1);
    EXPECT_EQ(answers, std::vector<bool>{false}) << c.tokenBody << " " << c.userBody;
    ASSERT_FALSE(screen.empty());
    // Loading dialogs may come before it, so only the last entry is compared.
    EXPECT_EQ(screen.back(), "toast " + c.toast) << c.tokenStatus << c.tokenBody << c.userStatus << c.userBody;
  }
  expectNoSecretLogged();
}

TEST_F(WechatTest, CodeZeroAsTextAndNoNicknameStillSucceed) {
  web.answer("POST", std::string(kTokenPath), 200, R"({"code":"0","authRet":{"access_token":"tok","openid":"oid"}})");
  web.answer("POST", std::string(kUserPath), 200, R"({"code":0,"headImgUrl":"http://127.0.0.1/h.png"})");
  start();
  hostAnswers(kCode);
  ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers, std::vector<bool>{true});
  // The two missing fields end differently: an absent nickname stays nullopt, an absent refresh
  // token becomes empty text.
  EXPECT_EQ(record->nickName, std::nullopt);
  EXPECT_EQ(record->headImgUrl, "http://127.0.0.1/h.png");
  EXPECT_EQ(record->refresh_token, "");
}

TEST_F(WechatTest, NoAnswerFailsWithThree) {
  web.setSilent(true);
  start();
  hostAnswers(kCode);
  // The limit is doubled because the failure has to wait for the request to time out.
  ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }, 800));
  h.clock.advance(0.1);
  EXPECT_EQ(screen.back(), "toast 连接服务器失败，请稍后重试！");
  web.setSilent(false);
}

TEST_F(WechatTest, PlainHttpToAnOutsideHostSendsNothing) {
  start("http://192.0.2.10:9080");
  hostAnswers(kCode);
  // The address is turned down only when the one-second delay before the post has run out. No
  // loading dialog is shown, so the toast is the sole entry.
  h.clock.advance(1.0);
  EXPECT_EQ(answers, std::vector<bool>{false});
  h.clock.advance(0.1);
  EXPECT_EQ(screen, std::vector<std::string>{"toast 连接服务器失败，请稍后重试！"});
  EXPECT_TRUE(web.received().empty());
}

TEST(WechatAuthorizeBase, HttpsOrLoopbackOnly) {
  struct Case {
    std::string url;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"https://oauth.example.com/api", true},
                                         {"http://127.0.0.1:9080/api", true},
                                         {"http://127.9.3.1/api", true},
                                         {"http://localhost:80/x", true},
                                         {"http://[::1]:9080/x", true},
                                         {"http://example.com/api", false},
                                         {"http://127.0.0.1.evil.com/api", false},
                                         {"http://127.0.0.1@evil.com/api", false},
                                         {"http://128.0.0.1/", false},
                                         {"ftp://127.0.0.1/", false},
                                         {"", false}})
    EXPECT_EQ(WechatAuthorize::acceptableBase(c.url), c.ok) << c.url;
}

}  // namespace
}  // namespace hall
