/*
 * Checks with two fake room modules that a path gives the controller of the loader registered
 * first, and that a path differing in any way gives null.
 */
#include "app/hall/base/network/RoomControllerRegistry.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/FakeSubGame.h"
#include "engine/base/Log.h"

namespace {

using hall::testing::FakeRoomModule;
using hall::testing::Journal;

TEST(RoomControllerRegistryTest, PathsAreExactAndCaseSensitive) {
  engine::log::Capture log;
  Journal journal;
  FakeRoomModule solo("solo", journal), other("other", journal);
  hall::RoomControllerRegistry registry;
  ASSERT_TRUE(registry.add("src.app.game.Pokersolo.src.controller.DantRoomController", [&] { return solo.instance(); }));
  // The first registration stays; an empty path or loader is refused.
  EXPECT_FALSE(registry.add("src.app.game.Pokersolo.src.controller.DantRoomController",
                            [&] { return other.instance(); }));
  EXPECT_FALSE(registry.add("", [&] { return other.instance(); }));
  // nullptr makes an empty std::function, which add refuses before it could be called.
  EXPECT_FALSE(registry.add("x", nullptr));

  hall::RoomController* loaded = registry.load("src.app.game.Pokersolo.src.controller.DantRoomController");
  EXPECT_EQ(loaded, solo.last());
  EXPECT_NE(loaded, nullptr);
  // The near misses differ by one letter's case, by the missing "src." in front and by a trailing
  // space.
  for (const char* near : {"src.app.game.pokersolo.src.controller.DantRoomController",
                           "app.game.Pokersolo.src.controller.DantRoomController",
                           "src.app.game.Pokersolo.src.controller.DantRoomController "}) {
    EXPECT_FALSE(registry.contains(near)) << near;
    EXPECT_EQ(registry.load(near), nullptr) << near;
  }
  // All loaders for this module were refused, so none may have run, not even while being
  // registered.
  EXPECT_EQ(other.made(), 0u);
  EXPECT_TRUE(log.contains("no room controller registered for"));
}

}  // namespace
