/*
 * Plays music and effects through SDL_mixer, and turns into a quiet no-op when no device can be
 * opened: open_ guards the calls into the mixer, while volumes are stored regardless. File names
 * are resolved to full paths, which identify the loaded music and key the cache of decoded
 * effects. Effects get rising ids, and a map from channel to id tells which effect a channel last
 * started, because the mixer itself only knows channels.
 */
#include "engine/audio/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"

namespace engine {
namespace {
constexpr int kChannels = 32;
// Rounds to the mixer's scale of 0 to 128, so 0.25 becomes 32; NaN becomes 0 through clampVolume.
int mixVolume(float v) { return int(std::lround(clampVolume(v) * MIX_MAX_VOLUME)); }
}  // namespace

bool MixerAudio::devicePossible(const std::string& soundCards) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // One sign of a sound system is enough, and a variable that is set but empty does not count.
  if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || FileUtils::isDirectory(soundCards)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  // Looks for the sockets of PulseAudio and PipeWire. stat shows only that the path exists; no
  // connection is tried.
  const std::string dir = std::string(runtime) + "/";
  struct stat st {};
  for (const char* server : {"pulse/native", "pipewire-0"})
    if (::stat((dir + server).c_str(), &st) == 0) return true;
  return false;
}

MixerAudio::MixerAudio(const FileUtils& files) : files_(files) {
  if (!devicePossible()) {
    log::warn("audio: no audio device, sound is off", "no sound card or sound server");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warn("audio: no audio device, sound is off", SDL_GetError());
    return;
  }
  // Recorded apart from open_, because opening the device can still fail and the destructor must
  // then shut down the subsystem alone.
  subsystem_ = true;
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::warn("audio: no audio device, sound is off", Mix_GetError());
    return;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  Mix_VolumeMusic(mixVolume(musicVolume_));
  Mix_Volume(-1, mixVolume(effectsVolume_));
}

MixerAudio::~MixerAudio() {
  if (open_) {
    // Playback stops before the data is freed, and the data is freed before the device closes.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }
  if (subsystem_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void MixerAudio::playMusic(const std::string& file, bool loop) {
  if (!open_) return;
  std::string path = files_.fullPathForFilename(file);
  if (path.empty()) {
    log::warn("audio: music not found", file);
    return;
  }
  // Compares resolved paths, so asking for the loaded file again restarts it without decoding it
  // anew.
  if (!music_ || path != musicFile_) {
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(path.c_str());
    // Left empty after a failed load, so the name always matches what music_ holds.
    musicFile_ = music_ ? path : std::string();
    if (!music_) {
      log::warn("audio: cannot load music", file, Mix_GetError());
      return;
    }
  }
  // Music counts plays, so 1 is once; Mix_PlayChannel in playEffect counts extra repeats, so there
  // 0 is once. -1 loops forever in both.
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) log::warn("audio: cannot play music", file, Mix_GetError());
  Mix_VolumeMusic(mixVolume(musicVolume_));
}

void MixerAudio::stopMusic(bool releaseData) {
  if (!open_) return;
  Mix_HaltMusic();
  if (releaseData && music_) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
    musicFile_.clear();
  }
}

void MixerAudio::pauseMusic() {
  if (open_) Mix_PauseMusic();
}

void MixerAudio::resumeMusic() {
  if (open_) Mix_ResumeMusic();
}

// The mixer still reports paused music as playing, so the pause is checked separately.
bool MixerAudio::isMusicPlaying() const { return open_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void MixerAudio::setMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

Mix_Chunk* MixerAudio::chunk(const std::string& file) {
  std::string path = files_.fullPathForFilename(file);
  if (path.empty()) {
    log::warn("audio: effect not found", file);
    return nullptr;
  }
  // Names that resolve to the same path share one chunk. The cache owns it until unloadEffect or
  // the destructor.
  if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  // The stream is closed here rather than by the mixer, which leaks it when
  // the data is not audio.
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!c) {
    log::warn("audio: cannot load effect", file, Mix_GetError());
    return nullptr;
  }
  chunks_.emplace(path, c);
  return c;
}

int MixerAudio::playEffect(const std::string& file, bool loop) {
  if (!open_) return 0;
  Mix_Chunk* c = chunk(file);
  if (!c) return 0;
  int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  // Negative when all 32 channels are busy; the new effect is dropped and the running ones go on.
  if (channel < 0) {
    log::debug("audio: no free channel for effect", file);
    return 0;
  }
  Mix_Volume(channel, mixVolume(effectsVolume_));
  int id = ++nextId_;
  // Replaces the id of the channel's earlier effect. If effect 5 ended and 6 took over its
  // channel, stopEffect(5) finds no match and 6 plays on.
  channelEffect_[channel] = id;
  return id;
}

void MixerAudio::stopEffect(int id) {
  if (!open_ || id <= 0) return;
  // A channel is reused by later effects; stop it only while it still
  // plays this one.
  for (auto& [channel, playing] : channelEffect_) {
    if (playing == id) {
      Mix_HaltChannel(channel);
      // 0 can never match a later call, since ids of 0 or less are turned away above.
      playing = 0;
    }
  }
}

void MixerAudio::stopAllEffects() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  channelEffect_.clear();
}

void MixerAudio::setEffectsVolume(float volume) {
  effectsVolume_ = clampVolume(volume);
  if (open_) Mix_Volume(-1, mixVolume(effectsVolume_));
}

void MixerAudio::preloadEffect(const std::string& file) {
  if (open_) chunk(file);
}

void MixerAudio::unloadEffect(const std::string& file) {
  if (!open_) return;
  std::string path = files_.fullPathForFilename(file);
  auto it = chunks_.find(path);
  if (it == chunks_.end()) return;
  // A chunk must not be freed while a channel plays it.
  for (int ch = 0; ch < kChannels; ++ch) {
    // Mix_GetChunk returns the last chunk of a channel even after it finished, so Mix_Playing is
    // asked first.
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
  }
  Mix_FreeChunk(it->second);
  chunks_.erase(it);
}

}  // namespace engine
