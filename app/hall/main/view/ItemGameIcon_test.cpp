/*
 * Drives home page tiles through a fake hall that supplies their services, and checks what they
 * record there: updates asked for, toasts, "enterGame" broadcasts and scene requests. Events reach
 * a tile as direct calls, as simulated touches or as messages on the hall's own bus, so several
 * tiles made from one fake hear the same broadcast and share one entry flag. The fixture first
 * puts the home page alone on the hall scene, because a completed fast entry depends on that view
 * count. Catalogue rows and the update switch must be set before a tile is made; the other fake
 * state can change later.
 */
#include "app/hall/main/view/ItemGameIcon.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/assetmgr/main/view/PackageProgressView.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/testsupport/ThemedDriver.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Value;

// kMjA and kMjB are two games of one package, kMj, through packageOf; any other id is its own
// package. Progress for the pair must therefore be sent with kMj, not with a tile's id.
constexpr std::int64_t kLandlord = 100000, kFishing = 200000, kMjA = 410000, kMjB = 411000, kMj = 400000;

// The hall as a tile sees it: a catalogue, an updater that records its
// starts, a network status and the enter requests.
struct FakeHall {
  MsgEvent bus;
  // Handed to tiles by pointer, so tiles made from the same fake see one flag.
  bool entry = false;
  // Copied by value in services(), so a change after a tile is made does not reach that tile.
  // installed, current, network and updaterFetches are read through this at call time and may
  // change under a living tile.
  bool updateOn = true;
  std::set<std::int64_t> withEntry{kLandlord, kFishing, kMjA, kMjB};
  std::set<std::int64_t> installed, current;
  std::map<std::int64_t, Value> nodes;
  std::map<std::int64_t, std::int64_t> roomTypes;
  bool updaterFetches = true;
  std::vector<std::int64_t> updates, scenes;
  std::vector<std::string> toasts;
  std::vector<Value> enters;
  int network = 1;
  MsgOwner listener;

  // The callback here and the lambdas of services() hold this, so a FakeHall must stay at one
  // address and outlive its tiles. The two landlord rooms differ by type: 110201 leads to 101101
  // of type 4, 110202 to 101201 of type 2, and a fast entry takes a different road for each.
  FakeHall() {
    nodes[kLandlord] = Value::record({{"id", kLandlord}, {"name", "斗地主"}, {"father", 0}});
    nodes[110201] = Value::record({{"id", 110201}, {"funcId", 101101}, {"father", kLandlord}});
    nodes[110202] = Value::record({{"id", 110202}, {"funcId", 101201}, {"father", kLandlord}});
    nodes[kFishing] = Value::record({{"id", kFishing}, {"name", "捕鱼"}, {"father", 0}});
    nodes[210601] = Value::record({{"id", 210601}, {"funcId", 106001}, {"father", kFishing}});
    roomTypes[101101] = 4;
    roomTypes[101201] = 2;
    roomTypes[106001] = 4;
    bus.addMsgCallBack(listener, MSG_ENTER_SOME_LAYER, [this](std::string_view, const MsgArgs& a) {
      enters.push_back(a.empty() ? Value() : a[0]);
    });
  }

