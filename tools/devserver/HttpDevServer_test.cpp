// The client's JSON requests against the local web services, through the
// endpoint table as a deployment would fill it.
#include "tools/devserver/HttpDevServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/HttpUtil.h"
#include "engine/base/Log.h"

namespace {

using engine::Value;
using hall::HttpEvent;
using hall::HttpUrl;
using hall::HttpUtil;
using namespace std::chrono_literals;

// Runs real HTTP exchanges between the client and a server started in the same process. The
// fixture points the listed host roles at that server and builds the address table from them, so a
// test names a table key and run() makes one request of it. run() polls the client until an event
// other than progress arrives and hands back its name, status, error code and parsed body. Tests
// compare this with the reply they expect and, through waitFor(), with what the server recorded.
// The last test uses no table and checks held() against three kinds of hold.
struct Answer {
  std::string name;
  long status = 0;
  int errorCode = 0;
  std::optional<Value> json;
};

class HttpDevServerTest : public ::testing::Test {
 protected:
  HttpDevServerTest() {
    EXPECT_TRUE(server.start()) << server.error();
    Value hosts = Value::record();
    for (const char* role : {"customerService", "serviceCenter", "update", "webPage", "pay", "oauth"})
      hosts[role] = server.url();
    // Product 102 and the internalTest host set must match the arguments of build() below; this
    // record holds no hosts for another product or environment.
    Value settings = Value::record(
        {{"groups", Value::list({Value::record({{"products", Value::list({102})}, {"internalTest", hosts}})})}});
    urls = HttpUrl::build(settings, 102, HttpUrl::kInternalTest);
  }

  // One request to a table key, polled as the frame loop does.
  Answer run(std::string_view key, const std::function<bool(HttpUtil&, HttpUtil::Callback)>& send,
             hall::HttpSettings settings = {}) {
    Answer out;
    HttpUtil http(client, urls.get(key).value_or(""), settings);
    bool done = false;
    EXPECT_TRUE(send(http, [&](std::int64_t, const HttpEvent& e) {
      // Progress precedes the result; taking it for the answer would end the loop with no status
      // yet.
      if (e.name == HttpEvent::kProgress) return;
      out.name = std::string(e.name);
      out.status = e.status;
      out.errorCode = e.errorCode;
      // A body that is not JSON leaves this empty, so tests assert on json before they dereference
      // it.
      out.json = Value::parseJson(e.text);
      done = true;
    }));
    // A ceiling against a hang. When it passes, done is still false and the check after the loop
    // reports it.
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      client.wait(5ms);
      client.poll();
    }
    EXPECT_TRUE(done);
    return out;
  }
  Answer getMaintenance(std::int64_t gameId) {
    return run(HttpUrl::CHECK_SERVER, [&](HttpUtil& h, auto cb) { return h.get("gameId", Value(gameId), cb); });
  }

  // Members are destroyed in reverse order: the client and its connections go before the server,
  // and the log capture outlasts both.
  engine::log::Capture quiet;
  devserver::HttpDevServer server;
  engine::HttpClient client;
  HttpUrl urls;
};

TEST_F(HttpDevServerTest, MaintenanceStateOfTheHallAndOfAGame) {
  Answer a = getMaintenance(0);
  EXPECT_EQ(a.name, "completed");
  EXPECT_EQ(a.status, 200);
  ASSERT_TRUE(a.json);
  EXPECT_EQ((*a.json)["CurrentStatus"], Value(0));
  auto seen = server.waitFor("/api/NoticeMaintenance/GetMaintainingStateByGameId");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->params.find("gameId")->second, "0");

  // State is kept per game id: game 7 goes into maintenance while id 0, the hall, must still
  // answer 0 at the end of the test.
  server.setMaintenance(7, 1, "1700000000", "1700003600");
  Answer m = getMaintenance(7);
  ASSERT_TRUE(m.json);
  EXPECT_EQ((*m.json)["CurrentStatus"], Value(1));
  EXPECT_EQ((*m.json)["StartMaintainingTime"], Value("1700000000"));
  EXPECT_EQ((*m.json)["EndMaintainingTime"], Value("1700003600"));
  EXPECT_EQ((*getMaintenance(0).json)["CurrentStatus"], Value(0));
}

TEST_F(HttpDevServerTest, WeChatAuthorisationPair) {
  Value tokenReq = Value::record({{"authType", 2}, {"authInfo", Value::record({{"code", "abc"}})}, {"channelKey", "k"}});
  Answer t = run(HttpUrl::GET_ACCESS_TOKEN, [&](HttpUtil& h, auto cb) { return h.post(tokenReq, cb); });
  ASSERT_TRUE(t.json);
  EXPECT_EQ((*t.json)["code"], Value(0));
  std::string token = (*t.json)["authRet"].getString("access_token");
  // The development token is derived from the code sent, "abc" giving "dev-access-abc", and is
  // passed on in the second request as a real client would do.
  EXPECT_EQ(token, "dev-access-abc");
  auto seen = server.waitFor("/api/oauth/getaccesstoken");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->contentType, "application/json");
  // Comparing parsed values rather than text keeps the check independent of whitespace in the
  // body.
  EXPECT_EQ(Value::parseJson(seen->body), tokenReq);

  Value infoReq = Value::record({{"authType", 2}, {"authID", "dev-openid"}, {"authToken", token}, {"channelKey", "k"},
                                 {"extData", ""}});
  Answer u = run(HttpUrl::GET_USER_INFOR, [&](HttpUtil& h, auto cb) { return h.post(infoReq, cb); });
  ASSERT_TRUE(u.json);
  EXPECT_EQ((*u.json)["code"], Value(0));
  EXPECT_FALSE((*u.json).getString("nickName").empty());

  // An empty record lacks the fields of the request above; the refusal is read from "code" inside
  // the JSON, not from the HTTP status.
  Answer bad = run(HttpUrl::GET_USER_INFOR, [&](HttpUtil& h, auto cb) { return h.post(Value::record(), cb); });
  EXPECT_EQ((*bad.json)["code"], Value(500));
}

