/*
 * Checks how the bulletin store takes in server notices and how a single Bulletin record maps its
 * keys. The store tests build entries with the small helpers below, and push() encodes them,
 * decodes them again and hands the result to the network dispatcher, so the store is reached
 * through its registered handler. The effects are then read from three places: the store's three
 * lists, the broadcasts gathered in heard, and the captured log. The record tests need no fixture
 * and work on a Bulletin directly.
 */
#include "app/hall/notice/control/NoticeController.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

using engine::Value;

// Stands in for the rolling notice scheduler and only counts. started() answers from the counter,
// so code that asks before starting sees the first start() as lasting for the whole test.
struct StartCounter : RollNoticeService {
  int starts = 0;
  void addGameNotice(std::shared_ptr<engine::Node>, std::optional<double>) override {}
  void start() override { ++starts; }
  bool started() const override { return starts > 0; }
};

// One entry of the notice; the JSON in the server's code page.
Value entry(const Value& json, std::int64_t type = 0, std::int64_t pop = 0) {
  // The bulletin travels as JSON text inside m_strMsg, while type and pop sit beside it in the
  // packet structure. In the tests below type 0 brings a bulletin, 1 deletes by guid and 2
  // modifies; pop matters for the pop-up kind.
  return Value::record({{"m_strMsg", U2A(json.dump())}, {"m_type", type}, {"m_pop", pop}, {"m_id", 7}});
}
// Carries no displayType, which is what sends it to the board list instead of the rolling or
// pop-up list.
Value board(std::string guid, int priority, std::string title = "t") {
  return Value::record({{"guid", std::move(guid)}, {"priority", priority}, {"title", std::move(title)}});
}
// displayType 4 makes it a rolling notice. The Bulletin record has no field of that name, so the
// kind shows only in which list the bulletin ends up.
Value roll(std::string guid, int count, std::string content = "c") {
  return Value::record({{"guid", std::move(guid)}, {"displayType", 4}, {"playFrequence", count},
                        {"gameList", Value::list({0})}, {"content", std::move(content)}});
}
// displayType 2 makes it a pop-up. It is stored and announced only when its entry also has pop 1.
Value popUp(std::string guid, int priority) {
  return Value::record({{"guid", std::move(guid)}, {"displayType", 2}, {"priority", priority}});
}

// Reduces a list to its guids in list order, so one comparison checks content, order and length
// together.
std::vector<std::string> guids(const BulletinController::List& list) {
  std::vector<std::string> out;
  for (auto& b : list) out.push_back(b->guid());
  return out;
}

// Wires a real network core and message bus around the store, with a fake native bridge and a
// counting scheduler. Broadcasts are recorded in the order they arrive, and that order is part of
// what announced() returns.
class BulletinStore : public ::testing::Test {
 protected:
  BulletinStore() {
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    auto counter = std::make_unique<StartCounter>();
    // The plain pointer has to be taken before the move, which leaves counter null. It stays valid
    // as long as ctx keeps this service.
    starts = counter.get();
    ctx->rollNotices = std::move(counter);
    // The callbacks are registered before the store is built, so a broadcast sent from its
    // constructor would be heard too.
    for (std::string_view name : {MSG_BULLETIN_UPDATE_SUCCESS, MSG_SHOW_LOBBY_BULLETIN_DLG})
      ctx->bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        // Only the first argument is kept. A broadcast without arguments is recorded with a null
        // Value, so it still counts.
        heard.emplace_back(n, args.empty() ? Value() : args[0]);
      });
    store = std::make_unique<BulletinController>(*ctx);
  }
  ~BulletinStore() override {
    // The store was built on *ctx and the callbacks write into heard through this, so both are
    // taken down here, while every member still exists. Left to member destruction, heard would go
    // first, being declared last.
    store.reset();
    owner.removeAll();
  }
  // Encoded and decoded by the catalogue, then through the dispatcher.
  void push(const Value::List& entries) {
    // The list is filled entry by entry, so an empty push still sends a notice with an empty list
    // rather than one without a list.
    Value list = Value::list();
    for (auto& e : entries) list.push_back(e);
    const Value msg = Value::record({{"m_bulletinList", list}});
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), BulletinController::kNotice,
                                              decoded(msg));
  }
  // Runs the notice through the packet codec and back, so the store sees what the message
  // catalogue really yields. Needs m_bulletinList to be a list of records.
  Value decoded(const Value& msg) {
    PacketBuffer codec(ctx->network->protocol());
    // Outgoing structures are lists in descriptor order.
    Value entries = Value::list();
    for (const Value& e : msg["m_bulletinList"].asList()) {
      Value row = Value::list();
      // The keys are dropped here, so the order of the fields in entry() must match the structure
      // in the catalogue. A reordered field would land under another name after decoding.
      for (auto& [k, v] : e.asRecord()) row.push_back(v);
      entries.push_back(row);
    }
    Value::List values{entries};
    auto bytes = codec.createPacket(BulletinController::kNotice, values);
    EXPECT_TRUE(bytes) << "the catalogue encodes the notice";
    // EXPECT_TRUE does not stop the function, so this return keeps a failed encoding from being
    // dereferenced.
    if (!bytes) return {};
    ParseResult parsed = codec.parsePackets(*bytes);
    EXPECT_EQ(parsed.messages.size(), 1u) << parsed.error;
    return parsed.messages.empty() ? Value() : parsed.messages[0].msgs;
  }
  // Counts the broadcasts of one name since the start or since the last heard.clear().
  std::size_t count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& [h, v] : heard) n += h == name;
    return n;
  }
  // Guids of the announced pop-ups, in order. The key is "Guid", the field name, because the
  // broadcast carries the bulletin's record and not the server's JSON.
  std::vector<std::string> announced() const {
    std::vector<std::string> out;
    for (const auto& [h, v] : heard)
      if (h == MSG_SHOW_LOBBY_BULLETIN_DLG) out.push_back(v.getString("Guid"));
    return out;
  }

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  // Stands between clock, which it uses, and ctx, which points to it. Members are destroyed in
  // reverse order, so moving it below ctx would leave ctx with a dangling pointer during teardown.
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;
  StartCounter* starts = nullptr;
  std::unique_ptr<BulletinController> store;
  MsgOwner owner;
  std::vector<std::pair<std::string, Value>> heard;
};

