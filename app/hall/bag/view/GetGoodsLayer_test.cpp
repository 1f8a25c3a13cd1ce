/*
 * Checks the goods table and the dialog built from it, from single cells up to lists that scroll.
 * Most cases only construct the dialog and compare positions in world space; the last one shows it
 * and drives it with drags and taps. The geometry cases rely on the real layout's panel size,
 * which holds two rows.
 */
#include "app/hall/bag/view/GetGoodsLayer.h"

#include <gtest/gtest.h>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::bag {
namespace {

using engine::Value;

class GetGoodsLayerTest : public testing::AppUiTest {};

Value goods(std::initializer_list<std::pair<std::int64_t, std::int64_t>> items) {
  Value list = Value::list();
  for (auto [id, count] : items) list.push_back(Value::record({{"m_itemId", id}, {"m_count", count}}));
  return list;
}

TEST_F(GetGoodsLayerTest, TheTableKnowsGoldDiamondsRoomCardsAndTheWorldsItems) {
  ASSERT_TRUE(ctx->itemInfo);
  // Besides being in the table, each icon must exist as a file and give a node, so a wrong path in
  // the data fails here.
  for (std::int64_t id : {GoodsData::kGold, GoodsData::kDiamond, GoodsData::kRoomCard, std::int64_t{103}}) {
    auto info = ctx->itemInfo->getItemInfoByID(id);
    ASSERT_TRUE(info) << id;
    EXPECT_TRUE(ctx->files.exists(info->icon)) << info->icon;
    EXPECT_TRUE(info->getItemIconSprite(ctx->ui.get())) << id;
  }
  EXPECT_FALSE(ctx->itemInfo->getItemInfoByID(777));
}

TEST_F(GetGoodsLayerTest, OneCellPerEntryFromItsRegistryPath) {
  auto view = fw().registry().createView(GetGoodsLayer::kModule, goods({{-1, 100000}, {-2, 50}, {777, 3}}));
  auto dialog = std::dynamic_pointer_cast<GetGoodsLayer>(view);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->cells().size(), 3u);
  EXPECT_TRUE(dialog->cells()[0]->getChildByName("icon"));
  // The third entry, 777, is the id the table lacks; its texture name must contain the generic
  // picture's path.
  auto* unknown = dynamic_cast<engine::Sprite*>(dialog->cells()[2]->getChildByName("icon"));
  ASSERT_TRUE(unknown) << "an unknown good gets the generic picture";
  ASSERT_TRUE(unknown->getTexture());
  EXPECT_NE(unknown->getTexture()->name().find(GetGoodsLayer::kUnknownIcon), std::string::npos) << unknown->getTexture()->name();
  EXPECT_GT(unknown->getContentSize().width, 0);
  auto* count = dynamic_cast<engine::Text*>(dialog->cells()[0]->getChildByName("count"));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->getString(), "10万");
  EXPECT_FALSE(dialog->node("text_none")->isVisible());
  // An empty list must still give a dialog, with the notice in place of cells.
  auto empty = std::dynamic_pointer_cast<GetGoodsLayer>(fw().registry().createView(GetGoodsLayer::kModule, Value::list()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->cells().empty());
  EXPECT_TRUE(empty->node("text_none")->isVisible());
}

TEST_F(GetGoodsLayerTest, TheShareRewardsListIsTakenToo) {
  auto dialog = std::dynamic_pointer_cast<GetGoodsLayer>(
      fw().registry().createView(GetGoodsLayer::kModule, Value::record({{"list", goods({{-1, 500}, {103, 1}})}})));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->cells().size(), 2u);
}

TEST_F(GetGoodsLayerTest, EightGoodsTakeTwoRows) {
  // The repeated id also shows that equal goods are not merged. The eighth cell, index 7, is the
  // first of the second row and so must lie lower than indexes 0 and 6.
  GetGoodsLayer dialog(fw(), ctx->itemInfo.get(), goods({{-1, 1}, {-1, 2}, {-1, 3}, {-1, 4}, {-1, 5}, {-1, 6}, {-1, 7}, {-1, 8}}));
  ASSERT_EQ(dialog.cells().size(), 8u);
  EXPECT_EQ(dialog.cells()[0]->getPosition().y, dialog.cells()[6]->getPosition().y);
  EXPECT_GT(dialog.cells()[0]->getPosition().y, dialog.cells()[7]->getPosition().y);
}

// Cycles through gold, a known item and an unknown one, so that long lists mix both kinds of
// picture. The counts run from 1 to n.
Value manyGoods(int n) {
  Value list = Value::list();
  for (int i = 0; i < n; ++i) {
    const std::int64_t id = i % 3 == 0 ? GoodsData::kGold : i % 3 == 1 ? std::int64_t{103} : std::int64_t{777};
    list.push_back(Value::record({{"m_itemId", id}, {"m_count", i + 1}}));
  }
  return list;
}

