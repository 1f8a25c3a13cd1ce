// The rebate window opened from its registry path against the local hall's
// rebate world, on the manual clock: its tabs, the invited players asked
// page by page as the list scrolls, the per-game list revealed six rows at
// a time, the settle button held from the tap to the answer, the history,
// and answers meant for a window that has closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/TableViewEx.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/rebate/control/RebateController.h"
#include "app/hall/rebate/view/RebateCell.h"
#include "app/hall/rebate/view/RebateDetailCell.h"
#include "app/hall/rebate/view/RebateLayer.h"
#include "app/hall/rebate/view/RebateRecordCell.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/RebateWorld.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::rebate {
namespace {

using devserver::RebateWorld;
using engine::Value;

// A missing node or one of another type gives a marker text, since a dynamic_cast of null is null.
// The comparison then fails with a readable value instead of a crash.
std::string textOf(engine::Node* n) {
  if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
  return "<no text>";
}

// Runs the real window in the themed app against an in-process server. Requests leave through the
// app's own connection and answers return through the controller in the globals, so a test can
// look at three places: what the server received, what the controller stored and what the window
// shows.
class RebateWindow : public testing::ThemedAppUiTest {
 protected:
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    server = std::make_unique<devserver::DevServer>(ctx->network->protocol());
    ASSERT_TRUE(server->start()) << server->error();
    // The world registers its handlers with the server when it is built, so it has to be there
    // before the client connects and can ask.
    world = std::make_unique<RebateWorld>(*server);
    auto& connections = ctx->network->connections();
    ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server->hall().port()));
    // The connection is complete only some frames after the call that starts it. A window opened
    // earlier would ask for page 1 with nobody to send it to.
    ASSERT_TRUE(pumpUntil([&] { return connections.isConnectSvr("LOBBY_SERVER") == true; }));
    // The registry creates no rebate window while this global is empty, so it is set before a test
    // calls open().
    ctx->globals.GlobalRebateController = std::make_shared<RebateController>(*ctx);
    rebate = ctx->globals.GlobalRebateController.get();
  }
  void TearDown() override {
    ctx->network->connections().closeConnect("LOBBY_SERVER");
    ThemedAppUiTest::TearDown();
    // The server's thread reads the world: stop it before the world goes.
    server->stop();
  }

  // One step is 0.1 s on the manual clock, followed by a settling of the server's side. Tests that
  // measure time count steps: 10 make a second.
  void step() {
    driver.advance(0.1, 0.05);
    (void)devserver::testing::Peers{{server.get()}}.settle();
  }
  // The condition is checked before every step, so one that already holds costs no time. The
  // default limit of 100 steps is 10 s of manual clock, as long as the settle time-out, which
  // matters when a wait is used while a settle is pending.
  bool pumpUntil(const std::function<bool()>& done, int frames = 100) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  // A few round trips, for what must not happen.
  void pumpAWhile() {
    for (int i = 0; i < 10; ++i) step();
  }
  // Goes through the message bus as the app does, not by building the layer directly. The newest
  // rebate dialog is returned, or null if none came up. The caller shares ownership, so a test
  // that wants a closed window gone must drop its pointer.
  std::shared_ptr<RebateLayer> open() {
    ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, Value::record({{"layer", RebateLayer::kModule}}));
    driver.advance(0.3, 0.05);
    auto shown = dialogs<RebateLayer>();
    return shown.empty() ? nullptr : shown.back();
  }
  // The touch goes to the node's place on the screen, not to the button object, so a disabled
  // button is tested as a player meets it. Only 0.01 s passes and the server is not settled, which
  // lets a test look at the window between the tap and the answer. A failed ASSERT here leaves
  // this helper only; the test itself goes on.
  void tap(RebateLayer& w, std::string_view name) {
    engine::Node* n = w.node(name);
    ASSERT_TRUE(n) << name;
    driver.tapAt(driver.centreOf(*n));
    driver.advance(0.01);
  }
  // Counts over the server's whole record, so requests of an earlier window in the same test are
  // included.
  std::size_t asked(std::string_view name) const {
    std::size_t n = 0;
    for (auto& r : server->hall().received()) n += r.name == name;
    return n;
  }
  // The page numbers in the order the server received them, which shows repeated and skipped pages
  // as well as surplus ones.
  std::vector<std::int64_t> pagesAsked() const {
    std::vector<std::int64_t> out;
    for (auto& r : server->hall().received())
      if (r.name == "CS_C2H_GetRebateDetail_Req") out.push_back(r.msgs.getInt("m_nPage"));
    return out;
  }
  // The number is drawn by an atlas label that is a child of the named holder, so the holder's
  // children are searched. The two marker texts tell a missing holder from a missing label.
  std::string total(RebateLayer& w, std::string_view holder) {
    engine::Node* n = w.node(holder);
    if (!n) return "<no holder>";
    for (auto& c : n->getChildren())
      if (auto* a = dynamic_cast<engine::LabelAtlas*>(c.get())) return a->getString();
    return "<no label>";
  }
  engine::Button* settleButton(RebateLayer& w) { return dynamic_cast<engine::Button*>(w.node("account_btn")); }
  // Scrolls to the end of a list and lets the frame after it run.
  void scrollToEnd(TableViewEx& table) {
    table.jumpToBottom();
    driver.advance(0.05, 0.05);
  }

  // Members are destroyed in reverse order, so the world would go before the server whose handlers
  // point to it. That is why TearDown stops the server explicitly.
  std::unique_ptr<devserver::DevServer> server;
  std::unique_ptr<RebateWorld> world;
  RebateController* rebate = nullptr;
};

