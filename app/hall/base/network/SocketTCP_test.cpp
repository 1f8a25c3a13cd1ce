#include "app/hall/base/network/SocketTCP.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Log.h"
#include "engine/testsupport/LocalTcpListener.h"

namespace hall {
namespace {

using engine::AddressFamily;
using engine::testing::LocalTcpListener;
using engine::testing::TcpPeer;
using Events = std::vector<std::string>;

const std::string CONNECTED(SocketTCP::EVENT_CONNECTED), CLOSE(SocketTCP::EVENT_CLOSE),
    CLOSED(SocketTCP::EVENT_CLOSED), FAILURE(SocketTCP::EVENT_CONNECT_FAILURE);

class SocketTCPTest : public ::testing::Test {
 protected:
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
    TcpPeer peer = server.accept();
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
  net.tick(29);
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
  peer.close();
  ASSERT_TRUE(net.pumpUntil([&] { return saw(CLOSED); }));
  EXPECT_EQ(events, (Events{CONNECTED, "DATA bye", CLOSE, CLOSED}));
  EXPECT_FALSE(s->isConnected());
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
  net.settle();
  net.tick();
  EXPECT_EQ(events, (Events{"DATA abcd"}));
}

TEST_F(SocketTCPTest, ListenerClosingDuringDataEndsTheRun) {
  LocalTcpListener server;
  auto s = make(server.port());
  s->addEventListener(SocketTCP::EVENT_DATA, [&](const SocketTCPEvent&) { s->close(); });
  TcpPeer peer = connectTo(*s, server);
  peer.sendAll("x");
  peer.close();
  net.settle();
  ASSERT_TRUE(net.pumpUntil([&] { return saw(CLOSE); }));
  net.tick(40);
  EXPECT_EQ(events, (Events{CONNECTED, "DATA x", CLOSE}));
}

TEST_F(SocketTCPTest, ConnectsOverIPv6WhenTheAddressIsIPv6) {
  LocalTcpListener server(true);
  if (!server.valid()) GTEST_SKIP() << "no IPv6 loopback";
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
  EXPECT_EQ(net.resolver.asked().size(), 2u);
  EXPECT_TRUE(net.reports.empty());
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
  EXPECT_EQ(net.resolver.asked().size(), 3u);
  ASSERT_EQ(net.reports.size(), 1u);
  EXPECT_EQ(net.reports[0].rfind("DNS failed|err:no such host\nip:203.0.113.7\n", 0), 0u) << net.reports[0];
  EXPECT_EQ(s->ipaddr(), "127.0.0.1");
}

TEST_F(SocketTCPTest, OtherHostThatNeverResolvesEndsInTheConnectTimeOut) {
  LocalTcpListener server;
  net.resolver = {};
  net.resolver.answerError("no such host");
  net.env.loginHost = "login.test";
  net.env.loginFallbackAddresses = {"127.0.0.1", "127.0.0.1"};
  auto s = make(server.port(), "hall.test");
  s->connect();
  net.tick(30);
  EXPECT_EQ(events, (Events{CLOSE, FAILURE}));
  EXPECT_EQ(net.reports.size(), 1u);
  EXPECT_EQ(s->ipaddr(), "");
}

TEST_F(SocketTCPTest, PickTakesThePositionOfTheRandomNumberModuloTheCount) {
  struct Case {
    int r;
    std::string expected;
  };
  for (const Case& c : {Case{100, "127.0.0.2"}, Case{3, "127.0.0.1"}, Case{1, "127.0.0.2"}, Case{2, "127.0.0.3"}}) {
    net.resolver = {};
    net.resolver.answerAddresses({{AddressFamily::IPv4, "127.0.0.1"},
                                  {AddressFamily::IPv4, "127.0.0.2"},
                                  {AddressFamily::IPv4, "127.0.0.3"}});
    net.pick = c.r;
    auto s = make(1);
    s->connect();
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

}  // namespace
}  // namespace hall