// Uses the node's own content size, which is right only for nodes drawn unscaled and unrotated,
// such as the panel and the list.
engine::Rect worldRect(const engine::Node& n) { return {n.convertToWorldSpace({0, 0}), n.getContentSize()}; }

bool inside(const engine::Rect& box, const engine::Rect& area) {
  return box.minX() >= area.minX() && box.maxX() <= area.maxX() && box.minY() >= area.minY() &&
         box.maxY() <= area.maxY();
}

TEST_F(GetGoodsLayerTest, EveryCellStaysInsideThePanelOrItsScrollingList) {
  // The button's place with a single good is the reference: no length of list may push it away.
  const engine::Vec2 okAt = GetGoodsLayer(fw(), ctx->itemInfo.get(), manyGoods(1)).node("btn_ok")->convertToWorldSpace({0, 0});
  struct Case {
    int goods;
    bool scrolls;
  };
  // The cases sit on both sides of the limit: 14 goods fill two rows exactly, and the fifteenth
  // starts a third and brings the scroll view.
  for (Case c : {Case{7, false}, Case{14, false}, Case{15, true}, Case{30, true}, Case{60, true}}) {
    SCOPED_TRACE(c.goods);
    GetGoodsLayer dialog(fw(), ctx->itemInfo.get(), manyGoods(c.goods));
    ASSERT_EQ(dialog.cells().size(), static_cast<std::size_t>(c.goods)) << "no goods merged or dropped";
    const engine::Rect panel = worldRect(*dialog.node("goods_panel"));
    engine::ScrollView* list = dialog.list();
    ASSERT_EQ(list != nullptr, c.scrolls);
    // Cells lie in what they scroll in; the list fills the panel and no more.
    const engine::Rect holder = list ? worldRect(*list->getInnerContainer()) : panel;
    if (list) {
      EXPECT_TRUE(inside(worldRect(*list), panel));
    }
    for (engine::Node* cell : dialog.cells()) {
      // The box includes the cell's children, so an icon or count sticking out fails even if the
      // cell's origin is inside.
      EXPECT_TRUE(inside(cell->getCascadeBoundingBox(), holder)) << cell->getName();
      if (list) {
        EXPECT_EQ(cell->getParent(), list->getInnerContainer()) << cell->getName();
      }
    }
    if (list) {
      // The first row shows at once, the last one at the bottom of the scroll.
      EXPECT_TRUE(inside(dialog.cells().front()->getCascadeBoundingBox(), worldRect(*list)));
      // The last cell must be hidden at first and visible after the jump; together these show that
      // the inner height reaches the last row.
      EXPECT_FALSE(inside(dialog.cells().back()->getCascadeBoundingBox(), worldRect(*list)));
      list->jumpToBottom();
      EXPECT_TRUE(inside(dialog.cells().back()->getCascadeBoundingBox(), worldRect(*list)));
    }
    EXPECT_EQ(dialog.node("btn_ok")->convertToWorldSpace({0, 0}), okAt);
  }
}

TEST_F(GetGoodsLayerTest, APlayerDragsTheListToTheLastRowAndTheButtonStillCloses) {
  auto dialog = std::make_shared<GetGoodsLayer>(fw(), ctx->itemInfo.get(), manyGoods(30));
  dialog->showDialog();
  driver.advance(0.5, 0.05);
  ASSERT_TRUE(dialog->list());
  const engine::Rect view = worldRect(*dialog->list());
  ASSERT_FALSE(inside(dialog->cells().back()->getCascadeBoundingBox(), view));
  // Upwards, from a cell of the first row: the list takes the drag.
  const engine::Vec2 from = engine::testing::UiDriver::centreOf(*dialog->cells().front()->getChildByName("icon"));
  // Thirty goods make five rows, three more than fit, which is 312 to scroll. Three drags of 180
  // give 540, enough to reach the end; the pauses let the list settle between them.
  for (int i = 0; i < 3; ++i) {
    driver.drag(from, {from.x, from.y + 180});
    driver.advance(0.5, 0.05);
  }
  EXPECT_TRUE(inside(dialog->cells().back()->getCascadeBoundingBox(), view));
  // The tap comes after the drags to show that the list has not kept hold of the touch.
  EXPECT_TRUE(driver.tap("btn_ok"));
  driver.advance(0.5, 0.05);
  EXPECT_FALSE(dialog->getParent()) << "closed";
}

}  // namespace
}  // namespace hall::bag
