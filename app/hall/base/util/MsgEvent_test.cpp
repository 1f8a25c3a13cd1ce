/*
 * Exercises the broadcast bus through its public calls. Listener objects write their tag into a
 * shared journal, and sendAndTake returns what one send added, so an expected Journal states both
 * who was called and in which order. Other tests register lambdas that change the bus in the
 * middle of a send, or read the captured log and error reports. The bus is declared before its
 * owners, so they leave it first, except where a test is about an owner that outlives it.
 */
#include "app/hall/base/util/MsgEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;

// A listener that records what it heard into a shared journal.
struct Listener {
  Listener(MsgEvent& bus, std::vector<std::string>& journal, std::string tag) : bus_(bus), journal_(journal), tag_(std::move(tag)) {}
  void listen(std::string_view name) {
    // The callback holds this, so a Listener must stay at one address while it is registered.
    bus_.addMsgCallBack(owner, name, [this](std::string_view, const MsgArgs&) { journal_.push_back(tag_); });
  }
  MsgEvent& bus_;
  std::vector<std::string>& journal_;
  std::string tag_;
  MsgOwner owner;
};

// Clears the journal first, so the result covers this send alone. The name must have been
// registered at some time, or the expectation on sendMsg fails.
std::vector<std::string> sendAndTake(MsgEvent& bus, std::vector<std::string>& journal, std::string_view name) {
  journal.clear();
  EXPECT_TRUE(bus.sendMsg(name));
  return journal;
}

using Journal = std::vector<std::string>;

TEST(MsgEvent, UnknownNameWarnsOnSendAndErrsOnRemove) {
  MsgEvent bus;
  MsgOwner owner;
  engine::log::Capture log;
  EXPECT_FALSE(bus.sendMsg(MSG_LOGIN_FAIL));
  EXPECT_EQ(bus.removeMsgCallBack(owner, MSG_LOGIN_FAIL), std::nullopt);
  ASSERT_EQ(log.lines().size(), 2u);
  // The log puts a tab between its arguments, here the message and the name.
  EXPECT_EQ(log.lines()[0], "[WARNING]: can not find msg callback with name: \tMSG_LOGIN_FAIL");
  EXPECT_EQ(log.lines()[1], "[ERROR]: can not find msg callback with name: \tMSG_LOGIN_FAIL");
}

TEST(MsgEvent, NameWhoseListenersLeftStillCountsAsKnown) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a");
  a.listen(MSG_LOGIN_FAIL);
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_LOGIN_FAIL), true);
  engine::log::Capture log;
  // Removal left an empty channel behind, so the send succeeds without a warning although nobody
  // hears it.
  EXPECT_TRUE(sendAndTake(bus, journal, MSG_LOGIN_FAIL).empty());
  EXPECT_TRUE(log.lines().empty());
  MsgOwner stranger;
  // For a known name, an owner with no registration gets false; nullopt is kept for names never
  // registered.
  EXPECT_EQ(bus.removeMsgCallBack(stranger, MSG_LOGIN_FAIL), false);
}

TEST(MsgEvent, CallsInRegistrationOrderWithNameAndArgumentsUnchanged) {
  MsgEvent bus;
  std::vector<std::pair<std::string, MsgArgs>> heard;
  MsgOwner a, b, c;
  // The order b, a, c differs from the order of declaration, so only true registration order
  // passes.
  for (MsgOwner* o : {&b, &a, &c}) {
    bus.addMsgCallBack(*o, MSG_RECONNECT_LOBBY_SERVER, [&heard, o, &a, &b](std::string_view name, const MsgArgs& args) {
      heard.emplace_back(std::string(o == &a ? "a" : o == &b ? "b" : "c") + ":" + std::string(name), args);
    });
  }
  // Uses the template overload, which wraps each argument in a Value; a null in the middle must
  // not shorten the list.
  EXPECT_TRUE(bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "fail", Value(), 3));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].first, "b:MSG_RECONNECT_LOBBY_SERVER");
  EXPECT_EQ(heard[1].first, "a:MSG_RECONNECT_LOBBY_SERVER");
  EXPECT_EQ(heard[2].first, "c:MSG_RECONNECT_LOBBY_SERVER");
  EXPECT_EQ(heard[0].second, (MsgArgs{"fail", Value(), 3}));  // the null stays in place
}