// Each row holds what belongs to one tab: its button, its label with the lit and unlit picture,
// and its page.
TEST_F(RebateWindow, EachTabShowsItsPageAndItsFrames) {
  auto w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->funcType(), RebateLayer::SHARE);
  struct Row {
    const char* button;
    int type;
    const char* label;
    const char* on;
    const char* off;
    const char* page;
  };
  const Row tabs[] = {
      {"btn_1", RebateLayer::SHARE, "btn_sa_img", "rebate_zi_fxzj.png", "rebate_zi_fxzj2.png", "share_node"},
      {"btn_2", RebateLayer::REBATE, "btn_ra_img", "rebate_zi_tglbiao.png", "rebate_zi_tglbiao2.png", "award_node"},
      {"btn_3", RebateLayer::REBATEDETAIL, "btn_dt_img", "rebate_zi_jlxq1.png", "rebate_zi_jlxq2.png", "rebate_node"},
      {"btn_4", RebateLayer::AWARDDETAIL, "btn_sm_img", "rebate_zi_jlsm.png", "rebate_zi_jlsm2.png", "detail_node"},
      {"btn_5", RebateLayer::AWARDRECORD, "btn_rc_img", "rebate_zi_jl.png", "rebate_zi_jl2.png", "record_node"},
  };
  // The window opens on the share tab, so the round starts with the second tab and comes back to
  // the first at the end. This way every tap is a real change, the one to the share tab too.
  for (const Row& selected : {tabs[1], tabs[2], tabs[3], tabs[4], tabs[0]}) {
    tap(*w, selected.button);
    EXPECT_EQ(w->funcType(), selected.type) << selected.button;
    // All five rows are checked after each tap, not just the chosen one, so a tab that stays lit
    // or a page that stays visible is caught.
    for (const Row& t : tabs) {
      const bool on = t.type == selected.type;
      auto* button = dynamic_cast<engine::Button*>(w->node(t.button));
      ASSERT_TRUE(button) << t.button;
      EXPECT_EQ(button->normalImage().name, on ? "sc_button_yellow.png" : "sc_button_blue.png") << t.button;
      auto* label = dynamic_cast<engine::ImageView*>(w->node(t.label));
      ASSERT_TRUE(label) << t.label;
      EXPECT_EQ(label->picture().name, on ? t.on : t.off) << t.label;
      EXPECT_EQ(w->node(t.page)->isVisible(), on) << t.page << " with " << selected.button;
    }
  }
  for (const char* name : {"hisNum", "getNum", "ercode_node", "go_btn", "share_btn_c", "award_tableview",
                           "rebate_tableview", "record_scroll", "btn_close"})
    EXPECT_TRUE(w->node(name)) << name;
}

