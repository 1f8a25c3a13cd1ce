/*
 * Drives one socket wrapper against a local TCP listener, from connecting through framing and loss
 * to its own close. A test calls make(), usually connect(), then writes raw bytes from the peer
 * and turns the loop with net.tick() or net.pumpUntil(). What the wrapper reports collects in the
 * fixture's vectors, which the tests compare whole or by index. Where a test depends on a single
 * tick, peer.delivered() has to come first, so that the bytes are there to be read.
 */
#include "app/hall/base/network/SocketUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/SocketTestEnv.h"
#include "engine/base/Log.h"
#include "engine/testsupport/LocalTcpListener.h"

namespace hall {
namespace {

using engine::testing::LocalTcpListener;
using engine::testing::TcpPeer;
using Events = std::vector<std::string>;

class SocketUtilTest : public ::testing::Test {
 protected:
  // The listener is registered before make() has built a wrapper, hence the null test inside.
  // Passiveness is sampled during the broadcast, so passiveAtEvent[i] belongs to broadcasts[i]
  // even if a later close changes the flag.
  SocketUtilTest() {
    bus.addMsgCallBack(owner, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
      broadcasts.push_back(args.at(0).asString() + " " + args.at(1).asString());
      passiveAtEvent.push_back(wrapper && wrapper->getClosePassiveness());
    });
  }

  void make(std::uint16_t port) {
    SocketUtil::Deps deps{net.env, catalogue.protocol(), bus,
                          [this](const ConnectionId& id, const std::string& name, const engine::Value& msgs) {
                            // Both vectors grow together, so records[i] is the content of
                            // messages[i].
                            messages.push_back(id.text() + " " + name);
                            records.push_back(msgs);
                          },
                          {}};
    wrapper = SocketUtil::create(std::move(deps), ConnectionId("LOBBY_SERVER"), "hall.test", port, false);
  }
  TcpPeer connect(LocalTcpListener& server) {
    wrapper->connect();
    TcpPeer peer = server.accept();
    // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
    // function that returns the peer.
    EXPECT_TRUE(net.pumpUntil([&] { return wrapper->getState(); }));
    return peer;
  }
  std::string frame(std::string_view name, engine::Value::List values) {
    return PacketBuffer(catalogue.protocol()).createPacket(name, values).value();
  }

  // Members are destroyed from the bottom up: owner goes first and takes its registration along,
  // so no broadcast can reach the vectors once they are gone. The wrapper in turn goes before the
  // bus, the environment and the catalogue it was built on.
  engine::log::Capture log;
  testing::CatalogueProtocol catalogue;
  testing::SocketTestEnv net;
  MsgEvent bus;
  std::shared_ptr<SocketUtil> wrapper;
  Events broadcasts, messages;
  std::vector<engine::Value> records;
  std::vector<bool> passiveAtEvent;
  MsgOwner owner;
};

TEST_F(SocketUtilTest, SendBeforeConnectedIsRefusedWithMinusTwo) {
  LocalTcpListener server;
  make(server.port());
  EXPECT_EQ(wrapper->send("CS_C2H_PingReq"), SendResult::NotConnected);
  EXPECT_TRUE(log.contains("[ERROR] connection is broken ! \tLOBBY_SERVER\thall.test"));
}

TEST_F(SocketUtilTest, ConnectedIsBroadcastAndABareSendIsTheEightByteFrame) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  EXPECT_EQ(broadcasts, (Events{"LOBBY_SERVER SOCKET_TCP_CONNECTED"}));
  EXPECT_EQ(wrapper->send("CS_C2H_PingReq"), SendResult::Ok);
  // The length word, low byte first, counts only what follows it: 4 for a frame of 8 bytes. The
  // explicit size is needed because the literal contains zero bytes and would otherwise end after
  // the first one.
  EXPECT_EQ(peer.readSome(), std::string("\x04\x00\x00\x00\x35\x2B\x00\x00", 8));
  // A name the catalogue does not know is not sent at all.
  EXPECT_EQ(wrapper->send("CS_C2H_NoSuch_Req", {1}), SendResult::Failed);
}

