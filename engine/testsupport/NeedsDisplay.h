#pragma once
// For window tests: without a display the test is skipped on a developer's
// machine, but fails under CI (CI set), where a skip would hide that the
// window code never ran.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/WindowRenderer.h"

#define HALL_NEEDS_DISPLAY()                                                        \
  do {                                                                              \
    if (!::engine::displayAvailable()) {                                            \
      if (std::getenv("CI")) FAIL() << "no display under CI: run under xvfb-run";   \
      GTEST_SKIP() << "no display";                                                 \
    }                                                                               \
  } while (0)