// The empty list is a valid notice: it announces the update and starts the scheduler, though
// nothing is stored.
TEST_F(BulletinStore, AnEmptyListSortsBroadcastsAndStartsTheScheduler) {
  push({});
  EXPECT_TRUE(store->getBulletinList().empty());
  EXPECT_EQ(count(MSG_BULLETIN_UPDATE_SUCCESS), 1u);
  EXPECT_EQ(count(MSG_SHOW_LOBBY_BULLETIN_DLG), 0u);
  EXPECT_EQ(starts->starts, 1);
  push({});
  EXPECT_EQ(starts->starts, 1) << "one scheduler for the run";
}

// These messages go straight to the dispatcher, since decoded() could not walk them. A record
// without the key, a text in place of the list and a bare number must each leave no broadcast and
// no scheduler start.
TEST_F(BulletinStore, ANoticeWithoutAListIsIgnoredWhole) {
  for (const Value& msg : {Value::record(), Value::record({{"m_bulletinList", "x"}}), Value(3)})
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), BulletinController::kNotice, msg);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(starts->starts, 0);
}

// Priorities 1, 5, 3 give b, c, a. After the modify raises a to 9 the order is 9, 5, 3, so a
// leads. The sender set locally shows that a modify writes only the keys it carries and does not
// rebuild the object.
TEST_F(BulletinStore, BoardBulletinsAreSortedAndModifiedInPlace) {
  push({entry(board("a", 1)), entry(board("b", 5)), entry(board("c", 3))});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"b", "c", "a"}));
  std::shared_ptr<Bulletin> a = store->getBulletinByID("a");
  a->setSender("desk");
  push({entry(Value::record({{"guid", "a"}, {"priority", 9}, {"content", "new"}}), 2)});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(store->getBulletinList()[0], a) << "the same object, changed";
  EXPECT_EQ(a->getContent(), Value("new"));
  EXPECT_EQ(a->getTitle(), Value("t")) << "what the modify does not carry stays";
  EXPECT_EQ(a->getSender(), Value("desk"));
}

// Each new rolling notice is put in front, so r1 then r2 reads r2, r1. A guid already in the list
// is left alone even by a modify: r1 keeps its content and its count of 3, not 9.
TEST_F(BulletinStore, RollingNoticesGoToTheFrontOnceEach) {
  push({entry(roll("r1", 3, "first")), entry(roll("r2", 1))});
  EXPECT_EQ(guids(store->getRollNoticeList()), (std::vector<std::string>{"r2", "r1"}));
  push({entry(roll("r1", 9, "changed"), 2)});
  ASSERT_EQ(store->getRollNoticeList().size(), 2u);
  EXPECT_EQ(store->getRollNoticeList()[1]->getContent(), Value("first"));
  EXPECT_EQ(store->getRollNoticeList()[1]->getPlayFrequence(), Value(3));
  EXPECT_TRUE(store->getBulletinList().empty()) << "each kind stays in its own list";
}