TEST_F(SocketUtilTest, TwoFramesInOnePollAreTwoMessagesInOrder) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  peer.sendAll(frame("CS_H2C_PingAck", {1}) + frame("CS_H2C_PingAck", {2}));
  ASSERT_TRUE(peer.delivered());
  // Exactly one tick: pumping until two messages had come would also pass if each poll delivered
  // just one.
  net.tick();
  ASSERT_EQ(messages, (Events{"LOBBY_SERVER CS_H2C_PingAck", "LOBBY_SERVER CS_H2C_PingAck"}));
  EXPECT_EQ(records[0]["m_nTimestamp"].asInt(), 1);
  EXPECT_EQ(records[1]["m_nTimestamp"].asInt(), 2);
}

TEST_F(SocketUtilTest, OneFrameOverThreePollsIsDeliveredWholeOnce) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  std::string f = frame("CS_H2C_PingAck", {77});
  // The first cut falls inside the length word.
  for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 2}, {2, 9}, {9, f.size()}}) {
    // Checked at the top of each round, this shows that neither the first 2 bytes nor the first 9
    // produced a message. Byte 9 is the first one after the 8 bytes that a bare frame has.
    EXPECT_TRUE(messages.empty());
    peer.sendAll(f.substr(from, to - from));
    ASSERT_TRUE(peer.delivered());
    net.tick();
  }
  ASSERT_EQ(messages, (Events{"LOBBY_SERVER CS_H2C_PingAck"}));
  EXPECT_EQ(records[0]["m_nTimestamp"].asInt(), 77);
}

TEST_F(SocketUtilTest, HalfAFrameOfTheLastConnectionIsGoneAfterConnected) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer first = connect(server);
  // Ten bytes are the 8 of a bare frame and two of the body, so the decoder is left waiting in
  // mid-frame. Were they kept, the next connection's first bytes would be taken for the rest of
  // this frame.
  first.sendAll(frame("CS_H2C_PingAck", {1}).substr(0, 10));
  ASSERT_TRUE(first.delivered());
  net.tick();
  ASSERT_TRUE(first.finish());
  ASSERT_TRUE(net.pumpUntil([&] { return !wrapper->getState(); }));
  wrapper->reconnect();
  TcpPeer second = server.accept();
  ASSERT_TRUE(net.pumpUntil([&] { return wrapper->getState(); }));
  second.sendAll(frame("CS_H2C_PingAck", {2}));
  ASSERT_TRUE(second.delivered());
  ASSERT_TRUE(net.pumpUntil([&] { return !messages.empty(); }));
  ASSERT_EQ(messages.size(), 1u);
  // The timestamps differ to tell the frames apart: 2 can only come from the second connection.
  EXPECT_EQ(records[0]["m_nTimestamp"].asInt(), 2);
}

TEST_F(SocketUtilTest, ImpossibleFrameLengthDropsTheConnectionAsLost) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  broadcasts.clear();
  // A length of 2 is impossible, since even a bare frame counts 4 bytes after the length word.
  peer.sendAll(frame("CS_H2C_PingAck", {5}) + std::string("\x02\x00\x00\x00", 4));
  ASSERT_TRUE(peer.delivered());
  ASSERT_TRUE(net.pumpUntil([&] { return !wrapper->getState(); }));
  // What came before the bad length is still delivered.
  EXPECT_EQ(messages, (Events{"LOBBY_SERVER CS_H2C_PingAck"}));
  EXPECT_EQ(broadcasts, (Events{"LOBBY_SERVER SOCKET_TCP_CLOSE", "LOBBY_SERVER SOCKET_TCP_CLOSED"}));
  EXPECT_TRUE(wrapper->getClosePassiveness());
  EXPECT_TRUE(peer.sawEnd());
}