TEST(MsgEvent, LiteralTextAndConstantAreTheSameName) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a");
  // Registers with a literal and sends with the constant, because channels are found by the text
  // of the name.
  a.listen("UPDATE_APK_FINISHED");
  EXPECT_EQ(sendAndTake(bus, journal, UPDATE_APK_FINISHED), Journal{"a"});
}

TEST(MsgEvent, DuplicateRegistrationHearsTwiceUntilRemovedOnce) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a");
  Listener b(bus, journal, "b");
  a.listen(MSG_GAMELIST_UPDATE);
  b.listen(MSG_GAMELIST_UPDATE);
  a.listen(MSG_GAMELIST_UPDATE);
  // The active list is a, b, a. Each removal takes the first a it finds: b, a is left, then b, and
  // a third removal finds none and returns false.
  EXPECT_EQ(sendAndTake(bus, journal, MSG_GAMELIST_UPDATE), (Journal{"a", "b", "a"}));
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_GAMELIST_UPDATE), true);  // the oldest goes
  EXPECT_EQ(sendAndTake(bus, journal, MSG_GAMELIST_UPDATE), (Journal{"b", "a"}));
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_GAMELIST_UPDATE), true);
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_GAMELIST_UPDATE), false);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_GAMELIST_UPDATE), Journal{"b"});
}

TEST(MsgEvent, OnlyOneNewestHearsAndRemovingItRestoresThePrevious) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a");
  Listener b(bus, journal, "b");
  EXPECT_FALSE(bus.hasOnlyOneMsgValue(MSG_SHOW_ERROR_TIPS));
  a.listen(MSG_SHOW_ERROR_TIPS);
  b.listen(MSG_SHOW_ERROR_TIPS);
  EXPECT_TRUE(bus.hasOnlyOneMsgValue(MSG_SHOW_ERROR_TIPS));
  // Here the stack is [a, b] and only b is active. Removing b makes a active again, and removing a
  // leaves both lists empty.
  EXPECT_EQ(sendAndTake(bus, journal, MSG_SHOW_ERROR_TIPS), Journal{"b"});
  EXPECT_EQ(bus.removeMsgCallBack(b.owner, MSG_SHOW_ERROR_TIPS), true);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_SHOW_ERROR_TIPS), Journal{"a"});
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_SHOW_ERROR_TIPS), true);
  EXPECT_TRUE(sendAndTake(bus, journal, MSG_SHOW_ERROR_TIPS).empty());
  EXPECT_TRUE(bus.hasOnlyOneMsgValue(MSG_SHOW_ERROR_TIPS));  // the empty stack stays
}

TEST(MsgEvent, OnlyOneRemovingAWaitingOwnerKeepsItFromComingBack) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a");
  Listener b(bus, journal, "b");
  a.listen(MSG_KICK_NOTIVICE);
  b.listen(MSG_KICK_NOTIVICE);
  // The result is false because a was only waiting, but the call still took it off the stack. So
  // when b leaves next, there is nobody to take over.
  EXPECT_EQ(bus.removeMsgCallBack(a.owner, MSG_KICK_NOTIVICE), false);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_KICK_NOTIVICE), Journal{"b"});
  EXPECT_EQ(bus.removeMsgCallBack(b.owner, MSG_KICK_NOTIVICE), true);
  EXPECT_TRUE(sendAndTake(bus, journal, MSG_KICK_NOTIVICE).empty());
}

