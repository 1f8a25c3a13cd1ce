/*
 * Checks the sub-game page on its own and then inside the real navigation. The fixture writes a
 * table of twelve games, and page() builds a layer whose tile factory notes each id it is asked
 * for, so the order of tiles can be compared with the entry's sort keys. The last test sends the
 * navigation message instead and follows the page from push to pop by taps.
 */
#include "app/hall/main/view/HomeTwoLayer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/hall/base/ui/StackLayerManager.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/testsupport/AppUiFixture.h"

namespace hall {
namespace {

using engine::Value;

// Twelve games 110001..110012 under node 110000, the table sorting them by id.
class HomeTwoLayerTest : public testing::AppUiTest {
 protected:
  // The ids the factory was asked for, in order. They add up over pages, so a test clears them
  // before each new one.
  std::vector<std::int64_t> tiles;

  // Game k gets id 110000 + k and sort k, so the table's own order is 110001 up to 110012. The
  // last brace is added only when the table is written.
  void configure() override {
    std::string json = R"({"110000": {"name": "棋牌", "father": 0, "setSort": 1, "switchMode": 0})";
    for (int k = 1; k <= 12; ++k)
      json += ", \"" + std::to_string(110000 + k) + R"(": {"name": "游戏", "father": 110000, "setSort": )" +
              std::to_string(k) + R"(, "switchMode": 0})";
    writeTable("VjoShowNodeCfg", json + "}");
  }
  // Entries (portal id, sort key).
  static Value info(std::initializer_list<std::pair<std::int64_t, double>> entries) {
    // This is the shape the constructor reads from "_info": the entry's own id and a list of
    // records with an id and a sort key.
    Value list = Value::list();
    for (auto [id, sort] : entries) list.push_back(Value::record({{"m_portalId", id}, {"m_sort", sort}}));
    return Value::record({{"m_portalId", 110000}, {"m_portalList", list}});
  }
  std::shared_ptr<HomeTwoLayer> page(const Value& data) {
    // The factory returns a bare node, which is enough to count: a filled slot has one child and
    // an empty slot none.
    return std::make_shared<HomeTwoLayer>(fw(), &ctx->bus, ctx->design.get(), Value::record({{"_info", data}}),
                                          [this](std::int64_t id) {
                                            tiles.push_back(id);
                                            return std::make_shared<engine::Node>();
                                          });
  }
  // The ids under node 110000 in the order the table lists them; an unknown parent would give an
  // empty list.
  std::vector<std::int64_t> childOrder() {
    std::vector<std::int64_t> ids;
    auto rows = ctx->design->getChildrenById(110000);
    if (rows)
      for (auto* row : *rows) ids.push_back(row->getInt("id"));
    return ids;
  }
};

TEST_F(HomeTwoLayerTest, SlotsShowTheLowestSortsInOrder) {
  // The twelve-entry case counts its keys down from 12 to 1, so 110003, 110002 and 110001 carry
  // the highest keys and find no slot. In the last case 999999 has the lowest key but no row, so
  // 110001 moves up to slot 1.
  struct Case {
    Value data;
    std::vector<std::int64_t> shown;
  } cases[] = {
      {info({}), {}},
      {info({{110004, 3}, {110001, 1}, {110002, 2}, {110003, 0}}), {110003, 110001, 110002, 110004}},
      {info({{110001, 9}, {110002, 8}, {110003, 7}, {110004, 6}, {110005, 5}, {110006, 4}, {110007, 3},
             {110008, 2}, {110009, 1}}),
       {110009, 110008, 110007, 110006, 110005, 110004, 110003, 110002, 110001}},
      {info({{110001, 12}, {110002, 11}, {110003, 10}, {110004, 9}, {110005, 8}, {110006, 7}, {110007, 6},
             {110008, 5}, {110009, 4}, {110010, 3}, {110011, 2}, {110012, 1}}),
       {110012, 110011, 110010, 110009, 110008, 110007, 110006, 110005, 110004}},
      // An entry the table lacks is left out.
      {info({{110001, 2}, {999999, 1}}), {110001}},
  };
  for (const auto& c : cases) {
    tiles.clear();
    auto layer = page(c.data);
    SCOPED_TRACE(c.shown.size());
    EXPECT_EQ(tiles, c.shown);
    // The layout must hold all nine slots whatever the number of games; unused ones are hidden,
    // not removed.
    for (int n = 1; n <= HomeTwoLayer::kSlots; ++n) {
      ASSERT_TRUE(layer->slot(n)) << n;
      const bool used = n <= static_cast<int>(c.shown.size());
      EXPECT_EQ(layer->slot(n)->isVisible(), used) << n;
      EXPECT_EQ(layer->slot(n)->getChildren().size(), used ? 1u : 0u) << n;
    }
    EXPECT_EQ(layer->portalId(), 110000);
    EXPECT_FALSE(layer->node("layout_menu")->isVisible());
    EXPECT_TRUE(layer->node("layout_5")->getChildByName("layout_game_two"));
  }
}

TEST_F(HomeTwoLayerTest, TheSharedNodesKeepTheirOwnSort) {
  // Taken before the page exists, as the reference for the order afterwards.
  const auto before = childOrder();
  auto layer = page(info({{110012, 1}, {110011, 2}}));
  EXPECT_EQ(layer->games().at(0).getInt("id"), 110012);
  EXPECT_EQ(layer->games().at(0).getDouble("setSort"), 1);
  // The entry gives 110012 the key 1 while the table gives it 12. Were the row changed in place,
  // this would read 1 and later listings would put the game first.
  EXPECT_EQ(ctx->design->fromFunction(110012)->getDouble("setSort"), 12);
  EXPECT_EQ(childOrder(), before) << "later listings are not reordered";
}

TEST_F(HomeTwoLayerTest, PushedByTheNavigationAndBackByItsBackground) {
  auto* stack = fw().getCurStackManager();
  ASSERT_TRUE(stack);
  (void)stack->pushStackLayer(std::make_shared<StackLayer>(fw()));  // the hall's root page
  driver.advance(0.5);
  // Measured after the root page is pushed, so the new page must add exactly one and leaving it
  // must take exactly one away.
  const std::size_t depth = stack->size();
  ctx->bus.sendMsg(MSG_ENTER_SOME_LAYER,
                   Value::record({{"name", "HomeTwoLayer"}, {"data", info({{110001, 1}, {110002, 2}})}}));
  driver.advance(0.5);
  ASSERT_EQ(stack->size(), depth + 1);
  // The cast shows that the name "HomeTwoLayer" in the message led to this class and not just to
  // some other layer.
  auto* layer = dynamic_cast<HomeTwoLayer*>(stack->getCurrentLayer());
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->games().size(), 2u);
  EXPECT_TRUE(layer->slot(2)->isVisible());
  EXPECT_FALSE(layer->slot(3)->isVisible());
  // A sub-tile answers its own tap; the page stays.
  ASSERT_EQ(layer->slot(1)->getChildren().size(), 1u);
  driver.tapAt(engine::testing::UiDriver::centreOf(*layer->slot(1)->getChildren().front()));
  driver.advance(0.5);
  // The tile here comes from the navigation's own factory, not from page(), and answers with a
  // toast.
  EXPECT_EQ(toasts(), std::vector<std::string>{"尚未发布, 敬请期待"});
  EXPECT_EQ(stack->size(), depth + 1);
  // A tap away from the grid's slots lands on the background.
  driver.tapAt({1200, 30});
  driver.advance(0.5);
  // The background's "back" message has removed this page alone; the root page is still there.
  EXPECT_EQ(stack->size(), depth);
}

}  // namespace
}  // namespace hall
