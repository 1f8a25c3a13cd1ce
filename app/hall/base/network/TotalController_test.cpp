/*
 * Drives a TotalController through its public calls and the message bus, with the network, the
 * navigation and the app services replaced by recorders, so each test reads the outcome from plain
 * lists. The fixture builds a fresh controller per test; server messages go in through
 * onLogonSvrData, UI requests through bus.sendMsg, and time through the scheduler. The scheduler
 * moves the heartbeat while the manual clock serves timestamps and log throttling, and the two
 * advance independently. A connection must have at least one registration before its messages are
 * handled, so most tests of hall pushes begin with knowHall().
 */
#include "app/hall/base/network/TotalController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/network/testsupport/FakeSubGame.h"
#include "app/hall/base/testsupport/HeardBroadcasts.h"
#include "engine/base/Clock.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"

using engine::Value;
using hall::ConnectionId;
using hall::NetMsgOwner;
using hall::SendResult;
using hall::TotalController;
using ::testing::ElementsAre;

namespace {

const ConnectionId kLobby{"LOBBY_SERVER"};
const ConnectionId kScene{"SCENE_SERVER"};
const ConnectionId kGame = ConnectionId::game(101);

// The shipped catalogue, loaded once for every test of this file.
const hall::Protocol& catalogue() {
  // Built on the first call and kept until the process ends, so the codec of each test's FakeNet
  // can refer to it without loading the catalogue again.
  static hall::testing::CatalogueProtocol p;
  return p.protocol();
}

// The connections as the dispatcher sees them: every send and disconnect
// recorded, send results scripted, relay bodies decoded by the real codec.
struct FakeNet : hall::NetLink {
  // The arguments arrive as string views that need not outlive the call, so the record keeps its
  // own copies.
  struct Sent {
    std::string id, name;
    Value::List values;
  };
  struct SceneSent {
    std::uint32_t atomTypeId;
    std::string name;
    Value::List values;
    std::uint32_t serviceType;
  };
  std::vector<Sent> sent;
  std::vector<SceneSent> sceneSent;
  std::vector<std::string> disconnected;
  // Returned by every send. A SendResult says how the attempt on an existing connection went,
  // while nullopt stands for having no such connection at all.
  std::optional<SendResult> result = SendResult::Ok;
  bool reconnecting = false;
  std::vector<bool> finished;
  // The real encoder and decoder over the shipped catalogue. It lets a test build a relay body
  // from a message and check that a recorded request can really be encoded.
  hall::PacketBuffer codec{catalogue()};

  std::optional<SendResult> send2Server(std::string_view id, std::string_view name,
                                        const Value::List& values) override {
    sent.push_back({std::string(id), std::string(name), values});
    return result;
  }
  void disConnectSvr(std::string_view id) override { disconnected.emplace_back(id); }
  void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const Value::List& values,
                        std::uint32_t serviceType) override {
    sceneSent.push_back({atomTypeId, std::string(name), values, serviceType});
  }
  std::vector<hall::DecodedMessage> parseByteStringPackets(const ConnectionId&, std::string_view bytes) const override {
    return codec.parseByteStringPackets(bytes);
  }
  bool isReconnecting() const override { return reconnecting; }
  // Clears the flag as well as recording the outcome, so a later heartbeat failure in the same
  // test finds no reconnect under way and has to announce itself on the bus.
  void finishReconnect(bool success) override {
    finished.push_back(success);
    reconnecting = false;
  }
  std::size_t pings() const {
    std::size_t n = 0;
    // The comparison adds 1 for a beat and 0 for anything else, so other requests in the list do
    // not disturb the count. A beat is recorded even when the scripted result is a failure.
    for (const Sent& s : sent) n += s.name == "CS_C2H_PingReq";
    return n;
  }
};

// All four calls write to one list, so a test sees their order as well as their arguments.
// Parameters are stored as dumped JSON text, which makes the expected strings depend on the order
// of the keys.
struct FakeNavigator : hall::Navigator {
  std::vector<std::string> calls;
  void openView(std::string_view path, const Value& params) override {
    calls.push_back("open " + std::string(path) + " " + params.dump());
  }
  void pushLayer(std::string_view path, const Value& params) override {
    calls.push_back("push " + std::string(path) + " " + params.dump());
  }
  void popLayer() override { calls.push_back("pop"); }
  void popToRoot() override { calls.push_back("root"); }
};

using hall::testing::Heard;

