/*
 * Tests the two Audio implementations: the silent one by the calls it records and the state it
 * keeps, the mixer one against SDL's dummy driver, which plays without hardware. Environment
 * variables choose the driver, so they are set before a MixerAudio is built and restored after it
 * is gone. The mixer tests generate their own WAV files in a temporary package, and failures are
 * checked through the captured log as well as the return values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/audio/MixerAudio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"

using namespace engine;
namespace fixtures = engine::testing;

namespace {
// A short mono 16-bit tone as a WAV file.
std::string wavBytes(double seconds) {
  const int rate = 22050;
  int samples = int(rate * seconds);
  std::string out;
  // Writes the bytes lowest first, as WAV requires, whatever the byte order of the machine.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](std::uint16_t v) { out.push_back(char(v & 0xFF)), out.push_back(char(v >> 8)); };
  out += "RIFF";
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36. For 0.2 s there
  // are 4410 samples, 8820 bytes of data and a size of 8856.
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  // The format block: 16 bytes long, PCM, one channel, the sample rate, bytes per second, 2 bytes
  // per sample frame, 16 bits.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out += "data";
  u32(samples * 2);
  for (int i = 0; i < samples; ++i) u16(std::uint16_t(std::int16_t(8000 * std::sin(i * 0.1))));
  return out;
}

// Sets a variable for the length of a scope. Nested uses unwind in reverse order, so each restores
// what it found. The name is kept as a pointer and has to outlive the object; the tests pass
// literals.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
    // optional means the variable was not set at all, and the destructor then removes it.
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct MixerTest : ::testing::Test {
  fixtures::TempDir pkg, writable;
  // Declared after the two directories because members are initialised in order and it needs their
  // paths.
  FileUtils files{pkg.path(), writable.path()};
  void SetUp() override {
    files.setSearchPaths({"res/"});
    FileUtils::createDirectories(pkg / "res/audio");
    ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "res/audio/click.wav", wavBytes(0.2)));
    ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "res/audio/bg.wav", wavBytes(1.0)));
  }
};
}  // namespace

TEST(SilentAudioTest, RecordsCallsAndKeepsDeviceState) {
  SilentAudio audio;
  audio.playMusic("audio/hall_bg.mp3", true);
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.pauseMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.resumeMusic();
  int a = audio.playEffect("audio/click_audio.mp3");
  int b = audio.playEffect("audio/click_audio.mp3", true);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(audio.playEffect(""), 0);
  audio.stopEffect(a);
  // Only the looping effect b is left after a was stopped.
  EXPECT_EQ(audio.activeEffects(), 1u);
  audio.stopMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(audio.currentMusic(), "");
  EXPECT_EQ(audio.calls().front(), (SilentAudio::Call{"playMusic", "audio/hall_bg.mp3", true, 0}));
  // Index 4 follows playMusic, pauseMusic, resumeMusic and the first playEffect; the
  // isMusicPlaying queries are not recorded.
  EXPECT_EQ(audio.calls()[4], (SilentAudio::Call{"playEffect", "audio/click_audio.mp3", true, 0}));
}

TEST(SilentAudioTest, VolumesAreClampedToZeroToOne) {
  SilentAudio audio;
  struct Case {
    // The NaN case needs the clamp's v != v test, since NaN is neither below 0 nor above 1.
    float in, out;
  } cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const auto& c : cases) {
    audio.setMusicVolume(c.in);
    audio.setEffectsVolume(c.in);
    EXPECT_EQ(audio.musicVolume(), c.out);
    EXPECT_EQ(audio.effectsVolume(), c.out);
  }
}

TEST_F(MixerTest, PlaysOnTheDummyDevice) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  MixerAudio audio(files);
  ASSERT_TRUE(audio.deviceOpen());
  audio.preloadEffect("audio/click.wav");
  int id = audio.playEffect("audio/click.wav");
  EXPECT_GT(id, 0);
  EXPECT_NE(audio.playEffect("audio/click.wav", true), id);
  audio.stopEffect(id);
  audio.stopAllEffects();
  audio.playMusic("audio/bg.wav", true);
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.pauseMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.resumeMusic();
  EXPECT_TRUE(audio.isMusicPlaying());
  audio.stopMusic();
  EXPECT_FALSE(audio.isMusicPlaying());
  audio.setMusicVolume(0.25f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.25f);
  audio.unloadEffect("audio/click.wav");
}

TEST_F(MixerTest, MissingOrBrokenFilesAreLoggedAndSkipped) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / "res/audio/broken.mp3", "not audio"));
  MixerAudio audio(files);
  ASSERT_TRUE(audio.deviceOpen());
  // Starts after construction, so it holds only what the play calls log.
  log::Capture capture;
  EXPECT_EQ(audio.playEffect("audio/none.mp3"), 0);
  EXPECT_TRUE(capture.contains("audio: effect not found\taudio/none.mp3"));
  EXPECT_EQ(audio.playEffect("audio/broken.mp3"), 0);
  EXPECT_TRUE(capture.contains("audio: cannot load effect\taudio/broken.mp3"));
  audio.playMusic("audio/none.mp3", true);
  EXPECT_TRUE(capture.contains("audio: music not found\taudio/none.mp3"));
  EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(MixerTest, WithoutADeviceItLogsAndStaysSilent) {
  // A named driver passes the devicePossible check, so this reaches SDL's own initialisation and
  // fails there.
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  log::Capture capture;
  MixerAudio audio(files);
  EXPECT_FALSE(audio.deviceOpen());
  EXPECT_TRUE(capture.contains("audio: no audio device, sound is off"));
  audio.playMusic("audio/bg.wav", true);
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(audio.playEffect("audio/click.wav"), 0);
  audio.stopAllEffects();
  audio.stopMusic();
  audio.setEffectsVolume(0.4f);
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.4f);
}

TEST(MixerDevice, OnlyACardAServerOrANamedDriverIsWorthAskingSdlFor) {
  fixtures::TempDir dir;
  const std::string noCards = dir / "no-snd";
  ScopedEnv driver("SDL_AUDIODRIVER", "");
  ScopedEnv pulse("PULSE_SERVER", "");
  // Points the socket lookup at an empty directory, so a sound server running on the machine does
  // not count.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
  EXPECT_FALSE(MixerAudio::devicePossible(noCards));
  ASSERT_TRUE(FileUtils::createDirectories(dir / "cards"));
  EXPECT_TRUE(MixerAudio::devicePossible(dir / "cards"));
  ASSERT_TRUE(FileUtils::writeFileAtomic(dir / "pipewire-0", ""));
  EXPECT_TRUE(MixerAudio::devicePossible(noCards));
  ScopedEnv named("SDL_AUDIODRIVER", "dummy");
  EXPECT_TRUE(MixerAudio::devicePossible(noCards));
}

