/*
 * Checks the layout of the tiles, the slide and touch switch, and the opening of the tile views by
 * module path. The expected games and names are read from the fixture's own catalogue, so the
 * tests follow its content instead of a fixed list. Taps are judged by the messages that reach the
 * bus, which a test must start collecting with listen before it taps.
 */
#include "app/hall/main/view/GameListLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/main/model/RoomData.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Value;

class GameListLayerTest : public testing::ThemedAppUiTest {
 protected:
  // The first argument of each MSG_ENTER_SOME_LAYER heard since listen, in order of arrival.
  std::vector<Value> enters;
  MsgOwner owner;
  void listen() {
    ctx->bus.addMsgCallBack(owner, MSG_ENTER_SOME_LAYER,
                            [this](std::string_view, const MsgArgs& a) { enters.push_back(a.at(0)); });
  }
  std::shared_ptr<engine::Layout> panel() {
    auto p = engine::Layout::create(*ctx->ui);
    p->setName("Panel_games");
    // Placed off the origin and with a size of its own, so a list that ignored the panel would
    // show up in the position and size checks.
    p->setPosition(120, 60);
    p->setContentSize({1000, 440});
    scene->addChild(p);
    return p;
  }
};

TEST_F(GameListLayerTest, TheCatalogueGamesAsSmallTilesInThePanel) {
  auto p = panel();
  GameListLayer layer(*ctx, p.get());
  // The catalogue's games with an entry scene, in table order.
  std::vector<std::int64_t> expected;
  // Stricter than the layer's own filter: a portal with an entry scene but no game data is not
  // expected to yield a tile.
  for (const auto& portal : ctx->roomData->portals())
    if (portal.enterScene && !portal.enterScene->empty() && ctx->roomData->getGameDataById(portal.portalId))
      expected.push_back(portal.portalId);
  // An empty catalogue would let the loop below pass without checking a thing, and tiles()[0]
  // needs at least one tile.
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(layer.tiles().size(), expected.size());
  EXPECT_EQ(ctx->roomData->GameList().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& t = layer.tiles()[i];
    EXPECT_EQ(t->gameKindType(), expected[i]) << i;
    EXPECT_EQ(t->type(), ItemGameIcon::kSmall);
    // Tile 5, for example, belongs in column 2 at x = 620, in the lower row.
    EXPECT_EQ(t->getPosition().x, static_cast<float>(i / 2) * GameListLayer::kColumn) << i;
    EXPECT_EQ(t->getPosition().y, i % 2 ? GameListLayer::kLowerY : GameListLayer::kUpperY) << i;
  }
  EXPECT_EQ(dynamic_cast<engine::Text*>(layer.tiles()[0]->node("label_name"))->getString(),
            ctx->roomData->getGameDataById(expected[0])->getString("name"));
  // This is the position inside the layer, so it holds although the layer itself is still off to
  // the right.
  EXPECT_EQ(layer.list()->getPosition(), engine::Vec2(120, 60));
  EXPECT_EQ(layer.list()->getContentSize(), engine::Size(1000, 440));
  // A second list update lays out one set, not two.
  ctx->bus.sendMsg(MSG_GAMELIST_UPDATE);
  EXPECT_EQ(layer.tiles().size(), expected.size());
  // The container is counted as well as the vector: tiles dropped from the vector but left on
  // screen would show up only here.
  EXPECT_EQ(layer.list()->getInnerContainer()->getChildren().size(), expected.size());
}

TEST_F(GameListLayerTest, SlidesInFromTheRightAndTakesTouchesOnlyWhenAsked) {
  listen();
  auto p = panel();
  auto view = ctx->uiFramework->registry().createWindow(GameListLayer::kModule, {});
  auto layer = std::dynamic_pointer_cast<GameListLayer>(view);
  ASSERT_NE(layer, nullptr);
  // Nothing has moved yet, because the slide starts when the layer enters the scene.
  EXPECT_EQ(layer->getPosition(), engine::Vec2(fw().winSize().width, 0));
  scene->addChild(layer, 999);
  // Half of the 0.3 second slide, so the layer must lie strictly between start and end; the next
  // step brings the total to 0.45 seconds, past the end.
  driver.advance(0.15);
  EXPECT_GT(layer->getPosition().x, 0);
  EXPECT_LT(layer->getPosition().x, fw().winSize().width);
  driver.advance(0.3);
  EXPECT_EQ(layer->getPosition(), engine::Vec2(0, 0));

  // The first tile's middle.
  const auto& first = layer->tiles().at(0);
  const engine::Size size = first->getContentSize();
  // Taken after the slide has ended, since the point on the screen moves with the layer.
  const engine::Vec2 mid = first->convertToWorldSpace({size.width / 2, size.height / 2});
  driver.tapAt(mid);
  EXPECT_TRUE(enters.empty());
  layer->setCanTouch(true);
  EXPECT_TRUE(layer->canTouch());
  // The same point as the tap that sent nothing, so the touch switch alone accounts for the
  // difference.
  driver.tapAt(mid);
  ASSERT_EQ(enters.size(), 1u);
  EXPECT_EQ(enters[0].getString("name"), "enterGame");
  EXPECT_EQ(enters[0].getInt("id"), first->gameKindType());
}

TEST_F(GameListLayerTest, TheTilesOpenFromTheirRegistryPaths) {
  auto& registry = ctx->uiFramework->registry();
  const Value* landlord = ctx->roomData->getGameDataById(RoomData::LANDLORD);
  ASSERT_NE(landlord, nullptr);
  auto big = std::dynamic_pointer_cast<ItemGameIcon>(
      registry.createWindow(ItemGameIcon::kModule, Value::record({{"record", *landlord}, {"type", 2}})));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->type(), ItemGameIcon::kBig);
  EXPECT_EQ(big->gameKindType(), RoomData::LANDLORD);
  // The sub-tile takes a bare id as its parameter, where the large tile takes a record.
  auto sub = std::dynamic_pointer_cast<ItemGameIconTwo>(registry.createWindow(ItemGameIconTwo::kModule, Value(RoomData::DVST)));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(dynamic_cast<engine::Text*>(sub->node("label_name"))->getString(),
            ctx->roomData->getGameDataById(RoomData::DVST)->getString("name"));
}

}  // namespace
}  // namespace hall