// Wires one controller to the fakes. The bus, scheduler, clock and net are declared before tc
// because it works on these very objects: members are destroyed in reverse order, so the
// controller goes while they still exist.
class TotalControllerTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  hall::MsgEvent bus;
  engine::Scheduler scheduler;
  engine::ManualClock clock;
  FakeNet net;
  FakeNavigator navigator;
  hall::GameControllerRegistry games;
  hall::testing::Journal journal;
  hall::GameControllerSlot slot;
  // Status reported for function node 9, the one the mail notice depends on. 0 means shown; the
  // tests use 1, 2 and nullopt as the states in which the notice is ignored.
  std::optional<int> mailStatus = 0;
  std::vector<std::string> toasts, services;
  std::int64_t accountId = 0;
  // The pointer last passed to setGameController. It stays null until the controller installs a
  // game, which is how tests see that nothing was entered.
  hall::GameController* current = nullptr;
  // Only the broadcasts listed here are recorded, so an empty heard.lines says nothing about other
  // messages on the bus.
  Heard heard{bus,
              {hall::MSG_RECONNECT_LOBBY_SERVER, hall::MSG_NEW_COME_MAIL, hall::MSG_GAME_SHUT_DOWN,
               hall::MSG_ENTER_BACKGROUND, hall::MSG_ENTER_FOREGROUND}};
  std::unique_ptr<TotalController> tc;
  NetMsgOwner owner;  // registered with tc: goes before it

  TotalControllerTest() {
    hall::DispatcherServices s;
    // Nodes other than 9 always report 0, so mailStatus affects the mail notice alone.
    s.funcOpenStatus = [this](std::int64_t node) { return node == 9 ? mailStatus : std::optional<int>(0); };
    s.toast = [this](std::string_view t) { toasts.emplace_back(t); };
    s.startPointUpdate = [this] { services.push_back("update"); };
    s.uploadLogs = [this](std::string_view prefix) { services.push_back("logs " + std::string(prefix)); };
    // Three outcomes for the last-game tests: 101 has a path they register, 102 has a path that is
    // never registered, and any other id has no path.
    s.controllerPath = [](std::int64_t id) -> std::optional<std::string> {
      if (id == 101) return "app.game.ddz.DdzController";
      if (id == 102) return "app.game.unknown.Controller";
      return std::nullopt;
    };
    s.gameControllers = &games;
    // The slot comes first, since replacing its content is what clears and releases the controller
    // held before.
    s.setGameController = [this](hall::GameController* c) {
      slot.replace(c);
      current = c;
    };
    s.accountId = [this] { return accountId; };
    s.refreshCloudKey = [this] { services.push_back("cloud key"); };
    s.endMainLoop = [this] { services.push_back("end"); };
    s.navigator = &navigator;
    tc = std::make_unique<TotalController>(TotalController::Deps{bus, scheduler, clock, net, std::move(s)});
  }

  // Something registered under the hall connection, as the login
  // controller always has once connected.
  void knowHall() {
    // Which message is registered does not matter: one entry under the hall id is enough to get
    // hall pushes past the check for unknown connections.
    tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_LoginAck", [](auto&&...) {});
  }
  // Adding 0.5 before the cast rounds to the nearest tick, so 4.9 gives 49 steps and 0.1 gives one
  // even if the product falls slightly short. Only the scheduler moves; a test that needs the wall
  // clock to move must advance it separately.
  void advance(double seconds) {
    // In poll-sized steps, as the frame loop moves the scheduler.
    for (int i = 0, n = static_cast<int>(seconds * 10 + 0.5); i < n; ++i) scheduler.update(0.1);
  }
};

// --- handler table ----------------------------------------------------------

TEST_F(TotalControllerTest, HandlersRunInRegistrationOrderWithDuplicatesAndTags) {
  NetMsgOwner a, b;
  std::vector<std::string> calls;
  // The returned handler copies who, because the parameter is gone once rec returns, while calls
  // is shared by reference. Each line reads who:name:m_n:tag, so "b:CS_H2C_X:5:7" shows body and
  // tag both arriving.
  auto rec = [&](std::string who) {
    return [&calls, who](const std::string& name, const Value& msgs, std::int64_t tag) {
      calls.push_back(who + ":" + name + ":" + std::to_string(msgs.getInt("m_n")) + ":" + std::to_string(tag));
    };
  };
  tc->registerNetMsgCallback(a, kLobby, "CS_H2C_X", rec("a"));
  tc->registerNetMsgCallback(b, kLobby, "CS_H2C_X", rec("b"), 7);
  // The same owner and name a second time makes a second entry instead of replacing the first, and
  // each entry gets its own call.
  tc->registerNetMsgCallback(a, kLobby, "CS_H2C_X", rec("a"));
  tc->registerNetMsgCallback(a, kLobby, "CS_H2C_Y", rec("other"));

  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record({{"m_n", 5}}));
  EXPECT_THAT(calls, ElementsAre("a:CS_H2C_X:5:0", "b:CS_H2C_X:5:7", "a:CS_H2C_X:5:0"));

  EXPECT_FALSE(tc->removeNetMsgCallback(b, kLobby, "CS_H2C_X"));  // b's entry has tag 7
  EXPECT_FALSE(tc->removeNetMsgCallback(a, kGame, "CS_H2C_X"));
  // The earlier of a's entries goes, which is why b leads the next dispatch and a's later entry
  // follows it.
  EXPECT_TRUE(tc->removeNetMsgCallback(a, kLobby, "CS_H2C_X"));   // one of a's two
  calls.clear();
  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record({{"m_n", 6}}));
  EXPECT_THAT(calls, ElementsAre("b:CS_H2C_X:6:7", "a:CS_H2C_X:6:0"));
}

