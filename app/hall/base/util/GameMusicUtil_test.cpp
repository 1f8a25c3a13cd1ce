/*
 * Checks the music, sound and switch utilities against a real preferences file in a temporary
 * directory and a silent audio engine that records its calls. The fixture builds both utilities on
 * one store, and restart() rebuilds all three, so a value read afterwards must come from the file.
 * In the hall switches 0 means on and 1 means off, and with nothing stored they read as on.
 * Per-game switches use the same numbers but read as off until a 0 is stored.
 */
#include "app/hall/base/util/GameMusicUtil.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using Call = engine::SilentAudio::Call;

class GameMusicUtilTest : public ::testing::Test {
 protected:
  std::string storePath() const { return engine::Preferences::defaultPath(dir.path()); }
  // A new run: a fresh store on the same file and fresh singletons.
  void restart() {
    // Both utilities are built on *prefs, so they go before the store they were given is replaced.
    music.reset();
    switches.reset();
    prefs = std::make_unique<engine::Preferences>(storePath());
    // The scene's music is asked for through a callback, so a test can change sceneMusic later
    // without rebuilding the utility.
    music = std::make_unique<GameMusicUtil>(*prefs, audio, [this] { return sceneMusic; });
    switches = std::make_unique<GameSwitchUtil>(*prefs);
  }
  void SetUp() override { restart(); }

  engine::testing::TempDir dir;
  engine::SilentAudio audio;
  std::optional<std::string> sceneMusic = "audio/hall_bg.mp3";
  // Declared ahead of the two utilities, so that it is destroyed after them.
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<GameMusicUtil> music;
  std::unique_ptr<GameSwitchUtil> switches;
};

TEST_F(GameMusicUtilTest, DefaultsWithNothingStored) {
  EXPECT_TRUE(music->getMusicStatus());
  EXPECT_TRUE(music->getSoundStatus());
  EXPECT_FALSE(music->getGameMusicStatus("ddz"));
  // An unset game switch reads false, while the unset hall switches above read true.
  EXPECT_FALSE(music->getGameSoundStatus("ddz"));
  EXPECT_EQ(switches->getVibrateStatus(), 0);
  EXPECT_EQ(switches->getVoiceStatus(), 0);
  EXPECT_EQ(music->oldMusicName(), "");
  EXPECT_EQ(audio.effectsVolume(), 1.0f);
}

