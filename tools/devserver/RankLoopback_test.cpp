// The day's rank lists of the real client against the local servers, on
// the manual clock: the guest's hall screen asks for both lists, fills the
// hidden rank window, and the rank button shows it over the hall.
#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/newHall/childLayer/RankLayer.h"
#include "app/newHall/message/RankController.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "tools/devserver/RankWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall {
namespace {

using childLayer::RankLayer;
using rootLayer::QZHallLayer;

// Runs the themed client against the local servers, with RankWorld giving the hall's rank answers.
// Reconnect messages are kept so that a test can show that entering the hall caused none.
class RankLoopback : public testing::HallLoopbackTest<testing::ThemedAppUiTest> {
 protected:
  void onFrame() override { ctx->http.poll(); }
  // Looked up afresh on each call, because a test replaces the hall screen. It is null while there
  // is no hall screen or while that screen has no rank window yet.
  RankLayer* rank() const { return hallLayer() ? dynamic_cast<RankLayer*>(hallLayer()->rankWindowNode()) : nullptr; }
  void enterHall() {
    // Registered before the login opens, so a reconnect started on the way into the hall is
    // recorded too. The argument is kept as dumped text, which puts quotes around a string: start
    // is stored as "start" with its quotes.
    ctx->bus.addMsgCallBack(owner, MSG_RECONNECT_LOBBY_SERVER,
                            [this](std::string_view, const MsgArgs& args) { reconnects.push_back(args.empty() ? "" : args[0].dump()); });
    openLogin();
    ASSERT_TRUE(untilHall([&] { return hallLayer() != nullptr; }));
  }
  std::vector<std::int64_t> askedTypes() {
    std::vector<std::int64_t> out;
    for (const auto& r : server.hall().received())
      if (r.name == "CS_C2H_GetRankList_Req") out.push_back(r.msgs["m_cType"].getInt("m_nRankType"));
    return out;
  }
  static std::string textOf(engine::Node* n) {
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    if (auto* a = dynamic_cast<engine::LabelAtlas*>(n)) return a->getString();
    return "<none>";
  }
  engine::Node* mine(std::string_view name) const { return rank()->myRow()->findDescendant(name); }
  std::string nameOnRow(int type, std::size_t i) const {
    auto& items = rank()->listView(type)->getItems();
    return i < items.size() ? textOf(items[i]->findDescendant("text_name")) : "<no row>";
  }
  // The short frame after the tap lets its effect show before the caller checks. A failed
  // assertion leaves only this helper, not the test that called it.
  void tap(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    frame(0.01);
  }

  // Built with the fixture, before SetUp runs, so its answers are in place when the client first
  // asks.
  devserver::RankWorld ranks{server};
  MsgOwner owner;
  std::vector<std::string> reconnects;
};

TEST_F(RankLoopback, TheHallAsksForBothListsAndTheRankButtonShowsThem) {
  enterHall();
  // The income list is asked for second, so its 25 rows mark the end of the exchange, and the
  // single-game list can be checked without a wait of its own.
  ASSERT_TRUE(pumpUntil([&] { return rank() && ranks.asked(1) == 1 && rank()->listView(1)->getItems().size() == 25u; }));
  // The login controller's two requests went nowhere: only the hall
  // screen's reached the server, single-game first, and nothing reconnected.
  EXPECT_EQ(askedTypes(), (std::vector<std::int64_t>{2, 1}));
  EXPECT_TRUE(std::none_of(reconnects.begin(), reconnects.end(), [](const std::string& s) { return s == "\"start\""; }));
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_GetRankList_Req") {
      EXPECT_EQ(r.msgs["m_nAccountId"].asInt(), ctx->player.getAccountID());
    }
  RankLayer* window = rank();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->getLocalZOrder(), QZHallLayer::kRankZ);
  EXPECT_EQ(window->listView(2)->getItems().size(), 25u);
  EXPECT_EQ(nameOnRow(1, 0), "龙城赌神");

  // The tap runs 0.01 s, so the window is still fading at 0.11 s and has to be opaque at 0.26 s.
  tap(hallLayer()->node("button_rankBtn"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_LT(window->getOpacity(), 255) << "fading in";
  frame(0.1);
  EXPECT_LT(window->getOpacity(), 255);
  frame(0.15);
  EXPECT_EQ(window->getOpacity(), 255);
  auto* shade = window->getShade();
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->getParent(), hallLayer());
  EXPECT_EQ(shade->getLocalZOrder(), 997);
  EXPECT_EQ(window->currentType(), 1) << "the income list answered last";
  EXPECT_TRUE(window->listView(1)->isVisible());
  EXPECT_EQ(textOf(mine("bmfont_rankLabel")), "12");
  EXPECT_EQ(textOf(mine("text_name")), ctx->player.getNickName());
  // Rank 12 of the income list is 8888800 - 11 * 271300 = 5904500, put through the same formatting
  // as the window uses.
  EXPECT_EQ(textOf(mine("text_goldBmf")),
            childLayer::rankAmountText(devserver::RankWorld::entry(1, 12).getInt("m_nVal")));

  // The shade swallows a tap meant for the hall: no window opens.
  const std::size_t children = hallLayer()->getChildren().size();
  tap(hallLayer()->node("button_mailBtn"));
  EXPECT_EQ(hallLayer()->getChildren().size(), children);

  // The single-game tab: its list, title, tip and the player not ranked.
  tap(window->node("panel_tab2"));
  EXPECT_TRUE(window->listView(2)->isVisible());
  EXPECT_FALSE(window->listView(1)->isVisible());
  EXPECT_TRUE(window->node("image_xybTitle")->isVisible());
  EXPECT_EQ(textOf(window->node("text_rankTips")), RankLayer::kTimeTips);
  EXPECT_TRUE(mine("image_noRank")->isVisible());
  // For the single-game list the server sends rank 0 and the fixed amount of an unranked player.
  // The row then shows the no-rank image beside that amount.
  EXPECT_EQ(textOf(mine("text_goldBmf")), "150");

  // Close at the first touch: hidden, the shade gone; the next opening
  // shows the same lists.
  driver.touchDown(engine::testing::UiDriver::centreOf(*window->node("button_close")));
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->getShade());
  // The window closed on the touch down, so this ends the same touch before the next tap begins.
  driver.touchUp(engine::testing::UiDriver::centreOf(*window->node("button_close")));
  frame(0.01);
  tap(hallLayer()->node("button_rankBtn"));
  frame(0.25);
  EXPECT_EQ(rank(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->listView(2)->getItems().size(), 25u);
  // Row 11 counts from zero, so this is rank 12, the twelfth nickname of the server's table.
  EXPECT_EQ(nameOnRow(2, 11), "开发玩家");
  EXPECT_EQ(askedTypes().size(), 2u) << "nothing is asked again";
}