TEST_F(TotalControllerTest, ChangesDuringADispatchFollowTheSnapshot) {
  NetMsgOwner first, second, third, late;
  std::vector<std::string> calls;
  // The pass works on the entries present when it began: an entry removed meanwhile is skipped and
  // one added meanwhile waits for the next message. This handler goes on using its captures after
  // removing itself, so its closure must stay alive until the call returns.
  tc->registerNetMsgCallback(first, kLobby, "CS_H2C_X", [&](auto&&...) {
    calls.push_back("first");
    tc->removeNetMsgCallback(first, kLobby, "CS_H2C_X");   // itself
    tc->removeNetMsgCallback(second, kLobby, "CS_H2C_X");  // one not yet called
    tc->registerNetMsgCallback(late, kLobby, "CS_H2C_X", [&](auto&&...) { calls.push_back("late"); });
  });
  tc->registerNetMsgCallback(second, kLobby, "CS_H2C_X", [&](auto&&...) { calls.push_back("second"); });
  tc->registerNetMsgCallback(third, kLobby, "CS_H2C_X", [&](auto&&...) { calls.push_back("third"); });

  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record());
  EXPECT_THAT(calls, ElementsAre("first", "third"));
  calls.clear();
  // The second pass shows the table as the first one left it: first and second are gone, and late
  // stands behind third because it was registered last.
  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record());
  EXPECT_THAT(calls, ElementsAre("third", "late"));
}

// Destroying a NetMsgOwner takes its entries out of the table, even in the middle of a dispatch
// that was about to reach them. The final count of 1 is the killer's own entry, so the dead one is
// removed and not merely skipped.
TEST_F(TotalControllerTest, AnOwnerGoneIsNeverCalledAgain) {
  auto doomed = std::make_unique<NetMsgOwner>();
  std::vector<std::string> calls;
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_X", [&](auto&&...) {
    calls.push_back("killer");
    doomed.reset();  // a handler closing a screen
  });
  tc->registerNetMsgCallback(*doomed, kLobby, "CS_H2C_X", [&](auto&&...) { calls.push_back("doomed"); });
  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record());
  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record());
  EXPECT_THAT(calls, ElementsAre("killer", "killer"));
  EXPECT_EQ(tc->getMsgCallbacks().count(kLobby, "CS_H2C_X"), 1u);
}

TEST_F(TotalControllerTest, AThrowingHandlerDoesNotStopTheOthers) {
  // The error handler is process-wide. A silent one takes the report of the expected exception,
  // and it is put back to empty right after the dispatch so later tests are not affected.
  engine::setErrorHandler([](std::string_view, std::string_view) {});
  std::vector<std::string> calls;
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_X", [](auto&&...) { throw std::runtime_error("bad"); });
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_X", [&](auto&&...) { calls.push_back("next"); });
  tc->onLogonSvrData(kLobby, "CS_H2C_X", Value::record());
  engine::setErrorHandler({});
  EXPECT_THAT(calls, ElementsAre("next"));
}

// The lookup can miss at two levels, logged differently: a connection with no entries is an error
// naming only the connection, while a known connection without that message name is a warning
// naming both. A game connection prints as its bare number.
TEST_F(TotalControllerTest, AMessageFromAConnectionWithoutRegistrationsIsDropped) {
  int calls = 0;
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_X", [&](auto&&...) { ++calls; });
  tc->onLogonSvrData(kGame, "CS_H2C_X", Value::record());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(log.contains("[ERROR]: get message callback error by protocal: \t101"));

  tc->onLogonSvrData(kLobby, "CS_H2C_Unknown", Value::record());
  EXPECT_TRUE(log.contains("[WARNING]: get message callbacks error by protocal and id: \tLOBBY_SERVER\tCS_H2C_Unknown"));
  EXPECT_EQ(calls, 0);
}

// The limit is kept per message name. Of 1000 messages the first writes the line and 999 are only
// counted; CS_H2C_Other still gets its own line at once. When the clock has moved one second, the
// next message writes again and reports the 999 held back.
TEST_F(TotalControllerTest, AFloodOfUnheardMessagesWritesALineASecondPerName) {
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_X", [](auto&&...) {});
  const std::string line = "[WARNING]: get message callbacks error by protocal and id: \tLOBBY_SERVER\t";
  for (int i = 0; i < 1000; ++i) tc->onLogonSvrData(kLobby, "CS_H2C_Unknown", Value::record());
  tc->onLogonSvrData(kLobby, "CS_H2C_Other", Value::record());
  EXPECT_EQ(log.count(line + "CS_H2C_Unknown"), 1u);
  EXPECT_EQ(log.count(line + "CS_H2C_Other"), 1u);
  clock.advance(1.0);
  tc->onLogonSvrData(kLobby, "CS_H2C_Unknown", Value::record());
  EXPECT_TRUE(log.contains(line + "CS_H2C_Unknown\tand\t999\tmore since the last line"));
}

