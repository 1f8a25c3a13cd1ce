/*
 * Takes the download bar through several percentages under the packaged theme, checking its value,
 * label and detail text and rendering an image of the main stages. It ends by comparing one pixel
 * at two fill levels to prove that the bar fills from the left.
 */
#include "app/assetmgr/main/view/PackageProgressView.h"

#include <gtest/gtest.h>

#include "app/testsupport/ThemedDriver.h"
#include "engine/ui/LoadingBar.h"

namespace hall {
namespace {

TEST(PackageProgressViewTest, FillsFromTheLeftAndRendersAtEachStage) {
  engine::testing::UiDriver driver{{"res/"}};
  // The theme goes first because create takes its images from the frames already loaded.
  ASSERT_TRUE(testing::applyPackagedTheme(driver));
  auto view = PackageProgressView::create(driver.ui);
  ASSERT_GT(view->getContentSize().width, 0) << "background frame missing";
  view->setPosition(640, 360);
  view->setScale(3);
  driver.scene->addChild(view);
  EXPECT_EQ(view->label(), "0%");

  struct Case {
    double percent;
    float bar;
    const char* label;
    const char* png;
  } cases[] = {{0, 0, "0%", "package_progress_0"}, {37.6, 37, "37%", "package_progress_37"},
               {100, 100, "100%", "package_progress_100"}, {250, 100, "100%", nullptr}};
  // The 250 case checks the clamp to 100 and has no image name, so it is not rendered.
  for (const auto& c : cases) {
    view->setPercent(c.percent);
    // 10486 is about a hundredth of 1048576, so the bytes follow the bar; 100 gives 1048600, which
    // still reads as 1.0 MB.
    view->showDetail({0, 1, static_cast<std::int64_t>(c.bar) * 10486, 1048576});
    EXPECT_EQ(view->percent(), c.bar) << c.percent;
    EXPECT_EQ(view->label(), c.label) << c.percent;
    if (c.png) {
      EXPECT_FALSE(driver.renderPNG(c.png).empty());
    }
  }
  EXPECT_EQ(view->detail(), "0/1 个文件  1.0/1.0 MB");

  // The fill starts at the left edge: a quarter in is lit at 37%, dark at 0.
  view->setPercent(37.6);
  driver.render();
  // A fifth of the width lies inside a 37% fill, and 15 below the top edge is on the bar, clear of
  // the detail line.
  const engine::Vec2 quarter = view->convertToWorldSpace({view->getContentSize().width * 0.2f,
                                                          view->getContentSize().height - 15});
  const engine::Color4B lit = driver.readPixel(quarter);
  view->setPercent(0);
  driver.render();
  const engine::Color4B dark = driver.readPixel(quarter);
  EXPECT_GT(lit.g, dark.g + 40);
}

}  // namespace
}  // namespace hall