// Only one pop-up is announced per notice, the highest waiting one. A repeated p5 is not stored
// twice, yet p9 is announced again because that notice carried a pop-up entry; a notice holding
// only a pop 0 entry announces nothing.
TEST_F(BulletinStore, PopUpsAreAnnouncedHighestFirstAndStoredOnce) {
  push({entry(popUp("p5", 5), 0, 1), entry(popUp("p9", 9), 0, 1), entry(popUp("p1", 1), 0, 1),
        entry(popUp("quiet", 20), 0, 0)});
  EXPECT_EQ(guids(store->getAutoBulletinList()), (std::vector<std::string>{"p9", "p5", "p1"}));
  EXPECT_EQ(announced(), (std::vector<std::string>{"p9"}));
  EXPECT_TRUE(store->getBulletinList().empty()) << "m_pop 0 is stored nowhere";
  push({entry(popUp("p5", 5), 0, 1)});
  EXPECT_EQ(store->getAutoBulletinList().size(), 3u);
  EXPECT_EQ(announced(), (std::vector<std::string>{"p9", "p9"})) << "the first waiting one again";
  heard.clear();
  push({entry(popUp("quiet", 20), 0, 0)});
  EXPECT_EQ(count(MSG_SHOW_LOBBY_BULLETIN_DLG), 0u);
}

// The guid x is placed in all three lists, and one delete must clear each of them. The log line
// for an unknown guid appears only when no list had it, so the first delete is silent and the
// second logs once. A delete without a guid removes nothing.
TEST_F(BulletinStore, DeletesTakeTheGuidOutOfEveryList) {
  push({entry(board("x", 1)), entry(roll("x", 2)), entry(popUp("x", 1), 0, 1), entry(popUp("y", 0), 0, 1)});
  log.clear();
  push({entry(Value::record({{"guid", "x"}}), 1)});
  EXPECT_TRUE(store->getBulletinList().empty());
  EXPECT_TRUE(store->getRollNoticeList().empty());
  EXPECT_EQ(guids(store->getAutoBulletinList()), (std::vector<std::string>{"y"})) << "withdrawn pop-ups do not pop up";
  EXPECT_EQ(log.count("查无此件"), 0u);
  push({entry(Value::record({{"guid", "x"}}), 1)});
  EXPECT_EQ(log.count("查无此件"), 1u);
  push({entry(board("z", 1)), entry(Value::record({{"title", "no guid"}}), 1)});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"z"}));
}

// The good entry stands second, after a text that does not parse, and further bad ones follow it.
// This shows that one bad entry neither ends the loop nor undoes what was applied.
TEST_F(BulletinStore, EntriesThatAreNoBulletinAreSkippedAndTheOthersApply) {
  Value broken = Value::record({{"m_strMsg", "{not json"}, {"m_type", 0}, {"m_pop", 0}, {"m_id", 1}});
  Value empty = Value::record({{"m_strMsg", ""}, {"m_type", 0}, {"m_pop", 0}, {"m_id", 2}});
  Value list = Value::record({{"m_strMsg", "[1,2]"}, {"m_type", 0}, {"m_pop", 0}, {"m_id", 3}});
  push({broken, entry(board("ok", 1)), empty, list, entry(Value::record({{"title", "no guid"}}))});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"ok"}));
}

// entry() writes the text in the server's code page, so the title equals the UTF-8 literal only if
// the store converts it back before decoding the JSON.
TEST_F(BulletinStore, ServerTextsAreConvertedFromTheServerCodePage) {
  push({entry(board("cn", 1, "春节活动"))});
  EXPECT_EQ(store->getBulletinList().at(0)->getTitle(), Value("春节活动"));
}

// The list holds 1024 bulletins at most. Two new guids in one notice are dropped with a single log
// line, while b3 is already stored and still takes its change.
TEST_F(BulletinStore, AFullListTakesNoNewGuidAndSaysSoOncePerNotice) {
  Value::List many;
  // Priorities run from 0 to 6, so the later 50 for b3 is enough to bring it to the front.
  for (int i = 0; i < 1024; ++i) many.push_back(entry(board("b" + std::to_string(i), i % 7)));
  push(many);
  EXPECT_EQ(store->getBulletinList().size(), 1024u);
  log.clear();
  push({entry(board("extra1", 99)), entry(board("extra2", 99)), entry(board("b3", 50), 2)});
  EXPECT_EQ(store->getBulletinList().size(), 1024u);
  EXPECT_FALSE(store->getBulletinByID("extra1"));
  EXPECT_EQ(store->getBulletinList().front()->guid(), "b3") << "a known guid still changes";
  EXPECT_EQ(log.count("new ones are dropped"), 1u);
}

