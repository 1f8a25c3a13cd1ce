/*
 * Playback requests pass through the hall's on/off switches before they reach the audio engine.
 * Each switch is answered from a cache that is filled from the preferences on first use; a real
 * change updates the cache first and the store afterwards. Switching the hall music also stops or
 * starts the music at once, while the other switches are just recorded. Muting is separate from
 * the switches and works on the engine's volumes alone.
 */
#include "app/hall/base/util/GameMusicUtil.h"

#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"

namespace hall {

GameMusicUtil::GameMusicUtil(engine::Preferences& userDefault, engine::Audio& audio, SceneMusic sceneMusic)
    : userDefault_(userDefault), audio_(audio), sceneMusic_(std::move(sceneMusic)) {
  audio_.setEffectsVolume(1);
}

void GameMusicUtil::playBGMusic(std::string_view file, bool /*loop*/) {
  if (file.empty() || !getMusicStatus()) return;
  // The name is kept only once the file has passed the checks, so playAutoBgMusic() repeats the
  // last music that was really requested from the engine.
  oldMusicName_ = std::string(file);
  audio_.playMusic(oldMusicName_, true);
}

void GameMusicUtil::playAutoBgMusic() {
  playBGMusic(oldMusicName_.empty() ? std::string(kDefaultMusic) : oldMusicName_, true);
}

int GameMusicUtil::playSound(std::string_view file, bool loop) {
  if (file.empty() || !getSoundStatus()) return 0;
  return audio_.playEffect(std::string(file), loop);
}

void GameMusicUtil::stopBGMusic() { audio_.stopMusic(true); }
void GameMusicUtil::stopAllSound() { audio_.stopAllEffects(); }

float GameMusicUtil::getMusicVolume() const { return audio_.musicVolume(); }
float GameMusicUtil::getSoundsVolume() const { return audio_.effectsVolume(); }
void GameMusicUtil::setMusicVolume(float volume) { audio_.setMusicVolume(volume <= 0 ? 0 : engine::clampVolume(volume)); }
void GameMusicUtil::setSoundsVolume(float volume) {
  audio_.setEffectsVolume(volume <= 0 ? 0 : engine::clampVolume(volume));
}

// True means the caller has something to store. A key not yet cached counts as changed, so the
// first set is written even when the store already holds that value.
bool GameMusicUtil::setStatus(Cache& cache, std::string_view key, int status) {
  if (status != kOn && status != kOff) {
    engine::log::error("[ERROR]: the param is illegal where: setLobbyMusicStatus");
    return false;
  }
  auto it = cache.find(key);
  if (it != cache.end() && it->second == status) return false;
  cache.insert_or_assign(std::string(key), status);
  return true;
}

// The store is read on the first question only, so a later write to it from elsewhere goes
// unnoticed. Any stored number other than 0 reads as off.
bool GameMusicUtil::getStatus(Cache& cache, std::string_view key, int fallback) {
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(std::string(key), static_cast<int>(userDefault_.getInteger(key, fallback))).first;
  return it->second == kOn;
}

namespace {
void writeThrough(engine::Preferences& prefs, std::string_view key, int status) {
  prefs.setInteger(key, status);
  // After a failed flush the new status still holds for this run, since the cache and the
  // preferences already have it.
  if (!prefs.flush()) engine::log::warn("GameMusicUtil: switch not saved yet", key);
}
std::string gameKey(std::string_view game, std::string_view suffix) { return std::string(game) + std::string(suffix); }
}  // namespace

void GameMusicUtil::setMusicStatus(int status) {
  if (!setStatus(musicCache_, kMusicKey, status)) return;
  // Relies on setStatus having updated the cache, because it asks getMusicStatus() which way to
  // go.
  onMusicStatusChanged();
  writeThrough(userDefault_, kMusicKey, status);
}

void GameMusicUtil::setSoundStatus(int status) {
  // This gates later playSound() calls; effects already playing are left to finish.
  if (setStatus(soundCache_, kSoundKey, status)) writeThrough(userDefault_, kSoundKey, status);
}

bool GameMusicUtil::getMusicStatus() { return getStatus(musicCache_, kMusicKey, kOn); }
bool GameMusicUtil::getSoundStatus() { return getStatus(soundCache_, kSoundKey, kOn); }

void GameMusicUtil::setGameMusicStatus(std::string_view game, int status) {
  std::string key = gameKey(game, "_music");
  if (setStatus(musicCache_, key, status)) writeThrough(userDefault_, key, status);
}

void GameMusicUtil::setGameSoundStatus(std::string_view game, int status) {
  std::string key = gameKey(game, "_sound");
  if (setStatus(soundCache_, key, status)) writeThrough(userDefault_, key, status);
}

bool GameMusicUtil::getGameMusicStatus(std::string_view game) {
  return getStatus(musicCache_, gameKey(game, "_music"), kOff);
}
bool GameMusicUtil::getGameSoundStatus(std::string_view game) {
  return getStatus(soundCache_, gameKey(game, "_sound"), kOff);
}

void GameMusicUtil::onMusicStatusChanged() {
  if (!getMusicStatus()) {
    stopBGMusic();
    return;
  }
  // Turning music on resets its volume to 1, whatever level was set before.
  setMusicVolume(1);
  // Calling an empty std::function throws, so a missing sceneMusic_ is treated like a scene
  // without music.
  std::optional<std::string> music = sceneMusic_ ? sceneMusic_() : std::nullopt;
  if (music) playBGMusic(*music, true);
}

void GameMusicUtil::museAll() {
  float effects = audio_.effectsVolume(), music = audio_.musicVolume();
  // A second mute finds both volumes at 0 and returns, which keeps the saved pair. With effects
  // 0.8 and music 0.5, muting twice still resumes to 0.8 and 0.5.
  if (effects == 0 && music == 0) return;
  savedVolumes_ = {effects, music};
  audio_.setEffectsVolume(0);
  audio_.setMusicVolume(0);
}

void GameMusicUtil::resumeAll() {
  if (!savedVolumes_) return;
  // The pair is copied out before the reset, so both values remain usable. With the slot cleared,
  // another resumeAll() changes nothing.
  auto [effects, music] = *savedVolumes_;
  savedVolumes_.reset();
  audio_.setEffectsVolume(effects);
  audio_.setMusicVolume(music);
}

// Unlike the music switches, this takes any number and writes it on every call, changed or not.
void GameSwitchUtil::set(std::optional<int>& slot, std::string_view key, int status) {
  slot = status;
  userDefault_.setInteger(key, status);
  if (!userDefault_.flush()) engine::log::warn("GameSwitchUtil: switch not saved yet", key);
}

// A switch never stored reads as 0, open; the slot then answers later calls without the store.
int GameSwitchUtil::get(std::optional<int>& slot, std::string_view key) {
  if (!slot) slot = static_cast<int>(userDefault_.getInteger(key, 0));
  return *slot;
}

}  // namespace hall