TEST_F(HttpDevServerTest, RechargeHandsBackThePayPage) {
  Answer r = run(HttpUrl::RECHARGE_ANY, [&](HttpUtil& h, auto cb) { return h.post(Value::record({{"amount", 10}}), cb); });
  ASSERT_TRUE(r.json);
  EXPECT_EQ((*r.json)["code"], Value(0));
  std::string page = (*r.json).getString("data");
  EXPECT_EQ(page, server.url("/pay/page?order=1"));
  // The browser opens the page with a plain GET.
  long status = 0;
  engine::HttpRequest req;
  // The page address is already absolute, so the engine client takes it directly, without the
  // table.
  req.url = page;
  bool done = false;
  client.start(req, {[&](const engine::HttpResponse& resp) {
                       status = resp.status;
                       done = true;
                     },
                     {}});
  // 3000 rounds of up to 5 ms bound the wait at about 15 s; without a response, status stays 0 and
  // the check below fails.
  for (int i = 0; i < 3000 && !done; ++i) {
    client.wait(5ms);
    client.poll();
  }
  EXPECT_EQ(status, 200);
}

TEST_F(HttpDevServerTest, OverridesAndSilence) {
  server.answer("POST", "/recharge/pay", 500, "down", "text/plain");
  Answer r = run(HttpUrl::RECHARGE_ANY, [&](HttpUtil& h, auto cb) { return h.post(Value::record(), cb); });
  // "completed" means that a response arrived, whatever its status: a 500 is not a "failed" event.
  EXPECT_EQ(r.name, "completed");
  EXPECT_EQ(r.status, 500);

  server.setSilent(true);
  hall::HttpSettings quick;
  // The silent server sends nothing, so the client's own limit has to end the request; 300 ms
  // keeps that short.
  quick.totalTimeout = 300ms;
  Answer s = run(HttpUrl::CHECK_SERVER, [&](HttpUtil& h, auto cb) { return h.get("gameId", Value(0), cb); }, quick);
  EXPECT_EQ(s.name, "failed");
  EXPECT_EQ(s.errorCode, CURLE_OPERATION_TIMEDOUT);
}

}  // namespace

namespace {

// held() counts a request while its hold is on and stops the moment the
// hold is lifted, before the handler wakes: a test's clock never runs past
// an answer on its way.
TEST(HttpDevServerHeld, CountsOnlyRequestsKeptUnansweredOnPurpose) {
  engine::log::Capture quiet;
  devserver::HttpDevServer server;
  ASSERT_TRUE(server.start()) << server.error();
  engine::HttpClient client;
  struct Case {
    const char* name;
    engine::HttpRequest request;
    std::function<void(bool)> hold;
  };
  // Each request must be one that its hold covers, and hold(false) must bring back a reply with
  // status 200, which the last check of the loop expects.
  const Case cases[] = {
      {"silence", {.url = server.url("/cityjson")}, [&](bool on) { server.setSilent(on); }},
      {"silent image", {.url = server.url("/img/a.png")},
       [&](bool on) { server.setImageFault("/img/a.png", on ? devserver::ImageFault::Silence : devserver::ImageFault::None); }},
      {"silent check", {.method = engine::HttpRequest::Method::Post, .url = server.url(devserver::HttpDevServer::kCheckPath)},
       [&](bool on) { server.setCheckReply({.silent = on}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.hold(true);
    // The hold alone counts for nothing: no request has been sent yet.
    EXPECT_EQ(server.held(), 0u);
    // Zero also means "not answered yet" to the second loop. It is declared per case so that the
    // 200 of an earlier case cannot end that loop.
    long status = 0;
    client.start(c.request, {.onComplete = [&](const engine::HttpResponse& r) { status = r.status; }});
    // One deadline covers both loops, the wait for the hold and the wait for the answer.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (server.held() == 0 && std::chrono::steady_clock::now() < deadline) {
      client.wait(5ms);
      client.advance();
    }
    EXPECT_EQ(server.held(), 1u);
    EXPECT_EQ(client.underWay(), 1u);
    c.hold(false);
    EXPECT_EQ(server.held(), 0u);
    while (status == 0 && std::chrono::steady_clock::now() < deadline) {
      client.wait(5ms);
      client.poll();
    }
    EXPECT_EQ(status, 200);
  }
}

}  // namespace