// The registration check comes before the built-in handling. The answer to the first beat is
// therefore lost and the count stays at 1, until an entry exists and the same answer brings it to
// 0.
TEST_F(TotalControllerTest, AHallWithoutRegistrationsDropsEvenThePushesHandledHere) {
  tc->beginToSendHallPing();
  advance(5);
  tc->onLogonSvrData(kLobby, "CS_H2C_PingAck", Value::record({{"m_nTimestamp", 1}}));
  EXPECT_EQ(tc->hallOfflineCount(), 1);
  EXPECT_TRUE(log.contains("[ERROR]: get message callback error by protocal: \tLOBBY_SERVER"));
  knowHall();
  tc->onLogonSvrData(kLobby, "CS_H2C_PingAck", Value::record({{"m_nTimestamp", 1}}));
  EXPECT_EQ(tc->hallOfflineCount(), 0);
}

// --- hall pushes --------------------------------------------------------------

TEST_F(TotalControllerTest, PushesOfTheHallFromAnyOtherConnectionAreDropped) {
  tc->registerNetMsgCallback(owner, kGame, "CS_H2C_Other", [](auto&&...) {});
  tc->registerNetMsgCallback(owner, kScene, "CS_H2C_HandleMsg_Ack", [&](auto&&...) { services.push_back("scene"); });
  // The address is only a marker and must never be dereferenced. The loader is not expected to
  // run, and if it did, current would no longer be null.
  games.add("app.game.ddz.DdzController", [] { return reinterpret_cast<hall::GameController*>(0x10); });
  tc->beginToSendHallPing();
  advance(5);
  // Each body is complete enough to have a visible effect if it came from the hall: a reset count,
  // a toast, an update, a log upload, an entered game, a broadcast or a relayed reply. The checks
  // after the loop look for each of these.
  const std::pair<const char*, Value> pushes[] = {
      {"CS_H2C_PingAck", Value::record({{"m_nTimestamp", 1}})},
      {"CS_Y2C_NewMailCome_Nty", Value::record({{"m_ntf", Value::record({{"m_mailType", 1}})}})},
      {"CS_H2C_SendCheckVersion_Nty", Value::record({{"m_version", "9.9"}})},
      {"CS_H2C_WebGM_Nty", Value::record({{"m_strMsg", R"({"type":1,"date":"2024"})"}})},
      {"CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", 101}})},
      {"CS_H2C_GameShutdown_Nty", Value::record({{"m_gameId", 3}})},
      {"CS_H2C_HandleMsg_Ack", Value::record({{"m_message", ""}})},
  };
  for (const auto& [name, msgs] : pushes) {
    SCOPED_TRACE(name);
    // With a handler registered for the very name, a missing registration cannot be what stops the
    // message. The sender check has to do it, and it has to keep the message from ordinary
    // handlers too.
    tc->registerNetMsgCallback(owner, kGame, name, [&](auto&&...) { services.push_back("handler"); });
    tc->onLogonSvrData(kGame, name, msgs);
  }
  EXPECT_EQ(tc->hallOfflineCount(), 1);
  EXPECT_TRUE(services.empty());
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(current, nullptr);
  EXPECT_TRUE(net.sceneSent.empty());
  EXPECT_EQ(net.sent.size(), 1u);  // the beat
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_EQ(log.count("dropped a hall push from another connection"), 7u);
}

TEST_F(TotalControllerTest, PushesHandledHereNeverReachTheHandlers) {
  int calls = 0;
  // This entry also makes the hall a known connection, so knowHall() is not needed. The handler
  // stays silent because the push is turned into a broadcast instead of being dispatched.
  tc->registerNetMsgCallback(owner, kLobby, "CS_H2C_GameShutdown_Nty", [&](auto&&...) { ++calls; });
  tc->onLogonSvrData(kLobby, "CS_H2C_GameShutdown_Nty", Value::record({{"m_gameId", 3}}));
  EXPECT_EQ(calls, 0);
  EXPECT_THAT(heard.lines, ElementsAre(R"(MSG_GAME_SHUT_DOWN {"m_gameId":3})"));
}