TEST_F(RankLoopback, EmptyListsFillNothingAndOtherTypesOrSilenceMakeNoWindow) {
  // Set before entering, because the hall screen asks for its lists as soon as it is up.
  ranks.setScript(devserver::RankWorld::Script::Empty);
  enterHall();
  ASSERT_TRUE(pumpUntil([&] { return rank() && ranks.asked(1) == 1; }));
  // The server counts a request before its answer travels back, so a few frames are needed for the
  // client to handle the answer. An empty list still makes the window, only without rows.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(rank()->listView(1)->getItems().empty());
  EXPECT_TRUE(rank()->listView(2)->getItems().empty());
  rank()->showScrollView();
  EXPECT_TRUE(mine("image_noRank")->isVisible());
  EXPECT_EQ(textOf(mine("text_goldBmf")), "150");

  for (auto script : {devserver::RankWorld::Script::Type3, devserver::RankWorld::Script::Silent}) {
    SCOPED_TRACE(static_cast<int>(script));
    ranks.setScript(script);
    // The requests add up over the loop and are not reset, so the wait is for one more than
    // before.
    const int before = ranks.asked(1);
    // A fresh hall screen asks again.
    auto fresh = QZHallLayer::create(*ctx);
    ASSERT_TRUE(fresh);
    // The parent is fetched first, because hallLayer() no longer leads to it once the old screen
    // is taken out.
    engine::Node* parent = hallLayer()->getParent();
    hallLayer()->removeFromParent();
    parent->addChild(fresh);
    ASSERT_TRUE(pumpUntil([&] { return ranks.asked(1) == before + 1; }));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(rank()) << "no answer of type 1 or 2 came";
  }
}

TEST_F(RankLoopback, YesterdaysListAndRankDetailsAreAnsweredAndDropped) {
  enterHall();
  ASSERT_TRUE(pumpUntil([&] { return rank() && ranks.asked(1) == 1 && rank()->listView(1)->getItems().size() == 25u; }));
  auto* ctl = dynamic_cast<message::RankController*>(ctx->globals.GlobalRankController.get());
  ASSERT_TRUE(ctl);
  // A copy of today's income list, compared at the end to show that yesterday's answer did not
  // overwrite it.
  const engine::Value income = ctl->getTdIncomeRankDatas();
  int told = 0;
  // Registered only after the hall is filled, so the messages of the first two lists are not
  // counted.
  ctx->bus.addMsgCallBack(owner, MSG_TODAY_RANK_ASK, [&told](std::string_view, const MsgArgs&) { ++told; });
  // The middle number is the rank type: 1 asks for income here, and 2 in the next call for the
  // single-game list, as the check on the received request shows.
  ctl->reqYTDRankList(engine::Value::list({0, 1, 1}), ctx->player.getAccountID());
  ctl->reqRankDetail(engine::Value::list({0, 2, 1}), 3);
  auto answered = [&](std::string_view name) {
    for (const auto& r : server.hall().received())
      if (r.name == name) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil([&] { return answered("CS_C2H_GetYTDRank_Req") && answered("CS_C2H_QueryRankDetail_Req"); }));
  for (const auto& r : server.hall().received())
    if (r.name == "CS_C2H_QueryRankDetail_Req") {
      EXPECT_EQ(r.msgs.getInt("m_nRankIdx"), 3);
      EXPECT_EQ(r.msgs["m_cType"].getInt("m_nRankType"), 2);
    }
  // Seeing the requests at the server does not mean the answers are back, so frames run before
  // their lack of effect is checked.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(ctl->getTdIncomeRankDatas(), income);
}

}  // namespace
}  // namespace hall
