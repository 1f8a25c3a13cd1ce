// The public-IP lookup against the local web server, with the hall
// connection of the running client open on the local hall server.
#include "app/hall/base/third/OutsideIPUtil.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

class OutsideIPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.start()) << web.error();
    // The server must already be running, since its URL goes into the settings. The limit of one
    // second is what ends the lookup in the silent case.
    settings(R"({"totalTimeoutSeconds": 1, "publicIp": ")" + web.url() + "\"}");
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "writable/"));
    // The temporary folder comes first, so the settings written there are found ahead of any in
    // the package.
    ctx->files.setSearchPaths({dir / "res/", std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
  }
  void TearDown() override {
    // The context goes first because its network was built on the director, which must still be
    // there. The servers are members and outlast both.
    ctx.reset();
    director.end();
  }
  void settings(const std::string& json) {
    engine::FileUtils::createDirectories(dir / "res/app/config");
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "res/app/config/HttpEndpoints.json", json));
  }
  // Frames on the manual clock; the servers and the lookup's client settle
  // between them. A held lookup ends on curl's real clock (1 s here): each
  // frame then gives it up to 10 ms.
  bool pumpUntil(const std::function<bool()>& done, int frames = 400) {
    for (int i = 0; i < frames && !done(); ++i) {
      clock.advance(0.1);
      // Built anew for each frame because the hall server and the lookup appear during a test:
      // openHall pumps before any lookup exists. With 10 ms a frame, 400 frames allow about 4 s
      // for a lookup limited to 1 s.
      devserver::testing::Peers peers;
      peers.heldStep = std::chrono::milliseconds(10);
      if (hallServer) peers.servers.push_back(hallServer.get());
      if (ctx->outsideIp) peers.clients.push_back(&ctx->outsideIp->http());
      peers.add(web);
      (void)peers.settle();
    }
    return done();
  }
  // The hall core's network with the hall connection open.
  void openHall() {
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    hallServer = std::make_unique<devserver::DevServer>(ctx->network->protocol());
    ASSERT_TRUE(hallServer->start()) << hallServer->error();
    ASSERT_TRUE(ctx->network->connections().connect2Server("LOBBY_SERVER", "127.0.0.1", hallServer->hall().port()));
    ASSERT_TRUE(pumpUntil([&] { return ctx->network->connections().isConnectSvr("LOBBY_SERVER") == true; }));
  }
  // Stays false when load started nothing, so a wait on it fails instead of passing for a finished
  // lookup.
  bool lookupEnded() { return ctx->outsideIp && !ctx->outsideIp->running(); }
  std::size_t reports() const {
    std::size_t n = 0;
    // Adds 1 for each message of that name. Needs the hall server, so openHall must have run.
    for (const auto& r : hallServer->hall().received()) n += r.name == "CS_C2H_UpdateIp_Req";
    return n;
  }

  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::DevServer> hallServer;
  std::unique_ptr<AppContext> ctx;
};

TEST_F(OutsideIPTest, ReplyFirstIsStoredAndNothingIsSent) {
  openHall();
  web.setPublicIp("203.0.113.5");
  // Nobody has asked for the address yet. That is the difference from the next test: the reply is
  // only stored, and asking for it afterwards sends no report.
  OutsideIPUtil::load(*ctx);
  ASSERT_TRUE(pumpUntil([&] { return lookupEnded(); }));
  ASSERT_TRUE(ctx->g_PhoneIP);
  EXPECT_EQ(ctx->phoneInfo.getPhoneIP(), "203.0.113.5");
  EXPECT_FALSE(ctx->g_aready_login_ip);
  // Leaves time for a late report before counting.
  pumpUntil([] { return false; }, 5);
  EXPECT_EQ(reports(), 0u);
  auto seen = web.waitFor("/cityjson");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "GET");
  EXPECT_EQ(seen->params.find("ie")->second, "utf-8");
  EXPECT_EQ(web.received().size(), 1u);
}

TEST_F(OutsideIPTest, AskedFirstTheReplyBringsExactlyOneReportOnTheHallConnection) {
  openHall();
  web.setPublicIp("203.0.113.6");
  // Asking too early returns an empty string, but it also means a report is due once the address
  // is known.
  EXPECT_EQ(ctx->phoneInfo.getPhoneIP(), "");
  OutsideIPUtil::load(*ctx);
  OutsideIPUtil::load(*ctx);  // started once
  ASSERT_TRUE(pumpUntil([&] { return lookupEnded(); }));
  auto report = hallServer->hall().waitFor("CS_C2H_UpdateIp_Req");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->msgs["m_strIP"], engine::Value("203.0.113.6"));
  // Ten more frames, so a second report would be counted too. The single web request below shows
  // that the repeated load had no effect.
  pumpUntil([] { return false; }, 10);
  EXPECT_EQ(reports(), 1u);
  EXPECT_EQ(web.received().size(), 1u);
}