TEST_F(SocketUtilTest, OwnCloseIsNotPassiveAndPeerCloseIs) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  ASSERT_TRUE(peer.finish());
  ASSERT_TRUE(net.pumpUntil([&] { return !wrapper->getState(); }));
  // The last sample is the one taken at the latest broadcast of the loss, before close() below
  // adds its own.
  EXPECT_EQ(passiveAtEvent.back(), true);

  wrapper->close();
  EXPECT_EQ(broadcasts.back(), "LOBBY_SERVER SOCKET_TCP_CLOSE");
  EXPECT_EQ(passiveAtEvent.back(), false);
  EXPECT_EQ(wrapper->getSocket(), nullptr);
  // A closed wrapper cannot connect again.
  wrapper->connect();
  // Forty turns give a connection that was wrongly started the time to come up.
  net.tick(40);
  EXPECT_FALSE(wrapper->getState());
}

// 200,000 bare frames in one write: each poll delivers a bounded part, in
// order, while the socket reads no more, and the log gets a summary a poll.
TEST_F(SocketUtilTest, AFloodOfFramesIsDeliveredInOrderABoundedPartEachPoll) {
  LocalTcpListener server;
  make(server.port());
  TcpPeer peer = connect(server);
  const std::string bare = frame("CS_C2H_PingReq", {});
  ASSERT_EQ(bare.size(), 8u);
  constexpr std::size_t kBare = 200'000;
  std::string flood = frame("CS_H2C_PingAck", {1});
  for (std::size_t i = 0; i < kBare / 2; ++i) flood += bare;
  flood += frame("CS_H2C_PingAck", {2});
  for (std::size_t i = 0; i < kBare / 2; ++i) flood += bare;
  flood += frame("CS_H2C_PingAck", {3});
  // The client slows the writer down, so it writes from a thread of its own.
  std::thread writer([&] { peer.sendAll(flood); });
  // Cleared before the first tick, so the line count below covers the polls alone. The writer
  // thread uses only the peer and the flood string, which is why the fixture's vectors need no
  // lock.
  log.clear();
  std::size_t most = 0, polls = 0;
  const std::size_t all = kBare + 3;
  // The limit of 5000 polls turns a stalled delivery into a failed size check instead of an
  // endless loop. The short sleep on an empty poll keeps that limit from being used up while the
  // writer is still behind.
  for (std::size_t before = 0; messages.size() < all && polls < 5000; ++polls) {
    net.tick();
    const std::size_t delivered = messages.size() - before;
    most = std::max(most, delivered);
    before = messages.size();
    if (delivered == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  writer.join();
  ASSERT_EQ(messages.size(), all);
  EXPECT_LE(most, SocketUtil::kMaxFramesPerPoll);
  std::vector<std::size_t> acks;
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages[i] == "LOBBY_SERVER CS_H2C_PingAck") acks.push_back(i);
  // The three acks mark start, middle and end: index 0, then 1 + 100,000 = 100,001, then another
  // 100,001 further, 200,002. A lost, doubled or reordered frame would shift them.
  ASSERT_EQ(acks, (std::vector<std::size_t>{0, kBare / 2 + 1, kBare + 2}));
  EXPECT_EQ(records[kBare / 2 + 1]["m_nTimestamp"].asInt(), 2);
  EXPECT_EQ(records.back()["m_nTimestamp"].asInt(), 3);
  // A line per frame could not pass: even 5000 polls allow fewer than 100,000 lines, half the
  // number of frames.
  EXPECT_LT(log.lines().size(), polls * 20);
  // Work off, the socket reads again.
  EXPECT_FALSE(wrapper->getSocket()->readsHeld());
  peer.sendAll(frame("CS_H2C_PingAck", {4}));
  ASSERT_TRUE(peer.delivered());
  ASSERT_TRUE(net.pumpUntil([&] { return messages.size() == all + 1; }));
}

TEST_F(SocketUtilTest, DisconnectOfAConnectionThatIsNotUpDoesNothing) {
  LocalTcpListener server;
  make(server.port());
  wrapper->disconnect();
  // The turns let a delayed broadcast show up as well, not just one sent inside disconnect().
  net.tick(5);
  EXPECT_TRUE(broadcasts.empty());
}

}  // namespace
}  // namespace hall