// Positions count from 1. The last entry lowers a from 5 to 1, which moves it behind d.
TEST_F(BulletinStore, PositionalOperations) {
  push({entry(board("a", 5)), entry(board("b", 4)), entry(board("c", 3)), entry(board("d", 2)), entry(board("a", 1), 2)});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"b", "c", "d", "a"}));
  // Positions 1 and 3 are b and d in the list b, c, d, a. Deleting one at a time without allowing
  // for the shift would take b and then a. Position 9 does not exist and accounts for the one log
  // line.
  store->deleteBulletinByIndexes({1, 3, 9});
  EXPECT_EQ(guids(store->getBulletinList()), (std::vector<std::string>{"c", "a"})) << "positions of the list as it was";
  EXPECT_EQ(log.count("查无此件"), 1u);
  EXPECT_FALSE(store->getBulletin(3));
  EXPECT_EQ(store->getBulletin(2)->guid(), "a");
  store->deleteBulletin(std::nullopt);
  EXPECT_EQ(store->getBulletinList().size(), 2u);
  store->deleteBulletinByIDs({"a", "c", "q"});
  EXPECT_TRUE(store->getBulletinList().empty());
}

// The store object is still alive here; only its handler is gone, so the same push that works
// elsewhere has no effect.
TEST_F(BulletinStore, OnDestoryTakesBackTheHandler) {
  store->onDestory();
  push({entry(board("a", 1))});
  EXPECT_TRUE(store->getBulletinList().empty());
}

// ---- the record ----

TEST(BulletinRecord, RewardsTextBecomesAListOfTexts) {
  struct Case {
    Value rewards, expected;
  };
  // Only a text longer than two characters is split. "ab" and "7" stay texts, and a value that is
  // already a list passes through unchanged.
  const Case cases[] = {
      {Value("1,100;2,5"), Value::list({Value::record({{"m_id", "1"}, {"m_num", "100"}}),
                                        Value::record({{"m_id", "2"}, {"m_num", "5"}})})},
      {Value("ab"), Value("ab")},
      {Value("7"), Value("7")},
      {Value::list({1}), Value::list({1})},
  };
  for (const Case& c : cases) {
    Bulletin b(Value::record({{"rewards", c.rewards}}));
    EXPECT_EQ(b.getRewards(), c.expected) << c.rewards.dump();
  }
}

// Covers the three ways a key can go: through an alias, under its own name as with FocusType, or
// nowhere with a log line. The number in ptime must come out as text.
TEST(BulletinRecord, KeysWithoutAFieldAreSkippedWithTheirLines) {
  engine::log::Capture log;
  Bulletin b(Value::record({{"displayType", 4}, {"icon", "x.png"}, {"FocusType", 1}, {"Hyperlink", "https://a"},
                            {"ptime", 1700000000}}));
  EXPECT_EQ(log.count("displayType not found in Bulletin.BaseInfo, Bulletin.setInfo()"), 1u);
  EXPECT_EQ(log.count("icon (alias) not found in Bulletin.BaseInfo, Bulletin.setInfo()"), 1u);
  EXPECT_FALSE(b.getParam("displayType"));
  EXPECT_FALSE(b.getParam("Icon"));
  EXPECT_EQ(b.getFocusType(), Value(1));
  EXPECT_EQ(b.getImageHyperLink(), Value("https://a"));
  EXPECT_EQ(b.getPtime(), Value("1700000000"));
  // 26 is the number of entries in HALL_BULLETIN_FIELDS, so this fails if an unknown key adds
  // itself to the record. Adding a field means changing this number.
  EXPECT_EQ(b.info().size(), 26u);
}

// Here keys are field names, not the server's names: setInfo_ takes "Title" but logs and skips
// "title".
TEST(BulletinRecord, ParamsByFieldName) {
  engine::log::Capture log;
  Bulletin b;
  EXPECT_TRUE(b.setParam("Priority", 4));
  EXPECT_FALSE(b.setParam("Info", 1));
  EXPECT_EQ(b.priority(), 4);
  ASSERT_TRUE(b.getParam("GameList"));
  EXPECT_EQ(*b.getParam("GameList"), Value::list());
  b.setInfo_(Value::record({{"Title", "plain"}, {"title", "no"}}));
  EXPECT_EQ(b.getTitle(), Value("plain"));
  EXPECT_EQ(log.count("title not found in Bulletin.BaseInfo, Bulletin.setInfo_()"), 1u);
}

}  // namespace
}  // namespace hall
