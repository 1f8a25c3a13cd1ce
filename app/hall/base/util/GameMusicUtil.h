#pragma once
// The player's audio switches and the sound they govern: background music
// and effects play only while their switch is on; the switches live in the
// preferences store (0 on, 1 off), each read at most once and written
// through (and flushed) at every change. Volumes run from 0 to 1. museAll
// and resumeAll silence everything around a voice recording.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {
class Audio;
class Preferences;
}  // namespace engine

namespace hall {

class GameMusicUtil {
 public:
  static constexpr std::string_view kMusicKey = "palvo_lb_music";
  static constexpr std::string_view kSoundKey = "palvo_lb_sound";
  static constexpr std::string_view kDefaultMusic = "audio/hall_bg.mp3";
  static constexpr int kOn = 0, kOff = 1;

  // The running scene's own music file; nothing when no scene runs.
  using SceneMusic = std::function<std::optional<std::string>()>;

  GameMusicUtil(engine::Preferences& userDefault, engine::Audio& audio, SceneMusic sceneMusic);
  GameMusicUtil(const GameMusicUtil&) = delete;
  GameMusicUtil& operator=(const GameMusicUtil&) = delete;

  // Background music always loops, whatever loop says. Nothing for an empty
  // file or with music off (the file is then not remembered either).
  void playBGMusic(std::string_view file, bool loop = true);
  // The last music played, or the default one.
  void playAutoBgMusic();
  // The engine's effect id; 0 when nothing played (empty file, effects off).
  int playSound(std::string_view file, bool loop = false);
  void stopBGMusic();
  void stopAllSound();

  float getMusicVolume() const;
  float getSoundsVolume() const;
  void setMusicVolume(float volume);
  void setSoundsVolume(float volume);

  // status 0 (on) or 1 (off); anything else is refused with a log line.
  void setMusicStatus(int status);
  void setSoundStatus(int status);
  bool getMusicStatus();
  bool getSoundStatus();
  // A sub-game's own switches; off until set.
  void setGameMusicStatus(std::string_view game, int status);
  void setGameSoundStatus(std::string_view game, int status);
  bool getGameMusicStatus(std::string_view game);
  bool getGameSoundStatus(std::string_view game);

  // Music on: volume 1 and the running scene's music, looping; off: stopped.
  void onMusicStatusChanged();

  void museAll();
  void resumeAll();

  const std::string& oldMusicName() const { return oldMusicName_; }

 private:
  using Cache = std::map<std::string, int, std::less<>>;
  // False when the status was refused or already held.
  bool setStatus(Cache& cache, std::string_view key, int status);
  bool getStatus(Cache& cache, std::string_view key, int fallback);

  engine::Preferences& userDefault_;
  engine::Audio& audio_;
  SceneMusic sceneMusic_;
  Cache musicCache_, soundCache_;
  std::string oldMusicName_;
  // Effect and music volumes saved by the mute in force, if any.
  std::optional<std::pair<float, float>> savedVolumes_;
};

// The vibrate and voice switches (0 open, 1 closed); kept, not acted on.
class GameSwitchUtil {
 public:
  static constexpr std::string_view kVibrateKey = "zxr_switch_vibrate";
  static constexpr std::string_view kVoiceKey = "zxr_switch_voice";

  explicit GameSwitchUtil(engine::Preferences& userDefault) : userDefault_(userDefault) {}

  void setVibrateStatus(int status) { set(vibrate_, kVibrateKey, status); }
  void setVoiceStatus(int status) { set(voice_, kVoiceKey, status); }
  int getVibrateStatus() { return get(vibrate_, kVibrateKey); }
  int getVoiceStatus() { return get(voice_, kVoiceKey); }

 private:
  void set(std::optional<int>& slot, std::string_view key, int status);
  int get(std::optional<int>& slot, std::string_view key);

  engine::Preferences& userDefault_;
  std::optional<int> vibrate_, voice_;
};

}  // namespace hall
