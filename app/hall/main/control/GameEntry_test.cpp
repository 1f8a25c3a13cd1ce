/*
 * Checks GameEntry::enter against the fixture's game table, one table row per way of naming a
 * room. Each row compares the result, the loaded controller, the toast and the dialog, so a
 * refusal must leave no controller or dialog behind.
 */
#include "app/hall/main/control/GameEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game/sample/SampleGame.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/ui/LoadingView.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/main/model/RoomData.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/testsupport/AppUiFixture.h"

namespace hall {
namespace {

class GameEntryTest : public testing::AppUiTest {};

TEST_F(GameEntryTest, AGivenRoomIsEnteredOrRefusedByItsOwnControllerNeverTheTilesFirst) {
  const std::int64_t sampleKind = ctx->roomData->getBtnIdByGameId(SampleGame::kPortal);
  const auto landlordRooms = ctx->gameSwitch->getRoomList(ctx->roomData->getBtnIdByGameId(RoomData::LANDLORD));
  // The refused case below takes this list's first room.
  ASSERT_FALSE(landlordRooms.empty());
  struct Case {
    const char* what;
    std::optional<std::int64_t> room;
    bool withLoading, enters;
  };
  // Every case passes the sample tile, whose first room can be entered. A fall back to that room
  // would therefore show up as an entry in the last two cases.
  for (const Case& c : {Case{"the tile's first room", std::nullopt, true, true},
                        Case{"the room given", SampleGame::kRoom, true, true},
                        Case{"no loading dialog asked", SampleGame::kRoom, false, true},
                        Case{"a room of a game not built in", landlordRooms.front().gameId, true, false},
                        Case{"a room the table does not know", std::int64_t{999999}, true, false}}) {
    SCOPED_TRACE(c.what);
    // Controller and dialog from the previous case would otherwise pass for this one's.
    ctx->gameController.replace(nullptr);
    ToolKitScreens::removeLoadingDialog(fw());
    std::vector<std::string> toasted;
    const GameEntry::Screens screens{c.withLoading ? &fw() : nullptr,
                                     [&](std::string_view text) { toasted.emplace_back(text); }};
    EXPECT_EQ(GameEntry::enter(*ctx, sampleKind, c.room, screens), c.enters);
    EXPECT_EQ(ctx->gameController.get() != nullptr, c.enters);
    const std::vector<std::string> comingSoon{std::string(GameEntry::kComingSoon)};
    EXPECT_EQ(toasted, c.enters ? std::vector<std::string>{} : comingSoon);
    auto loading = std::dynamic_pointer_cast<ZxrLoadingDialog>(fw().loadingDialog());
    // The dialog needs both an accepted room and a framework to go on.
    EXPECT_EQ(loading != nullptr, c.enters && c.withLoading);
    if (loading) {
      EXPECT_EQ(loading->text(), GameEntry::kLoadingText);
    }
  }
}

}  // namespace
}  // namespace hall