TEST(MsgEvent, OnlyOneStackOfThreeUnwindsNewestFirst) {
  MsgEvent bus;
  Journal journal;
  Listener a(bus, journal, "a"), b(bus, journal, "b"), c(bus, journal, "c");
  a.listen(MSG_TIME_OUT_NOTICE);
  b.listen(MSG_TIME_OUT_NOTICE);
  c.listen(MSG_TIME_OUT_NOTICE);
  // Three registrations are stacked, but only c is active, and the count covers active ones only.
  EXPECT_EQ(bus.listenerCount(MSG_TIME_OUT_NOTICE), 1u);
  EXPECT_EQ(bus.removeMsgCallBack(c.owner, MSG_TIME_OUT_NOTICE), true);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_TIME_OUT_NOTICE), Journal{"b"});
  EXPECT_EQ(bus.removeMsgCallBack(b.owner, MSG_TIME_OUT_NOTICE), true);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_TIME_OUT_NOTICE), Journal{"a"});
}

TEST(MsgEvent, ListenerAddedDuringSendFirstHearsTheNextSend) {
  MsgEvent bus;
  Journal journal;
  Listener late(bus, journal, "late");
  MsgOwner first;
  bool added = false;
  bus.addMsgCallBack(first, MSG_RED_DOT, [&](std::string_view, const MsgArgs&) {
    journal.push_back("first");
    // The flag keeps the second send from registering late again. In the first send the snapshot
    // was taken before late joined, so it holds first alone.
    if (!added) late.listen(MSG_RED_DOT);
    added = true;
  });
  EXPECT_EQ(sendAndTake(bus, journal, MSG_RED_DOT), Journal{"first"});
  EXPECT_EQ(sendAndTake(bus, journal, MSG_RED_DOT), (Journal{"first", "late"}));
}

TEST(MsgEvent, ListenerRemovedDuringSendIsNotCalledAfterItsRemoval) {
  MsgEvent bus;
  Journal journal;
  Listener later(bus, journal, "later");
  MsgOwner first;
  bus.addMsgCallBack(first, MSG_RED_DOT, [&](std::string_view, const MsgArgs&) {
    journal.push_back("first");
    bus.removeMsgCallBack(later.owner, MSG_RED_DOT);
  });
  // Registered after first, so it stands behind it in the snapshot. It is still in that copy when
  // its turn comes, and only the removed flag keeps it from being called.
  later.listen(MSG_RED_DOT);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_RED_DOT), Journal{"first"});
  EXPECT_EQ(sendAndTake(bus, journal, MSG_RED_DOT), Journal{"first"});
}

TEST(MsgEvent, ListenerMayRemoveItselfWhileItRuns) {
  MsgEvent bus;
  MsgOwner owner;
  std::string capturedAfterRemoval;
  std::string payload = "kept in the closure";
  // payload is captured by value and so lives inside the closure. Once the removal has taken the
  // registration out of the channel, the send's snapshot is what keeps it alive.
  bus.addMsgCallBack(owner, MSG_RED_DOT, [&bus, &owner, &capturedAfterRemoval, payload](std::string_view, const MsgArgs&) {
    bus.removeMsgCallBack(owner, MSG_RED_DOT);
    capturedAfterRemoval = payload;  // the closure must still be alive here
  });
  EXPECT_TRUE(bus.sendMsg(MSG_RED_DOT));
  EXPECT_EQ(capturedAfterRemoval, "kept in the closure");
  EXPECT_EQ(bus.listenerCount(MSG_RED_DOT), 0u);
}

TEST(MsgEvent, DestroyedOwnerIsNeverCalled) {
  MsgEvent bus;
  Journal journal;
  auto screen = std::make_unique<Listener>(bus, journal, "screen");
  screen->listen(MSG_PLAYER_UPDATE_SUCCESS);
  // Registered twice, because destroying an owner must drop all its registrations, whereas
  // removeMsgCallBack takes one active entry at a time.
  screen->listen(MSG_PLAYER_UPDATE_SUCCESS);
  Listener stays(bus, journal, "stays");
  stays.listen(MSG_PLAYER_UPDATE_SUCCESS);
  screen.reset();
  EXPECT_EQ(sendAndTake(bus, journal, MSG_PLAYER_UPDATE_SUCCESS), Journal{"stays"});
}

