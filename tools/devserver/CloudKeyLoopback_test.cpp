// The store's credentials over a real hall connection: the request pair,
// the devserver's answers reaching the phone's store client, a refusal and
// an answer with empty credentials, and no credential in any log line.
#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/LobbyLink.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"
#include "tools/devserver/CloudKeyWorld.h"
#include "tools/devserver/DevServer.h"

namespace hall {
namespace {

namespace host = native::host;
using devserver::CloudKeys;
using engine::Value;

// Fixture joining a store client to a devserver over a real connection. Members are destroyed in
// reverse order, so the link goes before the server, and both before the protocol, clock and log
// capture they work with.
class CloudKeyLoopback : public ::testing::Test {
 protected:
  engine::log::Capture log;
  testing::CatalogueProtocol catalogue;
  testing::SocketTestEnv net;
  MsgEvent bus;
  engine::ManualClock clock;
  devserver::DevServer server{catalogue.protocol()};
  native::FakeBridge bridge{native::TargetPlatform::Android};
  testing::LobbyLink lobby{net, catalogue.protocol(), bus, clock};
  std::unique_ptr<AliYunUtil> store;
  std::vector<Value> refused;
  NetMsgOwner owner;

  // The order matters: the server listens first, answers and callback are in place next, and the
  // connection comes last, so no reply can arrive without a receiver.
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    net.settle = server.settler();
    CloudKeys::install(server.hall());
    // Gives the fake bridge an empty result for the call that hands credentials to the phone;
    // taken() counts these calls.
    bridge.answerValue(host::android::AliYunClient, host::method::updateOSS, Value());
    store = std::make_unique<AliYunUtil>(AliYunUtil::Deps{
        .bridge = bridge,
        .scheduler = net.scheduler,
        .clock = clock,
        .sendKeyRequest =
            [this](int type) { lobby.send(AliYunUtil::kKeyReq, {Value(type)}); },
        .folders = {},
        .random = {}});
    // What the player-data controller does with the answer.
    lobby.tc.registerNetMsgCallback(owner, ConnectionId("LOBBY_SERVER"), AliYunUtil::kKeyAck,
                               [this](const std::string&, const Value& msgs, std::int64_t) {
                                 const auto type = msgs.getInt("m_nReqType");
                                 // A missing return code reads as -1 and so counts as a refusal.
                                 // Success with a type other than 1 or 2 also goes to the refused
                                 // list and doesn't reach the store.
                                 if (msgs.getInt("m_nRetCode", -1) == 0 && (type == 1 || type == 2))
                                   store->updateAliyunInfo(msgs);
                                 else
                                   refused.push_back(msgs);
                               });
    ASSERT_TRUE(lobby.connect(server.hall().port()));
  }
  // The callback uses the store through this fixture, so it is removed before the store is
  // destroyed.
  void TearDown() override {
    owner.removeAll();
    store.reset();
  }
  // Adds the comparison's result, 1 or 0, for each bridge call, so calls to other methods don't
  // count.
  std::size_t taken() const {
    std::size_t n = 0;
    for (const auto& c : bridge.calls()) n += c.method == host::method::updateOSS;
    return n;
  }
  // Checks id, secret and token separately against each captured line, so one leaked part is
  // enough to fail.
  void expectNoCredentialLogged() {
    for (const auto& line : log.lines())
      for (std::string_view s : {CloudKeys::kId, CloudKeys::kSecret, CloudKeys::kToken})
        EXPECT_EQ(line.find(s), std::string::npos) << line;
  }
};

TEST_F(CloudKeyLoopback, BothKindsArriveAndReachTheStoreClientOnly) {
  store->askAliyunKey();
  // One ask sends two requests, one for each type, and each accepted answer leads to one bridge
  // call, hence 2.
  ASSERT_TRUE(net.pumpUntil([&] { return taken() == 2; }));
  auto first = server.hall().waitFor(AliYunUtil::kKeyReq, 2000, 0);
  // The last argument picks the request by index, so this is the second one and not the first
  // again.
  auto second = server.hall().waitFor(AliYunUtil::kKeyReq, 2000, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->msgs.getInt("m_nReqType"), 1);
  EXPECT_EQ(second->msgs.getInt("m_nReqType"), 2);
  const auto& calls = bridge.calls();
  // The credentials are the same for both types; only the closing flag tells them apart, true for
  // type 1 and false for type 2.
  EXPECT_EQ(calls[0].args, Value::list({CloudKeys::kId, CloudKeys::kSecret, CloudKeys::kToken, true}));
  EXPECT_EQ(calls[1].args, Value::list({CloudKeys::kId, CloudKeys::kSecret, CloudKeys::kToken, false}));
  EXPECT_EQ(store->getAliyunExpireSecond(), CloudKeys::kExpireSeconds);
  EXPECT_TRUE(store->timerRunning());
  expectNoCredentialLogged();
}

TEST_F(CloudKeyLoopback, ARefusalAndEmptyCredentialsChangeNothing) {
  // Replaces the answer installed in SetUp for the requests that follow; the connection stays up.
  CloudKeys::install(server.hall(), CloudKeys::Answer::Refused);
  store->askAliyunKey();
  ASSERT_TRUE(net.pumpUntil([&] { return refused.size() == 2; }));
  EXPECT_EQ(refused[0].getInt("m_nRetCode"), CloudKeys::kRefusedCode);

  CloudKeys::install(server.hall(), CloudKeys::Answer::EmptyFields);
  store->askAliyunKey();
  // Empty credentials lead to no bridge call, so the log line is the sign that both replies were
  // handled. Checking earlier would pass before they had arrived.
  ASSERT_TRUE(net.pumpUntil([&] { return log.count("credential reply without") == 2; }));
  // Covers both rounds, the refusals and the empty replies: nothing reached the bridge, and no
  // refresh timer was started on unusable credentials.
  EXPECT_EQ(taken(), 0u);
  EXPECT_FALSE(store->timerRunning());
  expectNoCredentialLogged();
}

}  // namespace
}  // namespace hall