  GameIconServices services(UiFramework& fw) {
    GameIconServices s;
    s.bus = &bus;
    s.fw = &fw;
    s.entryFlag = &entry;
    s.updateGameOn = updateOn;
    s.toast = [this](std::string_view t) { toasts.emplace_back(t); };
    s.hasEntryPath = [this](std::int64_t id) { return withEntry.count(id) > 0; };
    s.packageOf = [](std::int64_t id) -> std::optional<std::int64_t> { return id == kMjA || id == kMjB ? kMj : id; };
    s.isGameExist = [this](std::int64_t id) { return installed.count(id) > 0; };
    s.isGameUp2Date = [this](std::int64_t id) { return current.count(id) > 0; };
    s.childrenOf = [this](std::int64_t id) {
      // The pointers refer into nodes; std::map keeps them valid while other rows are added.
      // Children come in ascending id order, whatever order they were inserted in.
      std::vector<const Value*> out;
      for (auto& [k, v] : nodes)
        if (v.getInt("father") == id) out.push_back(&v);
      return out;
    };
    s.nodeOf = [this](std::int64_t id) -> const Value* {
      auto it = nodes.find(id);
      return it == nodes.end() ? nullptr : &it->second;
    };
    s.rootOf = [this](std::int64_t id) -> std::optional<std::int64_t> {
      // Climbs by father until a row with father 0: 110201 goes to 100000, whose father is 0, and
      // 100000 is returned. An id that is not in the catalogue gives nullopt, and the hop limit
      // ends the walk if rows refer to each other in a circle.
      for (int hops = 0; hops < 10; ++hops) {
        auto it = nodes.find(id);
        if (it == nodes.end()) return std::nullopt;
        if (it->second.getInt("father") == 0) return id;
        id = it->second.getInt("father");
      }
      return std::nullopt;
    };
    s.roomTypeOf = [this](std::int64_t atom) -> std::optional<std::int64_t> {
      auto it = roomTypes.find(atom);
      if (it == roomTypes.end()) return std::nullopt;
      return it->second;
    };
    s.reqEnterScene = [this](std::int64_t atom) { scenes.push_back(atom); };
    s.startUpdate = [this](std::int64_t package) {
      // Recorded before the answer, so a declined update counts as a request too.
      updates.push_back(package);
      return updaterFetches;
    };
    s.networkStatus = [this] { return network; };
    return s;
  }
  // value is a percentage except for two marks: -1 reports a failure and 1000 a completion.
  void progress(std::int64_t package, double value) { bus.sendMsg(MSG_GAME_UPDATE_PROGRESS, package, value); }
  void fastEntry(std::int64_t node) {
    bus.sendMsg(MSG_UPDATE_OR_DOWNLOAD_GAME, Value::record({{"nodeId", node}, {"option", 1}}));
  }
  // The games entered with "enterGame", as "id" or "id/funcId".
  std::vector<std::string> entered() const {
    // An entry into a room carries "funcId" and reads "100000/101201"; a plain one reads "100000".
    // Other messages of the same event are passed over by their "name".
    std::vector<std::string> out;
    for (const Value& e : enters) {
      if (e.getString("name") != "enterGame") continue;
      std::string line = std::to_string(e.getInt("id"));
      if (e.find("funcId")) line += "/" + std::to_string(e.getInt("funcId"));
      out.push_back(line);
    }
    return out;
  }
};

class ItemGameIconTest : public testing::UiFrameworkTest {
 protected:
  void SetUp() override {
    UiFrameworkTest::SetUp();
    ASSERT_TRUE(testing::applyPackagedTheme(driver));
    // The order matters: the scene switch gets a frame before the page is pushed, and the page
    // another before the views are counted. Tests about dialogs rely on starting from exactly one
    // view.
    switchScene("TotalScene");
    driver.advance(0.01);
    // The home page: the one view of the hall scene.
    ASSERT_TRUE(stack().pushStackLayer(page("home"), ani(STACKANI::NONE)));
    driver.advance(0.01);
    ASSERT_EQ(fw.viewCount(), 1u);
  }
  std::shared_ptr<ItemGameIcon> tile(std::int64_t id, int type = ItemGameIcon::kSmall, engine::Vec2 at = {100, 100}) {
    return tileOf(hall, id, type, at);
  }
  std::shared_ptr<ItemGameIcon> tileOf(FakeHall& h, std::int64_t id, int type = ItemGameIcon::kSmall,
                                       engine::Vec2 at = {100, 100}) {
    // An id without a row, such as kMjA, gets a made-up root record that is not added to the
    // catalogue. rootOf still knows nothing of such a game, so a test that sends it a fast entry
    // must add the row itself.
    Value record = h.nodes.count(id) ? h.nodes[id] : Value::record({{"id", id}, {"name", "麻将"}, {"father", 0}});
    auto t = std::make_shared<ItemGameIcon>(h.services(fw), record, type);
    t->setPosition(at.x, at.y);
    scene->addChild(t, 100);
    return t;
  }
  // "(none)" tells a tile that has not made its bar yet from one whose bar is hidden.
  static std::string label(const ItemGameIcon& t) { return t.progress() ? t.progress()->label() : "(none)"; }
  static bool barShown(const ItemGameIcon& t) { return t.progress() && t.progress()->isVisible(); }

  FakeHall hall;
};