// The table holds one row more than the players loaded, and reaching that row asks for the next
// page. The counts therefore go 8 + 1 = 9, 16 + 1 = 17 and 19 + 1 = 20.
TEST_F(RebateWindow, InvitedPlayersArriveAsPagesWhileTheListScrolls) {
  auto w = open();
  ASSERT_TRUE(w);
  ASSERT_TRUE(pumpUntil([&] { return w->detailTable() != nullptr; }));
  TableViewEx& table = *w->detailTable();
  EXPECT_FALSE(table.isVisible()) << "built on the share tab, shown only with its own";
  EXPECT_EQ(table.numberOfCells(), 9u) << "8 players and the row that asks for more";
  tap(*w, "btn_2");
  EXPECT_TRUE(table.isVisible());
  // Index 4 is the world's player with an empty nickname. Its gold is 100000 * 5 + 55 = 500055,
  // and it is offline because 4 % 3 is not 0, while index 0 is online.
  auto* fifth = dynamic_cast<RebateDetailCell*>(table.cellAtIndex(4));
  ASSERT_TRUE(fifth);
  EXPECT_EQ(textOf(fifth->node("player")), "--") << "an empty nickname";
  EXPECT_EQ(textOf(fifth->node("gold")), "500055");
  EXPECT_EQ(textOf(fifth->node("login_d")), "离线");
  EXPECT_EQ(textOf(dynamic_cast<RebateDetailCell*>(table.cellAtIndex(0))->node("login_d")), "在线");

  scrollToEnd(table);
  EXPECT_EQ(w->curPage(), 2);
  ASSERT_TRUE(pumpUntil([&] { return table.numberOfCells() == 17u; }));
  scrollToEnd(table);
  ASSERT_TRUE(pumpUntil([&] { return table.numberOfCells() == 20u; }));
  // Page 3 brought only 3 players, so this scroll must ask nothing. The steps after it give a
  // wrong request for page 4 time to reach the server before the pages are compared.
  scrollToEnd(table);
  pumpAWhile();
  EXPECT_EQ(w->curPage(), 3) << "a page of fewer than 8 ends the list";
  EXPECT_EQ(pagesAsked(), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(rebate->getRebateDetailDatas().size(), 19u);
  EXPECT_FALSE(table.cellAtIndex(19) && table.cellAtIndex(19)->isVisible()) << "the extra row stays empty";
}

TEST_F(RebateWindow, AFullLastPageAsksOnceMoreAndItsEmptyAnswerEndsTheList) {
  // Set before the window opens, because page 1 is asked on opening, even with the share tab in
  // front.
  world->setPlayers(RebateWorld::kPageSize);
  auto w = open();
  ASSERT_TRUE(w);
  tap(*w, "btn_2");
  ASSERT_TRUE(pumpUntil([&] { return w->detailTable() != nullptr; }));
  // With exactly 8 players page 1 is full, so the client cannot know that it is the last, and this
  // scroll asks for page 2. The empty answer ends the list, and the second scroll must not ask for
  // page 3.
  scrollToEnd(*w->detailTable());
  pumpAWhile();
  scrollToEnd(*w->detailTable());
  pumpAWhile();
  EXPECT_EQ(pagesAsked(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(w->detailTable()->numberOfCells(), 9u);
}

// The info answer carries all nine games at once, and paging is only in what the table shows: 6 +
// 1 = 7 rows at first, then 9 + 1 = 10. The revealing needs no server, so the clock is advanced
// directly instead of by step().
TEST_F(RebateWindow, GamesAreRevealedSixAtATimeWithTheTotalsOfTheInfo) {
  auto w = open();
  ASSERT_TRUE(w);
  EXPECT_EQ(asked("CS_C2H_GetRebateInfo_Req"), 0u) << "asked only with its tab";
  tap(*w, "btn_3");
  ASSERT_TRUE(pumpUntil([&] { return w->rebateTable() != nullptr; }));
  TableViewEx& table = *w->rebateTable();
  EXPECT_TRUE(table.isVisible());
  EXPECT_EQ(table.numberOfCells(), 7u);
  auto* first = dynamic_cast<RebateCell*>(table.cellAtIndex(0));
  ASSERT_TRUE(first);
  // The answer holds only the game's kind, and the name is looked up in the room table. The
  // numbers are those of the world's game 0: 100 * 1 and 10 * 1.
  EXPECT_EQ(textOf(first->node("name")), "Ostrell") << "the first room of kind 106";
  EXPECT_EQ(textOf(first->node("z_score")), "100");
  EXPECT_EQ(textOf(first->node("award")), "10");
  EXPECT_EQ(total(*w, "hisNum"), "12800");
  EXPECT_EQ(total(*w, "getNum"), "350");
  ASSERT_TRUE(settleButton(*w));
  EXPECT_TRUE(settleButton(*w)->isEnabled());
  EXPECT_EQ(settleButton(*w)->normalImage().name, "common_anniu_ls.png");

  scrollToEnd(table);
  driver.advance(0.05, 0.05);
  EXPECT_EQ(w->awardCurPage(), 2);
  EXPECT_EQ(table.numberOfCells(), 10u);
  // A second scroll to the end must leave the page at 2, since the 6 rows of page 1 and the 3 of
  // page 2 are all nine games.
  scrollToEnd(table);
  driver.advance(0.05, 0.05);
  EXPECT_EQ(w->awardCurPage(), 2) << "all nine shown: nothing more to reveal";
  // Index 8 is the world's kind 999, which gets the placeholder name instead of being left out or
  // stopping the list.
  auto* ninth = dynamic_cast<RebateCell*>(table.cellAtIndex(8));
  ASSERT_TRUE(ninth);
  EXPECT_EQ(textOf(ninth->node("name")), "--") << "a game the room table does not know";

  tap(*w, "btn_1");
  EXPECT_FALSE(table.isVisible());
  // Coming back to the tab shows the data this window already has. The steps that follow would let
  // a needless second request arrive and be counted.
  tap(*w, "btn_3");
  pumpAWhile();
  EXPECT_EQ(asked("CS_C2H_GetRebateInfo_Req"), 1u) << "the info is there already";
}

TEST_F(RebateWindow, ASettleHoldsTheButtonUntilItsAnswerAndMovesTheAwardIntoTheHistory) {
  auto w = open();
  ASSERT_TRUE(w);
  // The award is not known before the info answer, so the button starts disabled.
  EXPECT_FALSE(settleButton(*w)->isEnabled()) << "nothing known to settle yet";
  tap(*w, "btn_3");
  ASSERT_TRUE(pumpUntil([&] { return total(*w, "getNum") == "350"; }));
  tap(*w, "account_btn");
  EXPECT_FALSE(settleButton(*w)->isEnabled());
  EXPECT_EQ(total(*w, "getNum"), "350") << "only the answer moves the totals";
  // A tap on the held button. It must send nothing, which the count of one request below confirms
  // once the answer is in.
  tap(*w, "account_btn");
  ASSERT_TRUE(pumpUntil([&] { return total(*w, "getNum") == "0"; }));
  // 12800 + 350 = 13150. With nothing left to take the button stays disabled and changes its
  // picture, unlike the wait for an answer, which ends by enabling it again if an award remains.
  EXPECT_EQ(total(*w, "hisNum"), std::to_string(RebateWorld::kHistoryAward + RebateWorld::kTakeAward));
  EXPECT_FALSE(settleButton(*w)->isEnabled());
  EXPECT_EQ(settleButton(*w)->normalImage().name, "share_anniu_hongse.png");
  EXPECT_EQ(asked("CS_C2H_RebateBalance_Req"), 1u) << "two quick taps";

  tap(*w, "btn_5");
  auto* scroll = dynamic_cast<engine::ScrollView*>(w->node("record_scroll"));
  ASSERT_TRUE(scroll);
  // The 10 settlements of the world and the one just made. The history is asked after the settle,
  // so the new row comes from the server and is not added by the window.
  ASSERT_TRUE(pumpUntil([&] { return scroll->getInnerContainer()->getChildrenCount() == 11u; }));
  auto* newest = dynamic_cast<RebateRecordCell*>(scroll->getInnerContainer()->getChildren().front().get());
  ASSERT_TRUE(newest);
  EXPECT_EQ(textOf(newest->node("number")), "350");
  // The world numbers the new settlement with i = -1 - 10 = -11, and 100000 - 11 = 99989 follows
  // the prefix RB2026.
  EXPECT_EQ(textOf(newest->node("order")), "RB202699989");
  // 11 rows of 46 make 506, which is above the least height of 414, so the rows decide the height.
  EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, 46.0f * 11);
}

TEST_F(RebateWindow, ASilentSettleFreesTheButtonAfterTenSecondsWithTheTotalsKept) {
  world->setSilentSettle(true);
  auto w = open();
  ASSERT_TRUE(w);
  tap(*w, "btn_3");
  ASSERT_TRUE(pumpUntil([&] { return total(*w, "getNum") == "350"; }));
  tap(*w, "account_btn");
  // 95 steps are 9.5 s, when the button must still be held, and the 6 steps after them pass the 10
  // s mark. The award is still 350, so the button comes back enabled with its normal picture, and
  // the request is not sent again.
  for (int i = 0; i < 95; ++i) step();
  EXPECT_FALSE(settleButton(*w)->isEnabled());
  for (int i = 0; i < 6; ++i) step();
  EXPECT_TRUE(settleButton(*w)->isEnabled());
  EXPECT_EQ(settleButton(*w)->normalImage().name, "common_anniu_ls.png");
  EXPECT_EQ(total(*w, "getNum"), "350");
  EXPECT_EQ(total(*w, "hisNum"), "12800");
  EXPECT_EQ(asked("CS_C2H_RebateBalance_Req"), 1u);
}

// Rows are placed from the top down: the first at the full height, each next one 46 lower. The
// rows are handed to the window directly, so the counts can be chosen freely without the server.
TEST_F(RebateWindow, HistoryRowsStand46ApartFromTheTopOfAtLeast414) {
  auto w = open();
  ASSERT_TRUE(w);
  auto* scroll = dynamic_cast<engine::ScrollView*>(w->node("record_scroll"));
  ASSERT_TRUE(scroll);
  struct Case {
    int rows;
    float height;
  };
  // 10 rows need 460. 3 rows need only 138 and 1 row 46, so both get the least height of 414, with
  // the last of the three rows at 414 - 92 = 322. The longest list comes first, so rows or a
  // height left over from it would show in the shorter cases.
  for (Case c : {Case{10, 460}, Case{3, 414}, Case{1, 414}}) {
    Value::List history;
    for (int i = 0; i < c.rows; ++i)
      history.push_back(Value::record({{"m_order", std::to_string(i)}, {"m_time", 0}, {"m_rebateCoin", i}}));
    w->showRecordData(Value(std::move(history)));
    const auto& rows = scroll->getInnerContainer()->getChildren();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows)) << "a second answer replaces the first";
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, c.height);
    EXPECT_FLOAT_EQ(rows.front()->getPosition().y, c.height);
    EXPECT_FLOAT_EQ(rows.back()->getPosition().y, c.height - 46.0f * float(c.rows - 1));
  }
  EXPECT_EQ(RebateRecordCell::timeText(0).substr(0, 2), "20");
}

