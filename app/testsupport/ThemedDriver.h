#pragma once
// The packaged theme on a headless driver, for screens whose layouts name
// style roles.
#include <gtest/gtest.h>

#include <string>

#include "app/look/Theme.h"
#include "engine/testsupport/UiDriver.h"

namespace hall::testing {

[[nodiscard]] inline bool applyPackagedTheme(engine::testing::UiDriver& driver) {
  std::string why;
  auto theme = Theme::load(driver.files, &why);
  EXPECT_TRUE(theme) << why;
  return theme && theme->apply(driver.ui);
}

}  // namespace hall::testing