TEST_F(ItemGameIconTest, LayoutsHoldTheirNodes) {
  for (int type : {ItemGameIcon::kSmall, ItemGameIcon::kBig}) {
    auto t = tile(kLandlord, type);
    for (auto name : {"label_name", "btn_icon", "layout_main", "layout_serie", "img_tishi"})
      EXPECT_NE(t->node(name), nullptr) << name << " type " << type;
    for (int n = 1; n <= 9; ++n) {
      ASSERT_NE(t->node("img_" + std::to_string(n)), nullptr) << n;
      // The nine pictures belong to sets; this record has no "entryType" of 11, so they stay
      // hidden along with layout_serie.
      EXPECT_FALSE(t->node("img_" + std::to_string(n))->isVisible());
    }
    EXPECT_FALSE(t->node("layout_serie")->isVisible());
    EXPECT_FALSE(t->node("img_tishi")->isVisible());
    EXPECT_EQ(dynamic_cast<engine::Text*>(t->node("label_name"))->getString(), "斗地主");
  }
  auto big = tile(kLandlord, ItemGameIcon::kBig);
  auto small = tile(kLandlord);
  EXPECT_GT(big->getContentSize().height, small->getContentSize().height);
  // A record without an id is a placeholder.
  auto placeholder = std::make_shared<ItemGameIcon>(hall.services(fw), Value::record({{"name", ""}}), 1);
  EXPECT_TRUE(placeholder->node("img_tishi")->isVisible());
}

TEST_F(ItemGameIconTest, ASetShowsItsFirstNineChildrenAndEntersWithoutDownloading) {
  hall.nodes[700] = Value::record({{"id", 700}, {"name", "合集"}, {"entryType", 11}, {"father", 0}});
  // The rows go in before tile(700) is called, because tileOf copies the record at that moment and
  // would otherwise use its made-up one without "entryType". With twelve children, 701 to 709 fill
  // the nine pictures and 710 to 712 find no place.
  for (int i = 1; i <= 12; ++i) hall.nodes[700 + i] = Value::record({{"id", 700 + i}, {"father", 700}});
  auto four = Value::record({{"id", 800}, {"name", "小合集"}, {"entryType", 11}, {"father", 0}});
  hall.nodes[800] = four;
  for (int i = 1; i <= 4; ++i) hall.nodes[800 + i] = Value::record({{"id", 800 + i}, {"father", 800}});
  auto set = tile(700);
  EXPECT_TRUE(set->node("layout_serie")->isVisible());
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(set->node("img_" + std::to_string(n))->isVisible()) << n;
  auto small = tile(800);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(small->node("img_" + std::to_string(n))->isVisible(), n <= 4) << n;
  // 700 is neither in withEntry nor installed nor current, yet the tap enters it: a set skips the
  // checks that an ordinary game goes through.
  set->onTouchCallback();
  EXPECT_EQ(hall.entered(), std::vector<std::string>{"700"});
  EXPECT_TRUE(hall.updates.empty());
}

