#include "app/LegacyGameEntry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game/sample/SampleGame.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/RoomData.h"
#include "app/testsupport/AppUiFixture.h"

namespace hall {
namespace {

using engine::Value;

class LegacyGameEntryTest : public testing::AppUiTest {};

TEST_F(LegacyGameEntryTest, EnterGameLoadsTheGameControllerOfItsRoom) {
  // The sample game, by its first room and by a room given.
  EXPECT_TRUE(LegacyGameEntry::enter(*ctx, SampleGame::kPortal, std::nullopt));
  EXPECT_NE(ctx->gameController.get(), nullptr);
  ctx->gameController.replace(nullptr);
  EXPECT_TRUE(LegacyGameEntry::enter(*ctx, SampleGame::kPortal, SampleGame::kRoom));
  EXPECT_NE(ctx->gameController.get(), nullptr);
  ctx->gameController.replace(nullptr);
  // A game this build has no controller for: a toast, nothing loaded.
  EXPECT_FALSE(LegacyGameEntry::enter(*ctx, RoomData::LANDLORD, std::nullopt));
  EXPECT_EQ(ctx->gameController.get(), nullptr);
  driver.advance(0.1);
  const auto shown = toasts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), LegacyGameEntry::kComingSoon), shown.end());
  // Through the navigation broadcast.
  ctx->bus.sendMsg(MSG_ENTER_SOME_LAYER,
                   Value::record({{"name", "enterGame"}, {"id", SampleGame::kPortal}, {"lcount", 1}}));
  EXPECT_NE(ctx->gameController.get(), nullptr);
}

}  // namespace
}  // namespace hall