// Both requests are on their way when the window closes, because each tap lets only 0.01 s pass.
// Their answers then reach the controller with no window to show them.
TEST_F(RebateWindow, AnAnswerAfterACloseDoesNotStopTheNextWindowAsking) {
  auto w = open();
  ASSERT_TRUE(w);
  tap(*w, "btn_5");
  tap(*w, "btn_3");
  tap(*w, "btn_close");
  // The closed window cannot be asked, so the wait is on the controller, which stores both answers
  // all the same.
  ASSERT_TRUE(pumpUntil([&] { return rebate->getRebateRecordDatas().size() == 10u && rebate->getRebateDatas().size() > 0; }));
  // Drops the test's own reference, so that it does not keep the old window alive while the next
  // one opens.
  w.reset();
  driver.advance(0.5, 0.05);
  auto next = open();
  ASSERT_TRUE(next);
  tap(*next, "btn_3");
  tap(*next, "btn_5");
  ASSERT_TRUE(pumpUntil([&] { return next->rebateTable() != nullptr; }));
  // One request from each window. The data left by the first must not pass for an answer to the
  // second.
  EXPECT_EQ(asked("CS_C2H_GetRebateInfo_Req"), 2u);
  EXPECT_EQ(asked("CS_C2H_LoadRebateBalHist_Req"), 2u);
  EXPECT_EQ(total(*next, "getNum"), "350");
  ASSERT_TRUE(pumpUntil([&] { return next->detailTable() != nullptr; }));
  // 8 players and the extra row. If the first window's page had been kept, there would be 16 + 1 =
  // 17.
  EXPECT_EQ(next->detailTable()->numberOfCells(), 9u) << "only this window's page 1";
}