// Each row: the state and catalogue before one event, and what follows.
TEST_F(ItemGameIconTest, TransitionTable) {
  enum class Event { Tap, Fail, Percent, Done, FastEntry, Reconnect };
  struct Row {
    const char* what;
    int before;
    bool fastDownload;  // updateAndEntryRoom before the event
    // Applied at different times: hasEntry before the tile is made, the other two after it has
    // reached its starting state.
    bool up2date, hasEntry, updaterFetches;
    Event event;
    int after;
    std::vector<std::string> entered;
    std::vector<std::string> toasts;
    std::size_t updates;
  } rows[] = {
      {"tap, no entry path", 0, false, false, false, true, Event::Tap, 0, {}, {"敬请期待！"}, 0},
      {"tap, up to date", 0, false, true, true, true, Event::Tap, 2, {"100000"}, {}, 0},
      {"tap, state 2", 2, false, false, true, true, Event::Tap, 2, {"100000"}, {}, 0},
      {"tap, state 0, update declined", 0, false, false, true, false, Event::Tap, 0, {"100000"}, {}, 1},
      {"tap, state 0, update started", 0, false, false, true, true, Event::Tap, 1, {}, {}, 1},
      {"tap, state 1", 1, false, false, true, true, Event::Tap, 1, {}, {}, 0},
      {"progress -1", 1, true, false, true, true, Event::Fail, 0, {}, {"游戏更新失败！"}, 0},
      {"progress 42", 1, false, false, true, true, Event::Percent, 1, {}, {}, 0},
      {"progress 1000 of a fast entry", 1, true, false, true, true, Event::Done, 0, {"100000/101201"}, {}, 0},
      {"progress 1000", 1, false, false, true, true, Event::Done, 0, {"100000"}, {}, 0},
      {"fast entry while downloading", 1, false, false, true, true, Event::FastEntry, 1, {}, {"正在下载，请稍后！"}, 0},
      {"fast entry, update started", 0, false, false, true, true, Event::FastEntry, 1, {}, {}, 1},
      {"reconnect start", 1, true, false, true, true, Event::Reconnect, 0, {}, {"游戏更新失败！"}, 0},
      {"reconnect start, no fast entry", 1, false, false, true, true, Event::Reconnect, 1, {}, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new fake for each row keeps its entry flag, catalogue and bus apart from those of the rows
    // before. It is declared before the tile, so the local tile pointer is released first.
    auto fresh = std::make_unique<FakeHall>();
    FakeHall& h = *fresh;
    // With updates switched off a tile starts in state 2, which is how the rows with before 2 get
    // there. It has to be set before tileOf copies the services.
    h.updateOn = r.before != 2;
    if (!r.hasEntry) h.withEntry.clear();
    auto t = tileOf(h, kLandlord);
    // Bring the tile to its state through its own road.
    if (r.before == 1) {
      // On the fake's Wi-Fi a game that is not installed downloads without a prompt, so this gives
      // state 1 with the fast entry remembered. Room 110202 is of type 2; 110201 would end in
      // scenes, where the row's entered column could not see it.
      h.fastEntry(110202);  // a match room: entered by broadcast
      if (!r.fastDownload) {
        t->onGameUpdateProgress(kLandlord, -1);  // forget the fast entry, then a plain download
        t->onTouchCallback();
      }
      ASSERT_EQ(t->downloadStatus(), 1);
      ASSERT_EQ(t->updateAndEntryRoom(), r.fastDownload);
    }
    ASSERT_EQ(t->downloadStatus(), r.before);
    // Set only now, because a game already current would have been entered by the setup's fast
    // entry instead of being downloaded. The same holds for updaterFetches below: the setup needs
    // an updater that starts.
    if (r.up2date) h.current.insert(kLandlord);
    h.updaterFetches = r.updaterFetches;
    // The setup leaves its own update requests and, for a plain download, a failure toast. Without
    // clearing them the row's counts would include them.
    h.updates.clear();
    h.toasts.clear();
    h.enters.clear();
    switch (r.event) {
      case Event::Tap: t->onTouchCallback(); break;
      case Event::Fail: h.progress(kLandlord, -1); break;
      case Event::Percent: h.progress(kLandlord, 42); break;
      case Event::Done: h.progress(kLandlord, 1000); break;
      case Event::FastEntry: h.fastEntry(110201); break;
      case Event::Reconnect: h.bus.sendMsg(MSG_STOP_DOWNLOAD); break;
    }
    EXPECT_EQ(t->downloadStatus(), r.after);
    EXPECT_EQ(h.entered(), r.entered);
    EXPECT_EQ(h.toasts, r.toasts);
    EXPECT_EQ(h.updates.size(), r.updates);
    // The bar has to be visible in state 1 and hidden or not yet made in the other two.
    EXPECT_EQ(barShown(*t), r.after == 1);
    // The scene shares ownership of the tile, which points into this row's fake. It must let go
    // before the fake is destroyed at the end of the pass.
    scene->removeChild(*t);
  }
}

TEST_F(ItemGameIconTest, StartingADownloadShowsZeroAndClearsTheEntryFlag) {
  // Set as if an earlier completion had entered a game. Starting a download has to clear it, or
  // this download's own completion would find the entry already taken.
  hall.entry = true;
  auto t = tile(kLandlord);
  t->onTouchCallback();
  EXPECT_EQ(hall.updates, std::vector<std::int64_t>{kLandlord});
  EXPECT_TRUE(barShown(*t));
  // Two characters, without the leading space that percentLabel puts before a single digit.
  EXPECT_EQ(label(*t), "0%");
  EXPECT_FALSE(hall.entry);
  // A failure: bar hidden, label back at 0, a second tap downloads again.
  hall.progress(kLandlord, 42);
  hall.progress(kLandlord, -1);
  EXPECT_FALSE(barShown(*t));
  EXPECT_EQ(label(*t), "0%");
  t->onTouchCallback();
  // The failure put the tile back to idle; in state 1 the second tap would have requested nothing.
  EXPECT_EQ(hall.updates.size(), 2u);
}

TEST_F(ItemGameIconTest, ProgressLabels) {
  auto t = tile(kLandlord);
  t->onTouchCallback();
  struct Case {
    double value;
    const char* label;
    // The cases run in order on one tile. 7.6 is cut to 7 for both text and bar, not rounded to 8;
    // the 0 arrives when the bar stands at 100 and must not pull it back; 250 is held at 100.
    float bar;
  } cases[] = {{7.6, " 7%", 7}, {42, "42%", 42}, {100, "100%", 100}, {0, "100%", 100}, {250, "100%", 100}};
  for (const auto& c : cases) {
    hall.progress(kLandlord, c.value);
    EXPECT_EQ(label(*t), c.label) << c.value;
    EXPECT_EQ(t->progress()->percent(), c.bar) << c.value;
  }
  EXPECT_EQ(ItemGameIcon::percentLabel(7.6).size(), 3u);
  // Another package's progress is not this tile's.
  hall.progress(kFishing, 10);
  // The last case left 100%, so a tile that took the fishing package's 10 would now read " 10%" or
  // "10%".
  EXPECT_EQ(label(*t), "100%");
}

TEST_F(ItemGameIconTest, ATileMadeDuringADownloadAdoptsItWithTheNextProgress) {
  auto t = tile(kLandlord);
  EXPECT_EQ(t->progress(), nullptr);
  // No tap came first: progress for its package is enough to move an idle tile to state 1 and make
  // its bar, even at value 0.
  hall.progress(kLandlord, 0);
  EXPECT_EQ(t->downloadStatus(), 1);
  EXPECT_TRUE(barShown(*t));
  hall.progress(kLandlord, 30);
  EXPECT_EQ(label(*t), "30%");
}

TEST_F(ItemGameIconTest, OneCompletionOnTwoTilesOfAPackageEntersOnce) {
  auto a = tile(kMjA, ItemGameIcon::kSmall, {100, 100});
  auto b = tile(kMjB, ItemGameIcon::kSmall, {500, 100});
  a->onTouchCallback();
  // Only a was tapped; this progress makes b adopt the same download, so both tiles are in state 1
  // when the completion arrives.
  hall.progress(kMj, 50);
  EXPECT_EQ(label(*b), "50%");
  hall.progress(kMj, 1000);
  // a takes the completion first, enters and sets the shared flag. b then finds the flag set and
  // just returns to idle, so 411000 is not entered.
  EXPECT_EQ(hall.entered(), std::vector<std::string>{"410000"});
  EXPECT_TRUE(hall.entry);
  EXPECT_EQ(a->downloadStatus(), 0);
  EXPECT_EQ(b->downloadStatus(), 0);
}

TEST_F(ItemGameIconTest, ACompletionOutsideTheHallSceneEntersNothing) {
  auto t = tile(kLandlord);
  t->onTouchCallback();
  // t still owns the tile here, so the same object, with its download begun, can go into the next
  // scene.
  scene->removeChild(*t);
  switchScene("LoginScene");
  driver.advance(0.01);
  scene->addChild(t);
  hall.progress(kLandlord, 1000);
  EXPECT_TRUE(hall.entered().empty());
  // Starting the download cleared the flag, and no entry has claimed it since.
  EXPECT_FALSE(hall.entry);
}

TEST_F(ItemGameIconTest, AFastEntryCompletionWithADialogOpenEntersNothing) {
  auto t = tile(kLandlord);
  hall.fastEntry(110201);
  ASSERT_TRUE(t->updateAndEntryRoom());
  // A second view over the home page is what holds the entry back. Both roads are checked below,
  // the broadcast and the scene request, since room 110201 would take the latter.
  dialog()->showDialog();
  driver.advance(0.01);
  ASSERT_GT(fw.viewCount(), 1u);
  hall.progress(kLandlord, 1000);
  EXPECT_TRUE(hall.entered().empty());
  EXPECT_TRUE(hall.scenes.empty());
  EXPECT_EQ(t->downloadStatus(), 0);
  // The fast entry is dropped, not kept for when the dialog closes.
  EXPECT_FALSE(t->updateAndEntryRoom());
}

TEST_F(ItemGameIconTest, AFastEntryCompletionEntersTheMatchingRoom) {
  auto t = tile(kLandlord);
  hall.fastEntry(110201);  // room 101101, a matching room
  hall.progress(kLandlord, 1000);
  // The request carries the room's funcId 101101, not the node id 110201 that the fast entry
  // named. A room of type 4 goes this way and sends no "enterGame".
  EXPECT_EQ(hall.scenes, std::vector<std::int64_t>{101101});
  EXPECT_TRUE(hall.entered().empty());
}

TEST_F(ItemGameIconTest, AFastEntryForOneGameWhileAnotherDownloads) {
  auto a = tile(kLandlord, ItemGameIcon::kSmall, {100, 100});
  auto b = tile(kFishing, ItemGameIcon::kSmall, {500, 100});
  b->onTouchCallback();
  ASSERT_EQ(b->downloadStatus(), 1);
  // Drops the request made by b's own tap, so that what remains comes from the fast entry.
  hall.updates.clear();
  hall.fastEntry(110201);
  // Both tiles hear the broadcast. The toast is b's: a downloading tile reports that it is busy
  // even when the node belongs to another game. a is idle and starts its own download all the
  // same.
  EXPECT_EQ(hall.toasts, std::vector<std::string>{"正在下载，请稍后！"});
  EXPECT_EQ(hall.updates, std::vector<std::int64_t>{kLandlord});
  EXPECT_TRUE(a->updateAndEntryRoom());
  EXPECT_EQ(a->quickNodeId(), 110201);
  EXPECT_EQ(b->downloadStatus(), 1);
}

TEST_F(ItemGameIconTest, AReconnectStartFailsAFastEntryDownloadOnEveryTileOfItsPackage) {
  auto a = tile(kMjA, ItemGameIcon::kSmall, {100, 100});
  auto b = tile(kMjB, ItemGameIcon::kSmall, {500, 100});
  // rootOf needs this row to lead 410101 back to 410000. b's id is 411000, so the fast entry
  // belongs to a alone.
  hall.nodes[kMjA] = Value::record({{"id", kMjA}, {"name", "麻将"}, {"father", 0}});
  hall.nodes[410101] = Value::record({{"id", 410101}, {"funcId", 141001}, {"father", kMjA}});
  hall.roomTypes[141001] = 4;
  hall.fastEntry(410101);
  ASSERT_TRUE(a->updateAndEntryRoom());
  // Brings b into the download; without it b would still be idle and have nothing to fail.
  hall.progress(kMj, 20);
  hall.bus.sendMsg(MSG_STOP_DOWNLOAD);
  // One toast from each tile. b holds no fast entry itself, but a's failure counts for the whole
  // package. A download without a fast entry on any tile would have gone on untouched.
  EXPECT_EQ(hall.toasts, (std::vector<std::string>{"游戏更新失败！", "游戏更新失败！"}));
  EXPECT_FALSE(a->updateAndEntryRoom());
  EXPECT_EQ(a->downloadStatus(), 0);
  EXPECT_EQ(b->downloadStatus(), 0);
  // The run goes on; its completion is a plain one now.
  hall.progress(kMj, 1000);
  // The room was forgotten with the failure, so the completion enters the game itself, once for
  // the two tiles, although both are idle by then.
  EXPECT_TRUE(hall.scenes.empty());
  EXPECT_EQ(hall.entered().size(), 1u);
}

TEST_F(ItemGameIconTest, FastEntryRoads) {
  hall.nodes[9] = Value::record({{"id", 9}, {"father", 0}});
  struct Case {
    // The rows show the order of the tile's questions: is the node mine, is the game current, is
    // there a network, is it installed. Mobile data raises the prompt only for a game not yet
    // installed; an installed one is updated without asking.
    const char* what;
    std::int64_t node;
    bool installed, current;
    int network;
    std::vector<std::string> toasts;
    std::size_t updates;
    std::vector<std::int64_t> scenes;
    bool dialog;
  } cases[] = {
      {"another game's node", 210601, false, false, 1, {}, 0, {}, false},
      {"an unknown node", 42, false, false, 1, {}, 0, {}, false},
      {"installed and current", 110201, true, true, 1, {}, 0, {101101}, false},
      {"no network", 110201, true, false, 0, {"您的手机现在没有连上网络，请连上网络后重试！"}, 0, {}, false},
      {"installed, mobile data", 110201, true, false, 2, {}, 1, {}, false},
      {"not installed, Wi-Fi", 110201, false, false, 1, {}, 1, {}, false},
      {"not installed, mobile data", 110201, false, false, 2, {}, 0, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hall.toasts.clear();
    hall.updates.clear();
    hall.scenes.clear();
    hall.installed.clear();
    hall.current.clear();
    if (c.installed) hall.installed.insert(kLandlord);
    if (c.current) hall.current.insert(kLandlord);
    hall.network = c.network;
    // A new tile for each case, since a started update leaves the old one in state 1, where the
    // next fast entry would meet the busy toast.
    auto t = tile(kLandlord);
    // Counted per case, so the test looks for a view that this fast entry added and not for a
    // fixed number.
    const std::size_t views = fw.viewCount();
    hall.fastEntry(c.node);
    EXPECT_EQ(hall.toasts, c.toasts);
    EXPECT_EQ(hall.updates.size(), c.updates);
    EXPECT_EQ(hall.scenes, c.scenes);
    EXPECT_EQ(fw.viewCount() > views, c.dialog);
    // Takes its listeners off the bus, so the next case is answered by one tile only.
    scene->removeChild(*t);
  }
}

TEST_F(ItemGameIconTest, TheMobileDataPromptDownloadsOnItsRightButton) {
  hall.network = 2;
  auto t = tile(kLandlord);
  hall.fastEntry(110201);
  // The home page and the prompt; the prompt, pushed last, is at the back of the list.
  ASSERT_EQ(fw.viewCount(), 2u);
  auto* box = dynamic_cast<DlgAlert*>(fw.views().back().get());
  ASSERT_NE(box, nullptr);
  driver.advance(0.5);
  // The right button, "下载".
  ASSERT_TRUE(driver.tap("btn_cancle"));
  driver.advance(0.5);
  // The node's name, "btn_cancle", suggests the opposite of what it does here: tapping it starts
  // the download. The room wanted is kept through the prompt, so the completion can still enter
  // it.
  EXPECT_EQ(hall.updates, std::vector<std::int64_t>{kLandlord});
  EXPECT_TRUE(t->updateAndEntryRoom());
}

TEST_F(ItemGameIconTest, FourPointsIsATapFiveIsNot) {
  // For a current game a tap enters at once, so the number of entries counts the taps.
  hall.current.insert(kLandlord);
  auto t = tile(kLandlord);
  driver.advance(0.01);
  const engine::Vec2 mid{250, 200};
  struct Case {
    std::vector<engine::Vec2> path;
    // The distance is taken from the start to the latest point, and 5 already makes a drag. {252,
    // 201} ends about 2.2 away, so the detour to 300 is forgiven; {253, 204} is 3 across and 4 up,
    // exactly 5.
    bool tap;
  } cases[] = {
      {{{254, 200}}, true},
      {{{255, 200}}, false},
      {{{300, 200}, {252, 201}}, true},  // away and back
      {{{253, 204}}, false},             // 5 points on a slant
  };
  for (const auto& c : cases) {
    hall.enters.clear();
    driver.touchDown(mid);
    for (auto p : c.path) driver.touchMove(p);
    driver.touchUp(c.path.back());
    EXPECT_EQ(hall.entered().size(), c.tap ? 1u : 0u) << c.path.back().x << "," << c.path.back().y;
  }
  // A touch that begins off the tile is not claimed.
  hall.enters.clear();
  // The tile stands at {100, 100}, so this point lies outside it.
  driver.touchDown({50, 50});
  driver.touchUp({50, 50});
  EXPECT_TRUE(hall.entered().empty());
}

TEST_F(ItemGameIconTest, WithGameUpdateOffEveryTileIsCurrent) {
  hall.updateOn = false;
  auto t = tile(kLandlord);
  // The current set is empty, so the state comes from the switch alone and not from isGameUp2Date.
  EXPECT_EQ(t->downloadStatus(), 2);
  t->onTouchCallback();
  EXPECT_EQ(hall.entered(), std::vector<std::string>{"100000"});
  EXPECT_TRUE(hall.updates.empty());
}

TEST_F(ItemGameIconTest, DownloadStateQueryAndFade) {
  auto t = tile(kLandlord);
  std::vector<Value> answers;
  MsgOwner owner;
  hall.bus.addMsgCallBack(owner, MSG_GET_DOWANLOADSTATE,
                          [&](std::string_view, const MsgArgs& a) { answers.push_back(a.at(0)); });
  hall.bus.sendMsg(MSG_REQ_DOWANLOADSTATE, kFishing);
  // A tile stays silent when asked about another game, so an asker gets no reply at all if no tile
  // shows that game.
  EXPECT_TRUE(answers.empty());
  hall.bus.sendMsg(MSG_REQ_DOWANLOADSTATE, kLandlord);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].getInt("gameDownState"), 0);
  EXPECT_EQ(answers[0].getInt("gameKindType"), kLandlord);

  hall.bus.sendMsg(MSG_SHOW_HIDE_LOBBY);
  // The flag turns at once, while the node becomes invisible only when the fade of 0.2 seconds is
  // over; hence the wait of 0.3. The same message serves both ways, each one reversing the last.
  EXPECT_TRUE(t->isFade());
  driver.advance(0.3);
  EXPECT_FALSE(t->node("layout_main")->getParent()->isVisible());
  hall.bus.sendMsg(MSG_SHOW_HIDE_LOBBY);
  EXPECT_FALSE(t->isFade());
  driver.advance(0.3);
  EXPECT_TRUE(t->node("layout_main")->getParent()->isVisible());
}

