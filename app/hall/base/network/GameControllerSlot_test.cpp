/*
 * Checks the order in which the slot clears, releases and takes over controllers, read from a
 * journal that the fake game modules write to.
 */
#include "app/hall/base/network/GameControllerSlot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/FakeSubGame.h"

using ::testing::ElementsAre;

namespace {

using hall::testing::FakeGameModule;
using hall::testing::Journal;

TEST(GameControllerSlotTest, ReplaceClearsThenReleasesTheHeldControllerFirst) {
  Journal journal;
  FakeGameModule a("a", journal), b("b", journal);
  hall::GameControllerSlot slot;
  EXPECT_FALSE(slot);

  slot.replace(a.instance());
  EXPECT_THAT(journal, ElementsAre("a: make"));
  journal.clear();
  slot.replace(b.instance());
  // "b: make" comes first because the argument is evaluated before replace() runs.
  EXPECT_THAT(journal, ElementsAre("b: make", "a: clear", "a: release"));
  EXPECT_EQ(slot.get(), b.last());

  journal.clear();
  slot.replace(nullptr);
  EXPECT_THAT(journal, ElementsAre("b: clear", "b: release"));
  EXPECT_FALSE(slot);
}

TEST(GameControllerSlotTest, TheHeldControllerGivenAgainStaysUnreleased) {
  Journal journal;
  FakeGameModule a("a", journal);
  hall::GameControllerSlot slot;
  slot.replace(a.instance());
  // The module gives the same instance again, so replace() sees the pointer it holds and returns
  // before any clear or release.
  slot.replace(a.instance());
  EXPECT_THAT(journal, ElementsAre("a: make"));
  EXPECT_EQ(slot.get(), a.last());
}

}  // namespace
