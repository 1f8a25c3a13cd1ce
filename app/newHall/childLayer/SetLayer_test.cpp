/*
 * Drives the settings panel through a real tap on its close button, against a preference file in
 * the test's own writable directory. It pins down the case where no volume was stored before: both
 * sliders start at 0, and closing writes that 0 under both keys.
 */
#include "app/newHall/childLayer/SetLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Slider.h"

namespace hall {
namespace {

class SettingsPanel : public testing::ThemedAppUiTest {};

TEST_F(SettingsPanel, NeitherVolumeStoredStartsAtZeroAndClosingStoresZeroUnderBoth) {
  engine::Preferences prefs(driver.writable_ / "prefs.sqlite");
  Player player;
  UserCenterServices s{player, ctx->bus};
  // Without preferences the panel would store nothing and the checks below would fail.
  s.prefs = &prefs;
  auto panel = GameSetLayer::create(fw(), s);
  ASSERT_TRUE(panel);
  scene->addChild(panel);
  for (std::string_view name : {"Slider_Music", "Slider_Effect"})
    EXPECT_EQ(dynamic_cast<engine::Slider*>(panel->node(name))->getPercent(), 0) << name;
  EXPECT_FALSE(panel->node("Button_qieHuan")->isVisible());
  EXPECT_FALSE(panel->node("Button_liKai")->isVisible());
  driver.tapAt(engine::testing::UiDriver::centreOf(*panel->node("Button_close")));
  driver.advance(0.1, 0.05);
  EXPECT_FALSE(panel->getParent());
  EXPECT_TRUE(prefs.contains("music"));
  EXPECT_TRUE(prefs.contains("sound"));
  // The fallback of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(prefs.getInteger("music", -1), 0);
  EXPECT_EQ(prefs.getInteger("sound", -1), 0);
}

}  // namespace
}  // namespace hall
