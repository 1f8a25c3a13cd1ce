/*
 * Runs a TcpSocket against a peer accepted on a local listener and checks what poll() reports.
 * connectTo() brings a Connection to the connected state with exactly one event in its Seen, and
 * exchange() then sends bytes both ways. Events reach Seen through pollUntil() alone; a direct
 * poll() call in a test checks its result and drops it. Since data() joins all Data events seen so
 * far, exchange() needs a Connection that has received nothing yet.
 */
#include "engine/network/TcpSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/testsupport/LocalTcpListener.h"

using engine::SocketEvent;
using engine::TcpSocket;
using engine::testing::LocalTcpListener;
using engine::testing::TcpPeer;
using Kind = SocketEvent::Kind;

namespace {

// Everything the socket reported, with the data events joined.
struct Seen {
  std::vector<SocketEvent> events;
  std::string data() const {
    std::string all;
    for (const auto& e : events)
      if (e.kind == Kind::Data) all += e.data;
    return all;
  }
  bool has(Kind k) const {
    for (const auto& e : events)
      if (e.kind == k) return true;
    return false;
  }
  // Needs at least one event; call it after a wait that has collected one.
  const SocketEvent& last() const { return events.back(); }
};

// Polls until done() holds; the wall-clock bound only keeps a broken socket
// from hanging the run.
bool pollUntil(TcpSocket& socket, Seen& seen, const std::function<bool()>& done,
               const std::function<void()>& between = {}) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // done() is checked before the deadline and before the first poll, so a condition that already
  // holds costs no poll, and one met by the last poll still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (auto& e : socket.poll()) seen.events.push_back(std::move(e));
    // Runs on the same thread after each poll, which lets a test drain the peer while the client
    // is still writing.
    if (between) between();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

struct Connection {
  TcpSocket client;
  TcpPeer peer;
  Seen seen;
};

void connectTo(Connection& c, LocalTcpListener& listener, const char* ip) {
  ASSERT_TRUE(listener.valid());
  ASSERT_EQ(c.client.connect(ip, listener.port()), 0);
  // Holds even if the handshake has already finished, because only poll() moves the socket on from
  // Connecting.
  EXPECT_EQ(c.client.state(), TcpSocket::State::Connecting);
  c.peer = listener.accept();
  ASSERT_TRUE(c.peer.valid());
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return c.client.isConnected(); }));
  // The poll that reports Connected goes on to read at once, so the count is one only because the
  // peer has sent nothing. Seen must also be empty on entry.
  ASSERT_EQ(c.seen.events.size(), 1u);
  EXPECT_EQ(c.seen.events[0].kind, Kind::Connected);
}

void exchange(Connection& c) {
  ASSERT_EQ(c.client.send("hello"), 0);
  EXPECT_EQ(c.peer.readSome(), "hello");
  // Two segments between polls arrive whole and in order.
  ASSERT_TRUE(c.peer.sendAll("ab"));
  ASSERT_TRUE(c.peer.sendAll("cd"));
  // The four bytes may come as one Data event or be spread over several polls, so the wait is on
  // their total.
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return c.seen.data().size() >= 4; }));
  EXPECT_EQ(c.seen.data(), "abcd");
}

}  // namespace

TEST(TcpSocket, ConnectsAndCarriesBytesBothWays) {
  LocalTcpListener listener;
  Connection c;
  connectTo(c, listener, "127.0.0.1");
  exchange(c);
}

TEST(TcpSocket, ConnectsOverIPv6WhenTheHostHasIt) {
  LocalTcpListener listener(/*ipv6=*/true);
  // A host without IPv6 loopback skips the test instead of failing it.
  if (!listener.valid()) GTEST_SKIP() << "no IPv6 loopback here";
  Connection c;
  connectTo(c, listener, "::1");
  exchange(c);
}

TEST(TcpSocket, PeerThatSendsThenClosesDeliversTheBytesBeforeTheEnd) {
  LocalTcpListener listener;
  Connection c;
  connectTo(c, listener, "127.0.0.1");
  ASSERT_TRUE(c.peer.sendAll("last words"));
  c.peer.close();
  // One poll can read the bytes and then the end. It pushes Data first, then closes the socket and
  // pushes PeerClosed, so once the state is Closed both are in Seen.
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return c.client.state() == TcpSocket::State::Closed; }));
  EXPECT_EQ(c.seen.data(), "last words");
  EXPECT_EQ(c.seen.last().kind, Kind::PeerClosed);
  EXPECT_FALSE(c.seen.has(Kind::Error));
  // The end is reported once; a Closed socket yields no more events.
  EXPECT_TRUE(c.client.poll().empty());
  EXPECT_EQ(c.client.send("late"), ENOTCONN);
}