TEST_F(GameMusicUtilTest, IllegalStatusIsRefusedWithItsLogLine) {
  // Both hall setters share one check and one message, which names the music setter even for
  // sound. A fresh capture for each setter keeps the first one's line from satisfying the second
  // check.
  for (auto set : {&GameMusicUtil::setMusicStatus, &GameMusicUtil::setSoundStatus}) {
    engine::log::Capture log;
    (music.get()->*set)(2);
    EXPECT_TRUE(log.contains("[ERROR]: the param is illegal where: setLobbyMusicStatus"));
  }
  engine::log::Capture log;
  music->setGameMusicStatus("ddz", -1);
  EXPECT_TRUE(log.contains("[ERROR]: the param is illegal where: setLobbyMusicStatus"));
  // A refused value must stop before the store and before the audio engine, so no key appears and
  // no music starts.
  EXPECT_FALSE(prefs->contains(GameMusicUtil::kMusicKey));
  EXPECT_FALSE(prefs->contains(GameMusicUtil::kSoundKey));
  EXPECT_FALSE(prefs->contains("ddz_music"));
  EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(GameMusicUtilTest, RepeatedValueWritesNothing) {
  EXPECT_TRUE(music->getSoundStatus());  // reads 0 into the cache
  prefs->setInteger(GameMusicUtil::kSoundKey, 1);  // behind its back
  // The cache holds 0 and the file now holds 1. Setting 0 equals the cached value, so nothing is
  // written and the 1 survives.
  music->setSoundStatus(0);
  EXPECT_EQ(prefs->getInteger(GameMusicUtil::kSoundKey), 1);
  music->setMusicStatus(1);
  audio.clearCalls();
  prefs->setInteger(GameMusicUtil::kMusicKey, 0);
  // The same with music: 1 is cached, the file is changed to 0, and setting 1 again must leave
  // that 0 alone.
  music->setMusicStatus(1);
  EXPECT_EQ(prefs->getInteger(GameMusicUtil::kMusicKey), 0);
  EXPECT_TRUE(audio.calls().empty());  // and the music is not touched again
}

TEST_F(GameMusicUtilTest, EverySwitchReadsBackAfterARestart) {
  music->setMusicStatus(1);
  music->setSoundStatus(1);
  music->setGameMusicStatus("ddz", 0);
  music->setGameSoundStatus("ddz", 0);
  switches->setVibrateStatus(1);
  switches->setVoiceStatus(1);
  restart();
  EXPECT_FALSE(music->getMusicStatus());
  EXPECT_FALSE(music->getSoundStatus());
  EXPECT_TRUE(music->getGameMusicStatus("ddz"));
  EXPECT_TRUE(music->getGameSoundStatus("ddz"));
  // No value was stored for this game, so the switches of one game do not leak into another.
  EXPECT_FALSE(music->getGameMusicStatus("mj"));
  EXPECT_EQ(switches->getVibrateStatus(), 1);
  EXPECT_EQ(switches->getVoiceStatus(), 1);
  // The keys are spelled out because they are what is on disk: renaming one would lose the setting
  // a player has saved. A game's keys are its name followed by _music or _sound.
  for (std::string key :
       {"palvo_lb_music", "palvo_lb_sound", "ddz_music", "ddz_sound", "zxr_switch_vibrate", "zxr_switch_voice"})
    EXPECT_TRUE(prefs->contains(key)) << key;
}

TEST_F(GameMusicUtilTest, SwitchingMusicOffStopsItAndOnPlaysTheScenesFileLoopingAtFullVolume) {
  // A volume other than 1.0 is set first, so that the full volume expected at the end shows a real
  // change.
  music->setMusicVolume(0.3f);
  music->playBGMusic("platform/sound/background.mp3", false);
  EXPECT_TRUE(audio.isMusicPlaying());
  EXPECT_TRUE(audio.musicLoops());  // loops although asked not to
  audio.clearCalls();
  music->setMusicStatus(1);
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(audio.calls(), (std::vector<Call>{{"stopMusic", "", false, 1}}));  // data released
  audio.clearCalls();
  // The file changes while music is off, so switching on must ask for the scene's music again and
  // not replay the earlier name.
  sceneMusic = "audio/scene.mp3";
  music->setMusicStatus(0);
  EXPECT_EQ(audio.currentMusic(), "audio/scene.mp3");
  EXPECT_TRUE(audio.musicLoops());
  EXPECT_TRUE(audio.isMusicPlaying());
  EXPECT_EQ(audio.musicVolume(), 1.0f);
  EXPECT_EQ(music->oldMusicName(), "audio/scene.mp3");
}

TEST_F(GameMusicUtilTest, MusicOffPlaysAndRemembersNothing) {
  music->setMusicStatus(1);
  // With the switch off the name is not even remembered, so a.mp3 cannot come back when music is
  // switched on.
  music->playBGMusic("a.mp3", true);
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(music->oldMusicName(), "");
  music->playAutoBgMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  music->setMusicStatus(0);
  // An empty name leaves the remembered one as it was.
  music->playBGMusic("", true);
  EXPECT_EQ(music->oldMusicName(), "audio/hall_bg.mp3");  // from the scene on switching on
}

TEST_F(GameMusicUtilTest, EffectsFollowTheirSwitch) {
  // A started effect gives a non-zero id; 0 means that nothing was played, for an empty name as
  // well as for a switch that is off.
  EXPECT_NE(music->playSound("platform/sound/sound_button.mp3"), 0);
  EXPECT_EQ(music->playSound(""), 0);
  music->setSoundStatus(1);
  EXPECT_EQ(music->playSound("platform/sound/sound_button.mp3"), 0);
  // The first effect is still counted: switching sound off blocks new effects but does not end a
  // running one.
  EXPECT_EQ(audio.activeEffects(), 1u);
}

TEST_F(GameMusicUtilTest, VolumesAreClamped) {
  // The range is 0 to 1: -2 becomes 0, 7 becomes 1, and 0.25 passes unchanged.
  music->setMusicVolume(-2);
  EXPECT_EQ(music->getMusicVolume(), 0.0f);
  music->setSoundsVolume(7);
  EXPECT_EQ(music->getSoundsVolume(), 1.0f);
  music->setSoundsVolume(0.25f);
  EXPECT_EQ(music->getSoundsVolume(), 0.25f);
}

TEST_F(GameMusicUtilTest, MuteAndRestoreGiveBackTheExactVolumes) {
  // Two different values, so that a restore that mixed up effects and music would fail.
  music->setSoundsVolume(0.5f);
  music->setMusicVolume(0.8f);
  music->museAll();
  EXPECT_EQ(audio.effectsVolume(), 0.0f);
  EXPECT_EQ(audio.musicVolume(), 0.0f);
  music->museAll();  // muted already: the first values stay saved
  music->resumeAll();
  EXPECT_EQ(audio.effectsVolume(), 0.5f);
  EXPECT_EQ(audio.musicVolume(), 0.8f);
}

TEST_F(GameMusicUtilTest, RestoreWithoutAMuteOrAfterAMuteAtZeroChangesNothing) {
  music->setSoundsVolume(0.5f);
  music->setMusicVolume(0.8f);
  music->resumeAll();
  EXPECT_EQ(audio.effectsVolume(), 0.5f);
  EXPECT_EQ(audio.musicVolume(), 0.8f);

  // A mute's values are used up by its restore: a later mute at zero
  // volumes brings nothing back.
  music->museAll();
  // This restore uses up the saved 0.5 and 0.8. If they were kept, the last resumeAll() would
  // raise both volumes from 0 again.
  music->resumeAll();
  music->setSoundsVolume(0);
  music->setMusicVolume(0);
  music->museAll();
  music->resumeAll();
  EXPECT_EQ(audio.effectsVolume(), 0.0f);
  EXPECT_EQ(audio.musicVolume(), 0.0f);
}

}  // namespace
}  // namespace hall
