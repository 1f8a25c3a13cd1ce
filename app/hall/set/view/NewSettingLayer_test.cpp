/*
 * Drives the settings dialog from the outside: a bus message opens it by its module path,
 * simulated taps flip its switches, and the driver's clock is advanced by hand to let the delayed
 * music step run. Results are read in three places: the drawn nodes, the preference store and the
 * call list of a silent audio backend. The fixture builds the services in their start order and
 * shares the context and the audio pointer with the tests. Timing matters throughout, since a tap
 * moves the clock far less than the music delay does.
 */
#include "app/hall/set/view/NewSettingLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/userinfo/view/UserProtoLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"

namespace hall {
namespace {

// Keeps a raw pointer to the audio backend, so that a test can read the volumes and calls that the
// dialog causes behind the managers.
class Settings : public testing::ThemedAppUiTest {
 protected:
  engine::SilentAudio* audio = nullptr;

  void SetUp() override {
    ThemedAppUiTest::SetUp();
    // The first startup step comes before the one that takes the audio backend, and both need the
    // context that the base SetUp has made.
    StartupServices::beforeStart(*ctx);
    auto silent = std::make_unique<engine::SilentAudio>();
    // The pointer is taken before the move, because the unique_ptr is empty afterwards. The
    // services own the backend from then on, so nothing here may delete it.
    audio = silent.get();
    StartupServices::beforeUtilityInit(*ctx, std::move(silent));
  }

  // Goes through the bus and the registry instead of create(), so a broken registration fails here
  // too. The result is null when no dialog came up, which is why callers assert on it first.
  std::shared_ptr<NewSettingLayer> open() {
    ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, engine::Value::record({{"layer", NewSettingLayer::kModule}}));
    driver.advance(0.3);
    auto shown = dialogs<NewSettingLayer>();
    return shown.empty() ? nullptr : shown.back();
  }
  // Only 0.01 s is added after each tap, well under the 0.1 s music delay, so a test can tap twice
  // and still find the music step waiting. A missing node ends this helper, not the calling test.
  void tap(NewSettingLayer& d, std::string_view name) {
    engine::Node* n = d.node(name);
    ASSERT_TRUE(n) << name;
    driver.tapAt(driver.centreOf(*n));
    driver.advance(0.01);
  }
  // Whether a switch is drawn on: its mark, its image, its knob.
  static void expectDrawn(NewSettingLayer& d, std::string_view button, std::string_view knob, bool on) {
    SCOPED_TRACE(button);
    auto* btn = dynamic_cast<engine::Button*>(d.node(button));
    ASSERT_TRUE(btn);
    // The marks are found by position: child 0 is shown when the switch is on, child 1 when it is
    // off, so their order in the layout matters.
    EXPECT_EQ(btn->getChildren()[0]->isVisible(), on);
    EXPECT_EQ(btn->getChildren()[1]->isVisible(), !on);
    EXPECT_EQ(btn->normalImage().name, on ? NewSettingLayer::kOnImage : NewSettingLayer::kOffImage);
    // The knob is measured from its button, not from the dialog: 50 to the left for on, 50 to the
    // right for off.
    EXPECT_FLOAT_EQ(d.node(knob)->getPosition().x, btn->getPosition().x + (on ? -50.f : 50.f));
  }
  std::size_t audioCalls(std::string_view op) const {
    std::size_t n = 0;
    for (const auto& c : audio->calls()) n += c.op == op;
    return n;
  }
};

TEST_F(Settings, WithNothingStoredEverySwitchIsDrawnOnAndTheDialogOpensByItsPath) {
  auto d = open();
  ASSERT_TRUE(d);
  expectDrawn(*d, "btn_music", "img_music", true);
  expectDrawn(*d, "btn_sound", "img_sound", true);
  expectDrawn(*d, "btn_vib", "img_vib", true);
  expectDrawn(*d, "btn_voice", "img_voice", true);
  EXPECT_TRUE(d->node("btn_vib")->isVisible()) << "a desktop is never an iPad";
  EXPECT_FLOAT_EQ(d->node("text6")->getPosition().y, 180);
  driver.render();
  // The on track is lit green beside its knob.
  const engine::Color4B track = driver.readPixel(driver.centreOf(*d->node("btn_music")) + engine::Vec2{40, 0});
  EXPECT_GT(track.g, track.r);
  EXPECT_FALSE(driver.renderPNG("settings_all_on").empty());
}

TEST_F(Settings, TwoQuickMusicTapsReachTheMusicOnceWithTheLastState) {
  auto d = open();
  ASSERT_TRUE(d);
  // Drops the calls made while starting and opening, so the counts below belong to the two taps.
  audio->clearCalls();
  tap(*d, "btn_music");
  expectDrawn(*d, "btn_music", "img_music", false);
  tap(*d, "btn_music");
  expectDrawn(*d, "btn_music", "img_music", true);
  EXPECT_EQ(audioCalls("setMusicVolume"), 0u) << "nothing before 0.1 s";
  driver.advance(0.2);
  EXPECT_EQ(audioCalls("setMusicVolume"), 1u);
  // The state handed over is the last one, which is on again. A stop would mean that the first tap
  // had reached the music as well.
  EXPECT_EQ(audioCalls("stopMusic"), 0u);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 1);
  EXPECT_FALSE(d->musicPending());
  EXPECT_TRUE(ctx->gameMusicUtil->getMusicStatus());
}

