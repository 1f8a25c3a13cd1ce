/*
 * Runs SocketTCP against real loopback listeners, with the scheduler ticked by hand and look-ups
 * answered by a test resolver. The fixture records every event in order, so most tests compare the
 * whole list and thereby also prove that nothing extra was raised. Tests that expect silence tick
 * past the 30-tick connect time-out. One test uses a threaded resolver and the real clock to show
 * that a slow look-up does not block the frames.
 */
#include "app/hall/base/network/SocketTCP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Log.h"
#include "engine/testsupport/LocalTcpListener.h"

namespace hall {
namespace {

using engine::AddressFamily;
using engine::testing::LocalTcpListener;
using engine::testing::TcpPeer;
using Events = std::vector<std::string>;

// Owned strings, so that they compare directly with the recorded names in an Events list.
const std::string CONNECTED(SocketTCP::EVENT_CONNECTED), CLOSE(SocketTCP::EVENT_CLOSE),
    CLOSED(SocketTCP::EVENT_CLOSED), FAILURE(SocketTCP::EVENT_CONNECT_FAILURE);

class SocketTCPTest : public ::testing::Test {
 protected:
  // Retry is off, so no automatic reconnect adds events. The recorders are registered first and
  // therefore log an event before a listener added later by a test acts on it.
  std::shared_ptr<SocketTCP> make(std::uint16_t port, std::string host = "server.test") {
    auto s = SocketTCP::create(net.env, std::move(host), port, false);
    for (auto name : {SocketTCP::EVENT_CONNECTED, SocketTCP::EVENT_CLOSE, SocketTCP::EVENT_CLOSED,
                      SocketTCP::EVENT_CONNECT_FAILURE})
      s->addEventListener(name, [this](const SocketTCPEvent& e) { events.emplace_back(e.name); });
    s->addEventListener(SocketTCP::EVENT_DATA, [this](const SocketTCPEvent& e) {
      events.push_back("DATA " + std::string(e.data));
    });
    return s;
  }
  bool saw(const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  // Connects to the listener and accepts the server side.
  TcpPeer connectTo(SocketTCP& s, LocalTcpListener& server) {
    s.connect();
    // No tick has run yet, so the look-up must have ended inside connect() for a connection to be
    // waiting here.
    TcpPeer peer = server.accept();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(net.pumpUntil([&] { return saw(CONNECTED); }));
    return peer;
  }

  engine::log::Capture log;
  testing::SocketTestEnv net;
  Events events;
};

TEST_F(SocketTCPTest, ConnectRaisesConnectedAndSendsReachThePeer) {
  LocalTcpListener server;
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  ASSERT_TRUE(peer.valid());
  EXPECT_EQ(events, (Events{CONNECTED}));
  EXPECT_TRUE(s->isConnected());
  EXPECT_EQ(s->send("hello"), 5u);
  EXPECT_EQ(peer.readSome(), "hello");
}

TEST_F(SocketTCPTest, RefusedPortFailsAfterThreeSecondsWithCloseThenFailure) {
  LocalTcpListener refusing(false, false);
  auto s = make(refusing.port());
  s->connect();
  // The time-out takes 30 ticks: 29 must stay silent and the next one must fail.
  net.tick(29);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(events.empty()) << events.front();
  net.tick();
  EXPECT_EQ(events, (Events{CLOSE, FAILURE}));

  // Every attempt gets its full time.
  events.clear();
  s->connect();
  net.tick(29);
  EXPECT_TRUE(events.empty());
  net.tick();
  EXPECT_EQ(events, (Events{CLOSE, FAILURE}));
  EXPECT_FALSE(s->isConnected());
  EXPECT_EQ(s->send("x"), std::nullopt);
  EXPECT_TRUE(log.contains("SocketTCP is not connected."));
}

TEST_F(SocketTCPTest, PeerCloseDeliversLastBytesThenCloseAndClosed) {
  LocalTcpListener server;
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  peer.sendAll("bye");
  ASSERT_TRUE(peer.finish());
  ASSERT_TRUE(net.pumpUntil([&] { return saw(CLOSED); }));
  EXPECT_EQ(events, (Events{CONNECTED, "DATA bye", CLOSE, CLOSED}));
  EXPECT_FALSE(s->isConnected());
  // Neither the stopped poll timer nor a reconnect may add a fifth event.
  net.tick(10);
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(SocketTCPTest, DisconnectRaisesClosedAtOnceAndCloseWithFailureAtTheNextPoll) {
  LocalTcpListener server;
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  events.clear();
  s->disconnect();
  EXPECT_EQ(events, (Events{CLOSED}));
  EXPECT_FALSE(s->isConnected());
  net.tick();
  EXPECT_EQ(events, (Events{CLOSED, CLOSE, FAILURE}));
  // The server side sees the end of the stream as well, not just the client's own events.
  EXPECT_TRUE(peer.sawEnd());
}

TEST_F(SocketTCPTest, DisconnectThenConnectGivesOnlyTheNewAttemptsEvents) {
  LocalTcpListener server;
  auto s = make(server.port());
  TcpPeer first = connectTo(*s, server);
  events.clear();
  s->disconnect();
  s->connect();
  TcpPeer second = server.accept();
  ASSERT_TRUE(net.pumpUntil([&] { return saw(CONNECTED); }));
  net.tick(5);
  // connect() closes the old socket silently and clears the pending shutdown, so the CLOSE and
  // CONNECT_FAILURE that would follow a disconnect() do not appear.
  EXPECT_EQ(events, (Events{CLOSED, CONNECTED}));
  // The address picked at the first connect is kept: one look-up in all.
  EXPECT_EQ(net.resolver.asked().size(), 1u);
}

TEST_F(SocketTCPTest, BytesOfTwoSegmentsBetweenPollsArriveInOnePoll) {
  LocalTcpListener server;
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  events.clear();
  peer.sendAll("ab");
  peer.sendAll("cd");
  ASSERT_TRUE(peer.delivered());
  net.tick();
  // TCP keeps no message borders: both writes come out as one DATA event of four bytes.
  EXPECT_EQ(events, (Events{"DATA abcd"}));
}

TEST_F(SocketTCPTest, ListenerClosingDuringDataEndsTheRun) {
  LocalTcpListener server;
  auto s = make(server.port());
  // Runs after the recorder, hence "DATA x" before CLOSE. The poll then returns without handling
  // the peer's end, so CLOSED is not raised.
  s->addEventListener(SocketTCP::EVENT_DATA, [&](const SocketTCPEvent&) { s->close(); });
  TcpPeer peer = connectTo(*s, server);
  peer.sendAll("x");
  ASSERT_TRUE(peer.finish());  // the end is there too when the data is read
  net.tick();
  net.tick(40);
  EXPECT_EQ(events, (Events{CONNECTED, "DATA x", CLOSE}));
}

TEST_F(SocketTCPTest, ConnectsOverIPv6WhenTheAddressIsIPv6) {
  LocalTcpListener server(true);
  if (!server.valid()) GTEST_SKIP() << "no IPv6 loopback";
  // Starts from a fresh resolver, so that the IPv6 address is the only answer to pick from.
  net.resolver = {};
  net.resolver.answerAddresses({{AddressFamily::IPv6, "::1"}});
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  EXPECT_EQ(s->ipaddr(), "::1");
  EXPECT_EQ(s->send("6"), 1u);
  EXPECT_EQ(peer.readSome(), "6");
}

TEST_F(SocketTCPTest, LookUpRetriesUpToThreeTimes) {
  LocalTcpListener server;
  net.resolver = {};
  net.resolver.answerError("try again");
  net.resolver.answerAddresses({{AddressFamily::IPv4, "127.0.0.1"}});
  auto s = make(server.port());
  TcpPeer peer = connectTo(*s, server);
  // One failure and one success: two look-ups, below the limit of three, so no crash report is
  // made.
  EXPECT_EQ(net.resolver.asked().size(), 2u);
  EXPECT_TRUE(net.reports.empty());
  // The log puts a tab between the printed arguments.
  EXPECT_TRUE(log.contains("err = \ttry again"));
}

TEST_F(SocketTCPTest, LoginHostThatNeverResolvesFallsBackAfterOneCrashReport) {
  LocalTcpListener server;
  net.resolver = {};
  net.resolver.answerError("no such host");
  net.env.loginHost = "login.test";
  net.env.loginFallbackAddresses = {"127.0.0.9", "127.0.0.1"};
  net.env.getPhoneIP = [] { return std::string("203.0.113.7"); };
  net.pick = 7;  // 7 mod 2 = 1: the second address
  auto s = make(server.port(), "login.test");
  TcpPeer peer = connectTo(*s, server);
  // One prepared error serves all three tries; the fallback list comes in only after the third.
  EXPECT_EQ(net.resolver.asked().size(), 3u);
  ASSERT_EQ(net.reports.size(), 1u);
  // rfind() from position 0 tests for a prefix; the rest of the report holds a call stack, which
  // varies.
  EXPECT_EQ(net.reports[0].rfind("DNS failed|err:no such host\nip:203.0.113.7\n", 0), 0u) << net.reports[0];
  EXPECT_EQ(s->ipaddr(), "127.0.0.1");
}

TEST_F(SocketTCPTest, OtherHostThatNeverResolvesEndsInTheConnectTimeOut) {
  LocalTcpListener server;
  net.resolver = {};
  net.resolver.answerError("no such host");
  net.env.loginHost = "login.test";
  // Both addresses would reach the listener, so the time-out proves that the fallback is kept for
  // the login host.
  net.env.loginFallbackAddresses = {"127.0.0.1", "127.0.0.1"};
  auto s = make(server.port(), "hall.test");
  s->connect();
  net.tick(30);
  // With no address picked, each try uses the host name itself and fails until tick 30.
  EXPECT_EQ(events, (Events{CLOSE, FAILURE}));
  EXPECT_EQ(net.reports.size(), 1u);
  EXPECT_EQ(s->ipaddr(), "");
}

TEST_F(SocketTCPTest, PickTakesThePositionOfTheRandomNumberModuloTheCount) {
  struct Case {
    int r;
    std::string expected;
  };
  // With three addresses: 100 mod 3 = 1 gives the second, 3 mod 3 = 0 the first, 1 the second and
  // 2 the third.
  for (const Case& c : {Case{100, "127.0.0.2"}, Case{3, "127.0.0.1"}, Case{1, "127.0.0.2"}, Case{2, "127.0.0.3"}}) {
    net.resolver = {};
    net.resolver.answerAddresses({{AddressFamily::IPv4, "127.0.0.1"},
                                  {AddressFamily::IPv4, "127.0.0.2"},
                                  {AddressFamily::IPv4, "127.0.0.3"}});
    net.pick = c.r;
    auto s = make(1);
    s->connect();
    // The pick is made inside connect(), so no tick is needed and it does not matter whether port
    // 1 answers.
    EXPECT_EQ(s->ipaddr(), c.expected) << "r = " << c.r;
  }
}

TEST_F(SocketTCPTest, SocketWithoutHostRefusesToConnect) {
  auto s = make(1, "");
  s->connect();
  EXPECT_TRUE(log.contains("Host and port are necessary!"));
  net.tick(40);
  EXPECT_TRUE(events.empty());
}

// A resolver whose look-ups take real seconds on a worker thread, as a dead
// name server does.
class SleepingResolver final : public engine::Resolver {
 public:
  explicit SleepingResolver(std::chrono::milliseconds delay) : delay_(delay) {}
  ~SleepingResolver() override {
    // Destroying a thread that is still joinable ends the program, and the workers use the mutex
    // and the set of this object until they finish.
    for (auto& t : workers_) t.join();
  }
  Ticket start(std::string_view) override {
    // Counts from 1, because SocketTCP takes ticket 0 to mean that no look-up is under way.
    Ticket t = ++next_;
    workers_.emplace_back([this, t] {
      // Sleeps before taking the lock; otherwise poll() would block the frame loop for the whole
      // delay.
      std::this_thread::sleep_for(delay_);
      std::lock_guard lock(mutex_);
      done_.insert(t);
    });
    return t;
  }
  std::optional<engine::Resolution> poll(Ticket t) override {
    std::lock_guard lock(mutex_);
    if (!done_.count(t)) return std::nullopt;
    return engine::Resolution{{{AddressFamily::IPv4, "127.0.0.1"}}, {}};
  }
  // A sleeping worker is not interrupted; it runs out and is joined by the destructor.
  void cancel(Ticket) override {}

 private:
  std::chrono::milliseconds delay_;
  Ticket next_ = 0;
  std::mutex mutex_;
  std::set<Ticket> done_;
  std::vector<std::thread> workers_;
};

TEST_F(SocketTCPTest, FramesGoOnWhileANameTakesSecondsToResolve) {
  using Clock = std::chrono::steady_clock;
  LocalTcpListener server;
  SleepingResolver slow(std::chrono::milliseconds(1500));
  // Resolver and environment are declared before the socket and so destroyed after it; the
  // socket's destructor still uses the scheduler through env.
  NetworkEnv env{net.scheduler, slow};
  auto s = SocketTCP::create(env, "slow.test", server.port(), false);
  bool connected = false;
  s->addEventListener(SocketTCP::EVENT_CONNECTED, [&](const SocketTCPEvent&) { connected = true; });
  auto began = Clock::now();
  s->connect();
  // connect() must return at once although the name needs 1.5 seconds.
  EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(100));
  int frames = 0;
  auto longest = Clock::duration::zero();
  // The ten-second cap keeps a look-up that never ends from hanging the test.
  while (!connected && Clock::now() - began < std::chrono::seconds(10)) {
    auto t0 = Clock::now();
    net.tick();
    longest = std::max(longest, Clock::now() - t0);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(connected);
  EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(1500));
  // With 10 ms sleeps at most about 150 frames fit into the look-up; asking for more than 50
  // leaves room for a slow machine.
  EXPECT_GT(frames, 50);  // about 1.5 s of 10 ms frames went by during the look-up
  EXPECT_LT(longest, std::chrono::milliseconds(100));
  TcpPeer peer = server.accept();
}

TEST_F(SocketTCPTest, LookUpsThatTakeTicksKeepTheirThreeTriesAndTheFallback) {
  LocalTcpListener server;
  net.resolver = {};
  net.resolver.answerError("no such host");
  // Each look-up now takes four ticks, so the three tries end at tick 12, which is the 3 and 9
  // ticks below.
  net.resolver.holdFor(4);
  net.env.loginHost = "login.test";
  net.env.loginFallbackAddresses = {"127.0.0.1"};
  auto s = make(server.port(), "login.test");
  s->connect();
  EXPECT_TRUE(events.empty());
  net.tick(3);
  EXPECT_EQ(net.resolver.asked().size(), 1u);  // the first still running
  net.tick(9);
  EXPECT_EQ(net.resolver.asked().size(), 3u);
  // The report is made when the third answer fails, so it also shows that the last look-up has
  // ended.
  ASSERT_EQ(net.reports.size(), 1u);
  EXPECT_EQ(net.reports[0].rfind("DNS failed|err:no such host\n", 0), 0u);
  EXPECT_NE(net.reports[0].find("SocketTCP:connect login.test\n"), std::string::npos);  // then the call stack
  TcpPeer peer = server.accept();
  ASSERT_TRUE(net.pumpUntil([&] { return saw(CONNECTED); }));
  EXPECT_EQ(events, (Events{CONNECTED}));
}

TEST_F(SocketTCPTest, ClosingDuringTheLookUpCancelsItAndNothingFollows) {
  // Longer than all the ticks of this test, so the look-up cannot end by itself.
  net.resolver.holdFor(100);
  auto s = make(9);
  s->connect();
  net.tick(2);
  s->close();
  EXPECT_EQ(net.resolver.cancelled(), 1);
  EXPECT_EQ(net.resolver.running(), 0u);
  // Goes past the connect time-out: a connect started in spite of the close would show up as a
  // failure event.
  net.tick(50);
  EXPECT_EQ(events, (Events{CLOSE}));
}

}  // namespace
}  // namespace hall