TEST_F(TotalControllerTest, NewMailOnlyWhileTheMailNodeIsShown) {
  knowHall();
  Value push = Value::record({{"m_ntf", Value::record({{"m_mailType", 4}, {"m_onlineMailVoucher", 77}})}});
  // One push object is sent in every state, so only the node status can explain the different
  // outcomes. A missing status counts as not shown, just like 1 and 2.
  for (std::optional<int> status : {std::optional<int>(1), std::optional<int>(2), std::optional<int>()}) {
    mailStatus = status;
    tc->onLogonSvrData(kLobby, "CS_Y2C_NewMailCome_Nty", push);
  }
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(net.sent.empty());
  EXPECT_TRUE(heard.lines.empty());

  mailStatus = 0;
  tc->onLogonSvrData(kLobby, "CS_Y2C_NewMailCome_Nty", push);
  EXPECT_THAT(toasts, ElementsAre("收到新邮件"));
  EXPECT_THAT(heard.lines, ElementsAre("MSG_NEW_COME_MAIL"));
  ASSERT_EQ(net.sent.size(), 1u);
  EXPECT_EQ(net.sent[0].id, "LOBBY_SERVER");
  EXPECT_EQ(net.sent[0].name, "CS_C2H_CheckNewMail_Req");
  // The check carries the notice's structure back, and encodes as such.
  EXPECT_EQ(Value(net.sent[0].values), Value::list({Value::list({4, 77})}));
  EXPECT_TRUE(net.codec.createPacket(net.sent[0].name, net.sent[0].values).has_value());
}

TEST_F(TotalControllerTest, VersionNoticeStartsTheBackgroundUpdate) {
  knowHall();
  tc->onLogonSvrData(kLobby, "CS_H2C_SendCheckVersion_Nty", Value::record({{"m_version", "1.2"}}));
  EXPECT_THAT(services, ElementsAre("update"));
}

TEST_F(TotalControllerTest, LogUploadTakesOnlyADatePrefix) {
  knowHall();
  struct Case {
    const char* command;
    const char* upload;  // nullptr: nothing uploaded
  };
  // A date may come as a string or a number but must consist of digits alone. Eight digits pass
  // and nine do not, a shorter prefix such as 2024 is allowed, and path characters, wildcards, a
  // sign or an empty text stop the upload. Type 2 shows that the date alone does not trigger it.
  const Case cases[] = {
      {R"({"type":1,"date":"20240105"})", "logs 20240105"},
      {R"({"type":1,"date":20240105})", "logs 20240105"},
      {R"({"type":1,"date":"2024"})", "logs 2024"},
      {R"({"type":1,"date":"../../etc"})", nullptr},
      {R"({"type":1,"date":"2024*"})", nullptr},
      {R"({"type":1,"date":"202401051"})", nullptr},
      {R"({"type":1,"date":""})", nullptr},
      {R"({"type":1,"date":-1})", nullptr},
      {R"({"type":1})", nullptr},
      {R"({"type":2,"date":"2024"})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    services.clear();
    tc->onLogonSvrData(kLobby, "CS_H2C_WebGM_Nty", Value::record({{"m_strMsg", c.command}}));
    if (c.upload)
      EXPECT_THAT(services, ElementsAre(c.upload));
    else
      EXPECT_TRUE(services.empty());
  }
  // Empty text, text that is not JSON, an object without a type and an array all end in the same
  // log line. The log is cleared on each round so that an earlier line cannot satisfy a later
  // check.
  for (const char* bad : {"", "not json", R"({"date":"2024"})", "[1]"}) {
    log.clear();
    tc->onLogonSvrData(kLobby, "CS_H2C_WebGM_Nty", Value::record({{"m_strMsg", bad}}));
    EXPECT_TRUE(log.contains("[ERROR]: read web gm message fail, because type is nil !")) << bad;
  }
}

TEST_F(TotalControllerTest, LastGameEntersOnlyThroughARegisteredController) {
  knowHall();
  hall::testing::FakeGameModule ddz("ddz", journal);
  // The registered loader refers to ddz itself, so the module must outlive every push that may
  // load it. An instance is made only when the loader runs, so the empty journal below proves that
  // none of the refused ids got that far.
  hall::testing::registerModule(games, "app.game.ddz.DdzController", ddz);

  for (int id : {0, 7, 102}) {  // none, no path, a path nobody registered
    tc->onLogonSvrData(kLobby, "CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", id}}));
  }
  EXPECT_EQ(current, nullptr);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(net.sceneSent.empty());

  tc->onLogonSvrData(kLobby, "CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", 101}}));
  EXPECT_EQ(current, ddz.last());
  EXPECT_EQ(slot.get(), ddz.last());
  ASSERT_EQ(net.sceneSent.size(), 1u);
  // The game id travels twice: as the address of the scene request and as the first value of its
  // body.
  EXPECT_EQ(net.sceneSent[0].atomTypeId, 101u);
  EXPECT_EQ(net.sceneSent[0].name, "CS_C2M_Enter_Req");
  EXPECT_EQ(Value(net.sceneSent[0].values), Value::list({101, ""}));
  EXPECT_EQ(net.sceneSent[0].serviceType, 0u);
}

