#include "engine/render/WindowRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
class ScopedUnset {
 public:
  explicit ScopedUnset(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::unsetenv(name);
  }
  ~ScopedUnset() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};
}  // namespace

TEST(WindowRenderer, WithoutDisplaySaysHowToGetOne) {
  ScopedUnset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  std::string error;
  auto window = engine::WindowRenderer::open({}, error);
  EXPECT_FALSE(window);
  EXPECT_EQ(error, "no display: set DISPLAY or run under xvfb-run");
}