TEST_F(Settings, SoundOffStoresOneAndSilencesTheEffectsAtOnce) {
  auto d = open();
  ASSERT_TRUE(d);
  tap(*d, "btn_sound");
  // The fallback of -1 tells a key that was never written from a stored 0, which means on.
  EXPECT_EQ(ctx->userDefault->getInteger(GameMusicUtil::kSoundKey, -1), 1);
  EXPECT_FLOAT_EQ(audio->effectsVolume(), 0);
  expectDrawn(*d, "btn_sound", "img_sound", false);
  tap(*d, "btn_sound");
  EXPECT_EQ(ctx->userDefault->getInteger(GameMusicUtil::kSoundKey, -1), 0);
  EXPECT_FLOAT_EQ(audio->effectsVolume(), 1);
}

TEST_F(Settings, VibrationAndVoiceSurviveARestart) {
  auto d = open();
  ASSERT_TRUE(d);
  tap(*d, "btn_vib");
  tap(*d, "btn_voice");
  expectDrawn(*d, "btn_vib", "img_vib", false);
  expectDrawn(*d, "btn_music", "img_music", true);
  d->closeDialog();
  // The next run reads the store from its file.
  const std::string path = ctx->userDefault->path();
  // The switch manager is built on a reference to the store, so it goes before the store is
  // replaced and is rebuilt on the new one.
  ctx->gameSwitchUtil.reset();
  ctx->gameMusicUtil.reset();
  ctx->userDefault = std::make_unique<engine::Preferences>(path);
  ctx->gameSwitchUtil = std::make_unique<GameSwitchUtil>(*ctx->userDefault);
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->vibType(), 1);
  EXPECT_EQ(again->voiceType(), 1);
  expectDrawn(*again, "btn_vib", "img_vib", false);
  expectDrawn(*again, "btn_voice", "img_voice", false);
  driver.render();
  EXPECT_FALSE(driver.renderPNG("settings_vibration_voice_off").empty());
}

TEST_F(Settings, AMusicTapThenACloseTurnsTheMusicOff) {
  auto d = open();
  ASSERT_TRUE(d);
  tap(*d, "btn_music");
  // Makes sure that the close below really meets a waiting step; otherwise the test would prove
  // nothing about it.
  ASSERT_TRUE(d->musicPending());
  tap(*d, "btn_close");
  EXPECT_TRUE(d->isClosed());
  // Runs past the original delay, so that a step left scheduled after the close would show up as a
  // second volume call.
  driver.advance(0.2);
  EXPECT_FALSE(ctx->gameMusicUtil->getMusicStatus());
  EXPECT_EQ(ctx->userDefault->getInteger(GameMusicUtil::kMusicKey, -1), 1);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0);
  EXPECT_EQ(audioCalls("setMusicVolume"), 1u);
}

TEST_F(Settings, TheAgreementLabelDoesNothingUntilItIsMadeAButton) {
  auto d = open();
  ASSERT_TRUE(d);
  tap(*d, "text_agr");
  driver.advance(0.3);
  EXPECT_FALSE(d->isClosed());
  EXPECT_TRUE(dialogs<UserProtoLayer>().empty());

  // Called by hand, since building the dialog leaves the label plain. The same tap then closes
  // this dialog and opens the agreement.
  d->initAgreementBtn();
  tap(*d, "text_agr");
  driver.advance(0.3);
  EXPECT_TRUE(d->isClosed());
  EXPECT_EQ(dialogs<UserProtoLayer>().size(), 1u);
}

TEST_F(Settings, AnIpadDrawsTheVoiceRowInPlaceOfTheVibrationRow) {
  auto d = open();
  ASSERT_TRUE(d);
  engine::Node& layout = *d->node("img_bg");
  // The static method is called directly because the device check never picks the iPad rows on a
  // desktop. The voice row moves up by 50, from 180 and 182 to 230 and 232.
  NewSettingLayer::arrangeRows(layout, true);
  EXPECT_FALSE(d->node("text4")->isVisible());
  EXPECT_FALSE(d->node("btn_vib")->isVisible());
  EXPECT_FALSE(d->node("img_vib")->isVisible());
  EXPECT_FLOAT_EQ(d->node("text6")->getPosition().y, 230);
  EXPECT_FLOAT_EQ(d->node("btn_voice")->getPosition().y, 232);
  EXPECT_FLOAT_EQ(d->node("img_voice")->getPosition().y, 232);
  // Arranging again with false must undo everything, visibility as well as height.
  NewSettingLayer::arrangeRows(layout, false);
  EXPECT_TRUE(d->node("btn_vib")->isVisible());
  EXPECT_FLOAT_EQ(d->node("img_voice")->getPosition().y, 182);
}

}  // namespace
}  // namespace hall