TEST_F(TotalControllerTest, LastGameReleasesTheHeldControllerBeforeLoadingItsOwn) {
  knowHall();
  hall::testing::FakeGameModule ddz("ddz", journal);
  hall::testing::registerModule(games, "app.game.ddz.DdzController", ddz);
  hall::testing::FakeGameModule other("other", journal);
  // Making the instance writes "other: make" to the journal, so the journal is cleared before the
  // part under test.
  slot.replace(other.instance());
  journal.clear();

  tc->onLogonSvrData(kLobby, "CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", 101}}));
  // The release has to come before the load because a loader hands out its current instance until
  // that one is released. Loading first would, for the same game, return the very controller about
  // to be let go.
  EXPECT_THAT(journal, ElementsAre("other: clear", "other: release", "ddz: make"));

  // The same game again: the running instance goes and a fresh one is held,
  // never the one just released.
  journal.clear();
  // Still valid after the release, because the module keeps every instance it made. That allows
  // reading its released flag and comparing it with the new one.
  hall::testing::FakeGameController* first = ddz.last();
  tc->onLogonSvrData(kLobby, "CS_H2C_LastGame_Nty", Value::record({{"m_gameAtomTypeId", 101}}));
  EXPECT_THAT(journal, ElementsAre("ddz: clear", "ddz: release", "ddz: make"));
  EXPECT_TRUE(first->released);
  EXPECT_EQ(slot.get(), ddz.last());
  EXPECT_NE(ddz.last(), first);
  EXPECT_EQ(net.sceneSent.size(), 2u);
}

// --- scene relay ---------------------------------------------------------------

