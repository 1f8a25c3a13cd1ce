#include "native/Clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/testsupport/NeedsDisplay.h"

namespace native {
namespace {

TEST(SdlClipboard, WithoutTheVideoSubsystemThereIsNone) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  SdlClipboard clipboard;
  EXPECT_FALSE(clipboard.available());
  EXPECT_FALSE(clipboard.setText("x"));
  EXPECT_EQ(clipboard.getText(), std::nullopt);
}

// The one test that touches the display's clipboard: tests run in parallel
// on one X server, and a second writer would race this one.
TEST(SdlClipboard, CopyIsReadBackFromTheDesktopClipboard) {
  HALL_NEEDS_DISPLAY();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    SdlClipboard clipboard;
    EXPECT_TRUE(clipboard.available());
    ASSERT_TRUE(clipboard.setText("账号 10086"));
    EXPECT_EQ(clipboard.getText(), "账号 10086");
    EXPECT_FALSE(clipboard.setText(std::string_view("a\0b", 3)));
    EXPECT_EQ(clipboard.getText(), "账号 10086");
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace native
