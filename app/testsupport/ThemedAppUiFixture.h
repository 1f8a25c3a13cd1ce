#pragma once
// AppUiTest with the packaged theme applied before the hall core loads, as
// the entry does: screens draw on their skins and in the theme's colours.
#include <string>

#include "app/look/Theme.h"
#include "app/testsupport/AppUiFixture.h"

namespace hall::testing {

class ThemedAppUiTest : public AppUiTest {
 protected:
  void configure() override {
    std::string why;
    auto loaded = Theme::load(ctx->files, &why);
    ASSERT_TRUE(loaded) << why;
    theme = *loaded;
    ASSERT_TRUE(theme.apply(*ctx->ui));
  }

  Theme theme;
};

}  // namespace hall::testing
