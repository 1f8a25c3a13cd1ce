#include "app/hall/bag/view/GetGoodsLayer.h"

#include <gtest/gtest.h>

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Texture.h"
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
  auto* unknown = dynamic_cast<engine::Sprite*>(dialog->cells()[2]->getChildByName("icon"));
  ASSERT_TRUE(unknown) << "an unknown good gets the generic picture";
  ASSERT_TRUE(unknown->getTexture());
  EXPECT_NE(unknown->getTexture()->name().find(GetGoodsLayer::kUnknownIcon), std::string::npos) << unknown->getTexture()->name();
  EXPECT_GT(unknown->getContentSize().width, 0);
  auto* count = dynamic_cast<engine::Text*>(dialog->cells()[0]->getChildByName("count"));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->getString(), "10万");
  EXPECT_FALSE(dialog->node("text_none")->isVisible());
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
  GetGoodsLayer dialog(fw(), ctx->itemInfo.get(), goods({{-1, 1}, {-1, 2}, {-1, 3}, {-1, 4}, {-1, 5}, {-1, 6}, {-1, 7}, {-1, 8}}));
  ASSERT_EQ(dialog.cells().size(), 8u);
  EXPECT_EQ(dialog.cells()[0]->getPosition().y, dialog.cells()[6]->getPosition().y);
  EXPECT_GT(dialog.cells()[0]->getPosition().y, dialog.cells()[7]->getPosition().y);
}

}  // namespace
}  // namespace hall::bag