TEST(MsgEvent, OwnerDestroyedDuringSendIsSkipped) {
  MsgEvent bus;
  Journal journal;
  auto dialog = std::make_unique<Listener>(bus, journal, "dialog");
  MsgOwner closer;
  bus.addMsgCallBack(closer, MSG_FREEZE_CLOSE, [&](std::string_view, const MsgArgs&) {
    journal.push_back("closer");
    dialog.reset();  // a later listener in this send's snapshot goes away
  });
  // Must come after closer, so that dialog is still waiting its turn in the snapshot when closer
  // destroys it.
  dialog->listen(MSG_FREEZE_CLOSE);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_FREEZE_CLOSE), Journal{"closer"});
}

TEST(MsgEvent, DestroyingTheActiveOnlyOneOwnerRestoresThePrevious) {
  MsgEvent bus;
  Journal journal;
  Listener login(bus, journal, "login");
  login.listen(MSG_SHOW_ERROR_TIPS);
  {
    // The inner scope ends this listener's life without an explicit removal, so the takeover by
    // login has to come from the owner's destruction.
    Listener hall(bus, journal, "hall");
    hall.listen(MSG_SHOW_ERROR_TIPS);
    EXPECT_EQ(sendAndTake(bus, journal, MSG_SHOW_ERROR_TIPS), Journal{"hall"});
  }
  EXPECT_EQ(sendAndTake(bus, journal, MSG_SHOW_ERROR_TIPS), Journal{"login"});
}

// The owner forgets the dead bus: removing is harmless, and it can join a
// new bus and hear it, without the old registration.
TEST(MsgEvent, OwnerOutlivingTheBusIsHarmless) {
  // Declared outside the inner scope so that it survives the first bus.
  MsgOwner owner;
  int oldHeard = 0, newHeard = 0;
  {
    MsgEvent bus;
    bus.addMsgCallBack(owner, MSG_RED_DOT, [&](std::string_view, const MsgArgs&) { ++oldHeard; });
  }
  owner.removeAll();
  MsgEvent next;
  // This binding is accepted because the first bus is gone; a second bus beside a living one would
  // refuse the owner.
  next.addMsgCallBack(owner, MSG_RED_DOT, [&](std::string_view, const MsgArgs&) { ++newHeard; });
  EXPECT_TRUE(next.sendMsg(MSG_RED_DOT));
  EXPECT_EQ(oldHeard, 0);
  EXPECT_EQ(newHeard, 1);
  owner.removeAll();
  (void)next.sendMsg(MSG_RED_DOT);
  EXPECT_EQ(newHeard, 1);
}

TEST(MsgEvent, NestedSendIsDeliveredCompletelyFirst) {
  MsgEvent bus;
  Journal journal;
  MsgOwner outer1, outer2, inner;
  bus.addMsgCallBack(outer1, MSG_ENTER_BACKGROUND, [&](std::string_view, const MsgArgs&) {
    journal.push_back("outer1");
    // The nested send returns only after its own listeners have run, so "inner" lands before
    // "outer2".
    bus.sendMsg(MSG_ENTER_FOREGROUND);
  });
  bus.addMsgCallBack(outer2, MSG_ENTER_BACKGROUND, [&](std::string_view, const MsgArgs&) { journal.push_back("outer2"); });
  bus.addMsgCallBack(inner, MSG_ENTER_FOREGROUND, [&](std::string_view, const MsgArgs&) { journal.push_back("inner"); });
  EXPECT_EQ(sendAndTake(bus, journal, MSG_ENTER_BACKGROUND), (Journal{"outer1", "inner", "outer2"}));
}

