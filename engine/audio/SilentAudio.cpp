/*
 * Keeps the state of an audio player without producing sound. Playback, volume and loading calls
 * are appended to one log, while flags, volumes and a list of running effects change beside it. An
 * effect's id comes from a counter and stays in that list until it is stopped.
 */
#include "engine/audio/SilentAudio.h"

#include <algorithm>

namespace engine {

void SilentAudio::playMusic(const std::string& file, bool loop) {
  calls_.push_back({"playMusic", file, loop});
  music_ = file;
  musicLoop_ = loop;
  // An empty name is logged but leaves nothing playing.
  musicPlaying_ = !file.empty();
  musicPaused_ = false;
}

void SilentAudio::stopMusic(bool releaseData) {
  // The logged value is 1 when the music's name is dropped too, 0 when it is kept.
  calls_.push_back({"stopMusic", {}, false, releaseData ? 1.0f : 0.0f});
  musicPlaying_ = musicPaused_ = false;
  if (releaseData) music_.clear();
}

void SilentAudio::pauseMusic() {
  calls_.push_back({"pauseMusic"});
  if (musicPlaying_) musicPaused_ = true;
}

void SilentAudio::resumeMusic() {
  calls_.push_back({"resumeMusic"});
  musicPaused_ = false;
}

void SilentAudio::setMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  // Logs the result of clampVolume, not the argument.
  calls_.push_back({"setMusicVolume", {}, false, musicVolume_});
}

int SilentAudio::playEffect(const std::string& file, bool loop) {
  calls_.push_back({"playEffect", file, loop});
  // An empty name uses up no id; real ids start at 1, so 0 means nothing started.
  if (file.empty()) return 0;
  active_.push_back(++nextId_);
  return nextId_;
}

void SilentAudio::stopEffect(int id) {
  calls_.push_back({"stopEffect", {}, false, float(id)});
  std::erase(active_, id);
}

void SilentAudio::stopAllEffects() {
  calls_.push_back({"stopAllEffects"});
  active_.clear();
}

void SilentAudio::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  calls_.push_back({"setEffectsVolume", {}, false, effectsVolume_});
}

void SilentAudio::preloadEffect(const std::string& file) { calls_.push_back({"preloadEffect", file}); }
void SilentAudio::unloadEffect(const std::string& file) { calls_.push_back({"unloadEffect", file}); }

}  // namespace engine