TEST_F(RebateWindow, TheQrCodeIsPlacedOnceWhenThePictureIsStored) {
  // The path of the picture is read from the preferences under a key that ends in the account id,
  // so the test needs a store of its own, placed in the writable folder.
  ctx->userDefault = std::make_unique<engine::Preferences>(
      engine::Preferences::defaultPath(ctx->files.writablePath()));
  auto w = open();
  ASSERT_TRUE(w);
  engine::Node* holder = w->node("ercode_node");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->getChildrenCount(), 0u) << "no stored picture";
  // Dark and light samples over the code's square on the drawn frame.
  auto shades = [&](const char* png) {
    EXPECT_FALSE(driver.renderPNG(png).empty());
    const engine::Vec2 c = holder->convertToWorldSpace({0, 0});
    std::pair<int, int> n{0, 0};
    for (int y = -15; y <= 15; ++y)
      for (int x = -15; x <= 15; ++x) {
        const engine::Color4B px = driver.readPixel({c.x + 4.0f * float(x), c.y + 4.0f * float(y)});
        n.first += px.r < 60 && px.g < 60 && px.b < 60;
        n.second += px.r > 200 && px.g > 200 && px.b > 200;
      }
    return n;
  };
  EXPECT_EQ(shades("rebate_share_no_qr").first, 0) << "an empty plate";
  ctx->userDefault->setString(std::string(ShareQRcodeController::kQrPathKey) + std::to_string(ctx->player.getAccountID()),
                              std::string(HALL_PACKAGE_DIR) + "/res/test/rebate_qr.png");
  // The stored path is picked up when the share page is shown again, so the test leaves the tab
  // and returns.
  tap(*w, "btn_2");
  tap(*w, "btn_1");
  ASSERT_EQ(holder->getChildrenCount(), 1u);
  EXPECT_TRUE(holder->getChildByName(RebateLayer::kQrSprite));
  const auto [dark, light] = shades("rebate_share_qr");
  EXPECT_GT(dark, 200) << "the code's modules are drawn";
  EXPECT_GT(light, 200);
  // The same round trip again. The code is already in place and a second sprite must not be laid
  // over it.
  tap(*w, "btn_2");
  tap(*w, "btn_1");
  EXPECT_EQ(holder->getChildrenCount(), 1u);
}

// Without the controller the registry gives back no view, so a missing global ends in nothing
// being opened and not in a window that has no data source.
TEST_F(RebateWindow, TheRegistryNeedsTheController) {
  ctx->globals.GlobalRebateController.reset();
  EXPECT_FALSE(fw().registry().createView(RebateLayer::kModule, Value::record({})));
}

}  // namespace
}  // namespace hall::rebate