TEST(MsgEvent, ThrowingListenerIsReportedAndTheOthersStillHear) {
  MsgEvent bus;
  Journal journal;
  std::vector<std::string> reports;
  // The handler writes into a local vector by reference, so it has to be cleared again before this
  // test ends.
  engine::setErrorHandler([&](std::string_view label, std::string_view message) {
    reports.push_back(std::string(label) + "|" + std::string(message));
  });
  MsgOwner bad;
  // Registered ahead of good, so good is heard only if the send goes on after the exception.
  bus.addMsgCallBack(bad, MSG_BANK_UPDATE_SUCCESS, [](std::string_view, const MsgArgs&) { throw std::runtime_error("boom"); });
  Listener good(bus, journal, "good");
  good.listen(MSG_BANK_UPDATE_SUCCESS);
  EXPECT_EQ(sendAndTake(bus, journal, MSG_BANK_UPDATE_SUCCESS), Journal{"good"});
  engine::setErrorHandler({});
  // The label in front of the bar is the one the channel stores, "sendMsg " followed by the name.
  EXPECT_EQ(reports, std::vector<std::string>{"sendMsg MSG_BANK_UPDATE_SUCCESS|boom"});
}

TEST(MsgEvent, MissingNameOrCallbackRegistersNothing) {
  MsgEvent bus;
  MsgOwner owner;
  engine::log::Capture log;
  // A nullptr becomes an empty std::function, which the bus refuses just like an empty name.
  bus.addMsgCallBack(owner, MSG_RED_DOT, nullptr);
  bus.addMsgCallBack(owner, "", [](std::string_view, const MsgArgs&) {});
  EXPECT_EQ(log.count("addMsgCallBack error,msgName might be nil"), 2u);
  // False shows that the refused call did not even create a channel, so the name is still unknown.
  EXPECT_FALSE(bus.sendMsg(MSG_RED_DOT));
}

TEST(MsgEvent, OwnerBoundToAnotherBusIsRefused) {
  MsgEvent first, second;
  MsgOwner owner;
  bool heard = false;
  first.addMsgCallBack(owner, MSG_RED_DOT, [](std::string_view, const MsgArgs&) {});
  engine::log::Capture log;
  // The owner is bound to first, which is still alive, so the refusal comes from the binding and
  // not from the name or callback.
  second.addMsgCallBack(owner, MSG_RED_DOT, [&](std::string_view, const MsgArgs&) { heard = true; });
  EXPECT_TRUE(log.contains("addMsgCallBack error"));
  second.sendMsg(MSG_RED_DOT);
  EXPECT_FALSE(heard);
}

TEST(MsgNames, EveryNameIsDistinctAndOnlyTheApkNameLacksThePrefix) {
  // A set drops duplicates, so equal sizes below prove that no two names share a text.
  std::set<std::string_view> seen(kMsgNames.begin(), kMsgNames.end());
  // The fixed count makes adding or removing a name a deliberate change here too.
  EXPECT_EQ(kMsgNames.size(), 98u);
  EXPECT_EQ(seen.size(), kMsgNames.size());
  for (std::string_view n : kMsgNames) {
    if (n != UPDATE_APK_FINISHED) {
      EXPECT_TRUE(n.starts_with("MSG_")) << n;
    }
  }
  EXPECT_EQ(MSG_RUNTIME_ERROR, "MSG_RUNTIME_ERROR");
  // An only-one entry missing from the full list would be a misspelled or forgotten name.
  for (std::string_view n : kMsgOnlyOne) EXPECT_TRUE(seen.contains(n)) << n;
  EXPECT_TRUE(MsgEvent::isOnlyOneMsg("MSG_KICK_OTHER_TIPS"));
  EXPECT_FALSE(MsgEvent::isOnlyOneMsg(MSG_RUNTIME_ERROR));
}

}  // namespace
}  // namespace hall