TEST_F(ItemGameIconTest, CleanupDropsTheFiveRegistrations) {
  auto t = tile(kLandlord);
  for (auto name : {MSG_GAME_UPDATE_PROGRESS, MSG_STOP_DOWNLOAD, MSG_REQ_DOWANLOADSTATE, MSG_SHOW_HIDE_LOBBY,
                    MSG_UPDATE_OR_DOWNLOAD_GAME})
    EXPECT_EQ(hall.bus.listenerCount(name), 1u) << name;
  // t keeps the tile alive, so the counts below fall to 0 through onCleanup and not through the
  // destructor.
  scene->removeChild(*t);
  for (auto name : {MSG_GAME_UPDATE_PROGRESS, MSG_STOP_DOWNLOAD, MSG_REQ_DOWANLOADSTATE, MSG_SHOW_HIDE_LOBBY,
                    MSG_UPDATE_OR_DOWNLOAD_GAME})
    EXPECT_EQ(hall.bus.listenerCount(name), 0u) << name;
}

TEST_F(ItemGameIconTest, EveryTapOnASubTileToastsNotReleased) {
  auto sub = std::make_shared<ItemGameIconTwo>(hall.services(fw), kFishing);
  sub->setPosition(300, 300);
  scene->addChild(sub, 100);
  EXPECT_EQ(dynamic_cast<engine::Text*>(sub->node("label_name"))->getString(), "捕鱼");
  // A sub-tile is built without listeners, so download progress cannot change it.
  EXPECT_EQ(hall.bus.listenerCount(MSG_GAME_UPDATE_PROGRESS), 0u);
  driver.advance(0.01);
  ASSERT_TRUE(driver.tap("btn_icon"));
  // kFishing has an entry path and a node, and still the tap ends in the toast: the sub-tile does
  // not ask.
  EXPECT_EQ(hall.toasts, std::vector<std::string>{"尚未发布, 敬请期待"});
  EXPECT_TRUE(hall.enters.empty());
  // A portal without a node keeps the layout's texts.
  auto unknown = std::make_shared<ItemGameIconTwo>(hall.services(fw), 123);
  EXPECT_EQ(dynamic_cast<engine::Text*>(unknown->node("label_name"))->getString(), "游戏");
}

}  // namespace
}  // namespace hall