TEST_F(TotalControllerTest, RelayReplyReachesSceneHandlersDecoded) {
  knowHall();
  std::vector<Value> got;
  std::vector<std::string> names;
  tc->registerNetMsgCallback(owner, kScene, "CS_H2C_HandleMsg_Ack",
                             [&](const std::string& name, const Value& msgs, std::int64_t tag) {
                               names.push_back(name + ":" + std::to_string(tag));
                               got.push_back(msgs);
                             }, 4);
  // A real encoded message serves as the body, so the test covers decoding as well as forwarding.
  std::optional<std::string> body = net.codec.makePacket("CS_C2M_Enter_Req", {101, "x"}, false);
  ASSERT_TRUE(body);
  Value reply = Value::record({{"m_gameAtomTypeId", 101},
                               {"m_serviceType", 3},
                               {"m_result", 0},
                               {"m_message", *body},
                               {"m_protoType", 1}});
  tc->onLogonSvrData(kLobby, "CS_H2C_HandleMsg_Ack", reply);

  ASSERT_EQ(got.size(), 1u);
  EXPECT_THAT(names, ElementsAre("CS_H2C_HandleMsg_Ack:4"));
  // The relay reshapes the reply: m_serviceType arrives as m_type, and the encoded m_message
  // becomes a list with one record per decoded message, holding its name under id and its fields
  // under msgs.
  EXPECT_EQ(got[0]["m_type"], Value(3));
  EXPECT_EQ(got[0]["m_gameAtomTypeId"], Value(101));
  EXPECT_EQ(got[0]["m_result"], Value(0));
  ASSERT_EQ(got[0]["m_message"].size(), 1u);
  const Value& inner = got[0]["m_message"].at(0);
  EXPECT_EQ(inner["id"], Value("CS_C2M_Enter_Req"));
  EXPECT_EQ(inner["msgs"]["m_gameAtomTypeId"], Value(101));
  EXPECT_EQ(inner["msgs"]["m_strParam"], Value("x"));
  EXPECT_TRUE(log.contains("场景处理类型的场景转发协议."));

  // A body that cannot be decoded still reaches them, with no entries and
  // a service type of 0 when the reply has none.
  tc->onLogonSvrData(kLobby, "CS_H2C_HandleMsg_Ack", Value::record({{"m_message", "ab"}}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["m_type"], Value(0));
  EXPECT_EQ(got[1]["m_message"], Value::list());
}

// The same two levels of missing registrations as for ordinary messages, here for the scene id:
// first it has no entries at all, then it has one, but not for the relay reply.
TEST_F(TotalControllerTest, RelayReplyWithoutSceneHandlersIsLogged) {
  knowHall();
  tc->onLogonSvrData(kLobby, "CS_H2C_HandleMsg_Ack", Value::record({{"m_message", ""}}));
  EXPECT_TRUE(log.contains("[ERROR]: get message callback error when attempt to get SceneServer!!"));
  tc->registerNetMsgCallback(owner, kScene, "CS_M2C_Other", [](auto&&...) {});
  tc->onLogonSvrData(kLobby, "CS_H2C_HandleMsg_Ack", Value::record({{"m_message", ""}}));
  EXPECT_TRUE(log.contains("[ERROR]: get message callbacks error when attempt to get callbacks by id: in SceneServer!!"));
}

// --- heartbeat -------------------------------------------------------------------

TEST_F(TotalControllerTest, ThirdUnansweredBeatDropsTheHallAndAnnouncesFail) {
  knowHall();
  tc->beginToSendHallPing();
  advance(4.9);
  EXPECT_EQ(net.pings(), 0u);
  advance(0.1);
  EXPECT_EQ(net.pings(), 1u);
  EXPECT_EQ(net.sent[0].id, "LOBBY_SERVER");
  EXPECT_TRUE(net.sent[0].values.empty());  // the bare frame
  advance(9.9);
  EXPECT_EQ(net.pings(), 2u);
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_TRUE(net.disconnected.empty());
  advance(0.1);  // 15 s: the third beat goes out and the hall is given up
  EXPECT_EQ(net.pings(), 3u);
  EXPECT_THAT(net.disconnected, ElementsAre("LOBBY_SERVER"));
  EXPECT_THAT(heard.lines, ElementsAre(R"(MSG_RECONNECT_LOBBY_SERVER "fail")"));
  EXPECT_FALSE(tc->isPinging());
  advance(60);
  EXPECT_EQ(net.pings(), 3u);
  EXPECT_EQ(heard.lines.size(), 1u);
}

TEST_F(TotalControllerTest, AnAnswerResetsTheCountAndSetsTheTimeDifference) {
  knowHall();
  tc->beginToSendHallPing();
  advance(10);
  EXPECT_EQ(tc->hallOfflineCount(), 2);
  // The difference is server time minus local time, so it turns negative when the server is
  // behind. The manual clock stands still while the scheduler advances, which makes 1000 and -30
  // exact.
  std::int64_t local = clock.unixSeconds();
  tc->onLogonSvrData(kLobby, "CS_H2C_PingAck", Value::record({{"m_nTimestamp", local + 1000}}));
  EXPECT_EQ(tc->hallOfflineCount(), 0);
  EXPECT_EQ(tc->serverTimestampDiff(), 1000);
  // Without the reset the count would go from 2 to 3 on the next beat and the hall would be
  // dropped.
  advance(10);  // two more beats, still below three
  EXPECT_EQ(net.pings(), 4u);
  EXPECT_TRUE(heard.lines.empty());
  tc->onLogonSvrData(kLobby, "CS_H2C_PingAck", Value::record({{"m_nTimestamp", clock.unixSeconds() - 30}}));
  EXPECT_EQ(tc->serverTimestampDiff(), -30);
  advance(10);
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_TRUE(tc->isPinging());
}

// A beat that could not be sent counts like one without an answer. On the third, a reconnect under
// way is ended through finishReconnect(false) and the controller sends no broadcast of its own, so
// listeners do not hear the failure twice.
TEST_F(TotalControllerTest, FailedSendsCountAndAReconnectUnderWayEndsWithOneFail) {
  knowHall();
  net.result = SendResult::NotConnected;
  net.reconnecting = true;  // what the failed sends started
  tc->beginToSendHallPing();
  advance(15);
  EXPECT_EQ(log.count("PingHallFail:"), 3u);
  EXPECT_TRUE(log.contains("PingHallFail:\t3"));
  EXPECT_THAT(net.finished, ElementsAre(false));
  EXPECT_TRUE(heard.lines.empty());  // the manager's "fail" stands for ours
  EXPECT_THAT(net.disconnected, ElementsAre("LOBBY_SERVER"));

  net.result = std::nullopt;  // no hall connection at all
  // The fake cleared its reconnecting flag in the first round, so this time the controller has to
  // broadcast "fail" itself. The log count goes from 3 to 6 because a missing connection is a
  // failed beat too.
  tc->beginToSendHallPing();
  advance(15);
  EXPECT_EQ(log.count("PingHallFail:"), 6u);
  EXPECT_THAT(heard.lines, ElementsAre(R"(MSG_RECONNECT_LOBBY_SERVER "fail")"));
}

TEST_F(TotalControllerTest, StartingAgainRestartsTheIntervalAndTheCount) {
  knowHall();
  tc->beginToSendHallPing();
  advance(12);
  EXPECT_EQ(tc->hallOfflineCount(), 2);
  tc->beginToSendHallPing();
  EXPECT_EQ(tc->hallOfflineCount(), 0);
  // The old timer would have fired 3 s after the restart, at 15 s. Still two beats at 4.9 s shows
  // that it was replaced and not left running beside the new one.
  advance(4.9);
  EXPECT_EQ(net.pings(), 2u);
  advance(10.1);  // three more beats from the restart
  EXPECT_EQ(net.pings(), 5u);
  EXPECT_EQ(heard.lines.size(), 1u);
  // Giving up the hall removes the timer from the scheduler and does not leave an idle one behind.
  EXPECT_EQ(scheduler.timerCount(), 0u);

  tc->beginToSendHallPing();
  tc->stopToSendHallPing();
  EXPECT_TRUE(log.contains("TotalController断开心跳"));
  advance(30);
  EXPECT_EQ(net.pings(), 5u);
}

// --- application -----------------------------------------------------------------

TEST_F(TotalControllerTest, BackgroundAndForegroundAreBroadcast) {
  tc->onEnterBackground();
  tc->onEnterForeground();  // nobody logged in: the cloud key stays
  accountId = 5;
  tc->onEnterForeground();
  EXPECT_THAT(heard.lines, ElementsAre("MSG_ENTER_BACKGROUND", "MSG_ENTER_FOREGROUND", "MSG_ENTER_FOREGROUND"));
  EXPECT_THAT(services, ElementsAre("cloud key"));
  EXPECT_TRUE(log.contains("进入后台 TotalController:onEnterBackground"));
  EXPECT_TRUE(log.contains("进入前台 TotalController:onEnterForeground"));
}

TEST_F(TotalControllerTest, GotoStackLayerOpensTheViewOrToastsItsName) {
  // Only funcId and dataTable are handed on, under names with a leading underscore; direction does
  // not reach the view.
  bus.sendMsg(hall::MSG_GOTO_STACK_LAYER,
              Value::record({{"layer", "app.hall.bank.BankLayer"}, {"funcId", 12}, {"dataTable", Value::list({1})},
                             {"direction", 1}}));
  // An empty layer is treated as no view, so the name is put into the "not open yet" toast. The
  // request after it has neither layer nor name and does nothing at all.
  bus.sendMsg(hall::MSG_GOTO_STACK_LAYER, Value::record({{"layer", ""}, {"name", "商城"}}));
  bus.sendMsg(hall::MSG_GOTO_STACK_LAYER, Value::record({{"funcId", 3}}));
  EXPECT_THAT(navigator.calls, ElementsAre(R"(open app.hall.bank.BankLayer {"_funcId":12,"_dataTable":[1]})"));
  EXPECT_THAT(toasts, ElementsAre("商城暂未开放"));
}

TEST_F(TotalControllerTest, EnterSomeLayerByName) {
  struct Case {
    Value request;
    const char* call;  // nullptr: nothing
  };
  // GameRoomLayer pushes the layer named in the request, while HomeTwoLayer has a fixed layer,
  // direction and animation and passes data on as _info. A GameRoomLayer request without a layer
  // is ignored, and so is enterGame here, because the fixture supplies no enterGame service.
  const Case cases[] = {
      {Value::record({{"name", "GameRoomLayer"}, {"layer", "app.hall.main.view.RoomLayer"}, {"direction", 1},
                      {"info", Value::record({{"id", 3}})}}),
       R"(push app.hall.main.view.RoomLayer {"_direction":1,"_info":{"id":3}})"},
      {Value::record({{"name", "HomeTwoLayer"}, {"data", 9}}),
       R"(push app.hall.main.view.MainSubLayer {"_direction":2,"_animation":0,"_info":9})"},
      {Value::record({{"name", "back"}}), "pop"},
      {Value::record({{"name", "root"}}), "root"},
      {Value::record({{"name", "enterGame"}, {"id", 100000}, {"lcount", 1}}), nullptr},
      {Value::record({{"name", "GameRoomLayer"}}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.dump());
    navigator.calls.clear();
    bus.sendMsg(hall::MSG_ENTER_SOME_LAYER, c.request);
    if (c.call)
      EXPECT_THAT(navigator.calls, ElementsAre(c.call));
    else
      EXPECT_TRUE(navigator.calls.empty());
  }
}

TEST_F(TotalControllerTest, EnterGameGoesToTheGameEntryWithItsRoom) {
  std::vector<std::string> entered;
  // This second controller listens on the same bus as the fixture's tc, which also hears each
  // request but has no game entry, so every line in entered comes from this one. The services are
  // built in a lambda called on the spot.
  TotalController withEntry(TotalController::Deps{bus, scheduler, clock, net, [&] {
                                                    hall::DispatcherServices s;
                                                    s.enterGame = [&](std::int64_t portal, std::optional<std::int64_t> room) {
                                                      entered.push_back(std::to_string(portal) + "/" +
                                                                        (room ? std::to_string(*room) : "-"));
                                                    };
                                                    return s;
                                                  }()});
  // Without funcId the room is passed as nullopt and shown as "-"; with it, 101201 arrives as the
  // room. The last request has no id and never reaches the entry.
  bus.sendMsg(hall::MSG_ENTER_SOME_LAYER, Value::record({{"name", "enterGame"}, {"id", 900000}, {"lcount", 1}}));
  bus.sendMsg(hall::MSG_ENTER_SOME_LAYER,
              Value::record({{"name", "enterGame"}, {"id", 100000}, {"lcount", 1}, {"funcId", 101201}}));
  bus.sendMsg(hall::MSG_ENTER_SOME_LAYER, Value::record({{"name", "enterGame"}, {"lcount", 1}}));
  EXPECT_THAT(entered, ElementsAre("900000/-", "100000/101201"));
  EXPECT_TRUE(navigator.calls.empty());
}

TEST_F(TotalControllerTest, ExitLeavesTheNavigationBroadcastsAndEndsTheLoop) {
  tc->onExitApp();
  EXPECT_THAT(services, ElementsAre("end"));
  // Before the exit this request would have popped a layer. The empty call list shows that the
  // controller no longer listens for navigation, although it still exists.
  bus.sendMsg(hall::MSG_ENTER_SOME_LAYER, Value::record({{"name", "back"}}));
  EXPECT_TRUE(navigator.calls.empty());
}

}  // namespace