TEST_F(OutsideIPTest, Ipv6AddressIsAccepted) {
  openHall();
  web.setPublicIp("2001:db8::7");
  EXPECT_EQ(ctx->phoneInfo.getPhoneIP(), "");
  OutsideIPUtil::load(*ctx);
  // The comma runs the frames first and drops their result; if the lookup never ended, the report
  // is absent and the next check fails.
  auto report = (pumpUntil([&] { return lookupEnded(); }), hallServer->hall().waitFor("CS_C2H_UpdateIp_Req"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->msgs["m_strIP"], engine::Value("2001:db8::7"));
}

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores. The arrange functions capture nothing, which lets them be plain function pointers.
struct FailureCase {
  const char* name;
  void (*arrange)(devserver::HttpDevServer&);
};
const FailureCase kFailures[] = {
    {"NotFound", [](devserver::HttpDevServer& w) { w.answer("GET", "/cityjson", 404, "not here", "text/plain"); }},
    {"TimeOut", [](devserver::HttpDevServer& w) { w.setSilent(true); }},
    {"CipWithATail", [](devserver::HttpDevServer& w) { w.setPublicIp("1.2.3.4;x"); }},
    {"CipANumber",
     [](devserver::HttpDevServer& w) {
       // A well-formed reply whose address is a bare number instead of a string. The page in the
       // last case has status 200 and contains a valid address, so only its form is wrong.
       w.answer("GET", "/cityjson", 200, R"(var returnCitySN = {"cip": 1234, "cid": "00"};)");
     }},
    {"NotTheReplyForm",
     [](devserver::HttpDevServer& w) { w.answer("GET", "/cityjson", 200, "<html>1.2.3.4</html>", "text/html"); }},
};

// OutsideIPTest already derives from Test, so only the parameter interface is added.
class OutsideIPFailureTest : public OutsideIPTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OutsideIPFailureTest, StoresAndSendsNothing) {
  openHall();
  GetParam().arrange(web);
  // Asked first on purpose: from here a stored address would be reported, which gives the check
  // for zero reports its meaning.
  EXPECT_EQ(ctx->phoneInfo.getPhoneIP(), "");
  OutsideIPUtil::load(*ctx);
  ASSERT_TRUE(pumpUntil([&] { return lookupEnded(); }));
  pumpUntil([] { return false; }, 5);
  EXPECT_FALSE(ctx->g_PhoneIP);
  EXPECT_EQ(ctx->phoneInfo.getPhoneIP(), "");
  EXPECT_EQ(reports(), 0u);
  EXPECT_EQ(web.received().size(), 1u);  // no retry
}

INSTANTIATE_TEST_SUITE_P(Lookups, OutsideIPFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(OutsideIPTest, OnlyTheEventsAndTheAddressReachTheLog) {
  engine::log::Capture log;
  // The marker goes into the place name of the reply. The loop below then finds any log line that
  // repeats that name or the raw reply, while the two checks before it make sure that something
  // was logged at all.
  web.setPublicIp("203.0.113.8", "MARKER-place-name");
  OutsideIPUtil::load(*ctx);
  ASSERT_TRUE(pumpUntil([&] { return lookupEnded(); }));
  EXPECT_TRUE(log.contains("203.0.113.8"));
  EXPECT_TRUE(log.contains("completed"));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("MARKER"), std::string::npos) << line;
    EXPECT_EQ(line.find("returnCitySN"), std::string::npos) << line;
  }
}

TEST_F(OutsideIPTest, NoSettingStartsNothing) {
  // Replaces the settings from SetUp before load is called. Without an address to ask, no lookup
  // object is made, and the log names the setting that is needed.
  settings(R"({"caFile": ""})");
  engine::log::Capture log;
  OutsideIPUtil::load(*ctx);
  EXPECT_FALSE(ctx->outsideIp);
  EXPECT_TRUE(log.contains("publicIp"));
  EXPECT_TRUE(web.received().empty());
}

}  // namespace
}  // namespace hall