TEST(TcpSocket, AResetConnectionIsReportedAsAnErrorWithItsErrno) {
  LocalTcpListener listener;
  Connection c;
  connectTo(c, listener, "127.0.0.1");
  c.peer.reset();
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return c.client.state() == TcpSocket::State::Closed; }));
  EXPECT_EQ(c.seen.last().kind, Kind::Error);
  // The errno comes from the failing recv and travels unchanged in the event.
  EXPECT_EQ(c.seen.last().error, ECONNRESET);
}

TEST(TcpSocket, ARefusedPortFailsTheConnectAndTheSocketCanConnectAgain) {
  LocalTcpListener refusing(/*ipv6=*/false, /*listen=*/false);
  ASSERT_TRUE(refusing.valid());
  Connection c;
  // Returns 0 although the port refuses: connect() only reports that the attempt has started, and
  // the refusal comes from poll().
  ASSERT_EQ(c.client.connect("127.0.0.1", refusing.port()), 0);
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return !c.seen.events.empty(); }));
  ASSERT_EQ(c.seen.events.size(), 1u);
  EXPECT_EQ(c.seen.events[0].kind, Kind::ConnectFailed);
  EXPECT_EQ(c.seen.events[0].error, ECONNREFUSED);
  EXPECT_EQ(c.client.state(), TcpSocket::State::Closed);

  LocalTcpListener listener;
  // connectTo() expects Connected to be the only event, so the earlier ConnectFailed has to go
  // first.
  c.seen.events.clear();
  connectTo(c, listener, "127.0.0.1");
  exchange(c);
}

TEST(TcpSocket, TextThatIsNotANumericAddressIsRefusedAtOnce) {
  for (const char* ip : {"", "localhost", "127.0.0", "::g", "1.2.3.4:80"}) {
    SCOPED_TRACE(ip);
    TcpSocket s;
    EXPECT_EQ(s.connect(ip, 80), EINVAL);
    EXPECT_EQ(s.state(), TcpSocket::State::Closed);
    EXPECT_TRUE(s.poll().empty());
  }
}

TEST(TcpSocket, SendBeforeConnectedIsRefused) {
  LocalTcpListener listener;
  TcpSocket s;
  EXPECT_EQ(s.send("x"), ENOTCONN);
  ASSERT_EQ(s.connect("127.0.0.1", listener.port()), 0);
  // Still refused after connect(), since no poll has yet moved the socket to Connected.
  EXPECT_EQ(s.send("x"), ENOTCONN);
}

// Far more than the kernel buffers take: the rest waits in the queue and
// later polls write it, behind the earlier bytes and ahead of later sends.
TEST(TcpSocket, ALargePayloadIsQueuedAndArrivesWholeAndInOrder) {
  LocalTcpListener listener;
  Connection c;
  connectTo(c, listener, "127.0.0.1");

  std::string big(16 << 20, '\0');
  // Neighbouring bytes differ, starting 0, 30, 61, so a lost or repeated byte shifts the pattern
  // and shows in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 8);
  ASSERT_EQ(c.client.send(big), 0);
  // The peer has read nothing yet, so part of the 16 MiB must still be in the queue.
  EXPECT_GT(c.client.pendingBytes(), 0u);
  ASSERT_EQ(c.client.send("tail"), 0);

  std::string received;
  const std::size_t expected = big.size() + 4;
  ASSERT_TRUE(pollUntil(
      c.client, c.seen, [&] { return received.size() >= expected; },
      [&] {
        // Without this draining the peer's receive buffer would fill, the kernel would take no
        // more, and the queue would never empty.
        for (std::string part; !(part = c.peer.readSome(0)).empty();) received += part;
      }));
  EXPECT_EQ(c.client.pendingBytes(), 0u);
  ASSERT_EQ(received.size(), expected);
  EXPECT_TRUE(received.compare(0, big.size(), big) == 0) << "payload reordered or damaged";
  EXPECT_EQ(received.substr(big.size()), "tail");
  EXPECT_FALSE(c.seen.has(Kind::Error));
}

TEST(TcpSocket, CloseDropsTheConnectionSilentlyAndShutdownEndsItThroughPoll) {
  LocalTcpListener listener;
  {
    // The scope ends the first connection before the second one is made on the same listener.
    Connection c;
    connectTo(c, listener, "127.0.0.1");
    c.client.close();
    EXPECT_TRUE(c.client.poll().empty());
    EXPECT_TRUE(c.peer.sawEnd());
  }
  Connection c;
  connectTo(c, listener, "127.0.0.1");
  // The state stays Connected here; a later poll reads the end of the stream and only then closes
  // the socket.
  c.client.shutdown();
  EXPECT_TRUE(c.peer.sawEnd());
  ASSERT_TRUE(pollUntil(c.client, c.seen, [&] { return c.client.state() == TcpSocket::State::Closed; }));
  EXPECT_EQ(c.seen.last().kind, Kind::PeerClosed);
}
