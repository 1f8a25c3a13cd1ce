#include "app/hall/base/network/ShowMessagePrompt.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"

namespace hall {
namespace {

struct FillCase {
  const char* text;
  const char* params;
  const char* expected;
};

class ShowMessagePromptFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ShowMessagePromptFill, FillsInOrderUpToTheFirstGap) {
  engine::log::Capture quiet;
  const auto& c = GetParam();
  EXPECT_EQ(ShowMessagePrompt::fillFromJson(c.text, c.params), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowMessagePromptFill,
    ::testing::Values(
        FillCase{"@show0@ won @show1@ gold", R"({"show0":"Li","show1":25})", "Li won 25 gold"},
        // show1 without show0: counting stops at 0, nothing is filled.
        FillCase{"a @show1@ b", R"({"show1":"x"})", "a @show1@ b"},
        // A gap after show0 stops before show2.
        FillCase{"@show0@ @show1@ @show2@", R"({"show0":"a","show2":"c"})", "a @show1@ @show2@"},
        FillCase{"@show0@ and @show0@ again", R"({"show0":"x"})", "x and x again"},
        FillCase{"unchanged @show0@", "", "unchanged @show0@"},
        FillCase{"unchanged @show0@", "not json", "unchanged @show0@"},
        FillCase{"unchanged @show0@", "[1,2]", "unchanged @show0@"},
        // A value that itself looks like a placeholder is not filled again.
        FillCase{"@show0@|@show1@", R"({"show0":"@show1@","show1":"y"})", "@show1@|y"},
        FillCase{"@show01@ @show1@ @show@", R"({"show0":"a","show1":"b"})", "@show01@ b @show@"}));

}  // namespace
}  // namespace hall
