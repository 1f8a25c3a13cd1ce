#pragma once
// The desktop sound: SDL2_mixer, MP3, OGG and WAV. Without an audio device
// it logs once and carries on silent, keeping volumes and state so that the
// program behaves the same.
#include <map>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/platform/FileUtils.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudio : public Audio {
 public:
  explicit MixerAudio(const FileUtils& files);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // False when no device could be opened: every call then plays nothing.
  bool deviceOpen() const { return open_; }
  // Whether a sound device can be there at all: a driver named in
  // SDL_AUDIODRIVER, a sound card (the folder of the devices, /dev/snd), or
  // a PulseAudio or PipeWire server. Without any, SDL is not asked: its
  // probing and the device-watching thread it starts cost about 100 ms at
  // start and as much again at exit, for no sound.
  static bool devicePossible(const std::string& soundCards = "/dev/snd");

  void playMusic(const std::string& file, bool loop) override;
  void stopMusic(bool releaseData = true) override;
  void pauseMusic() override;
  void resumeMusic() override;
  bool isMusicPlaying() const override;
  void setMusicVolume(float volume) override;
  float musicVolume() const override { return musicVolume_; }

  int playEffect(const std::string& file, bool loop = false) override;
  void stopEffect(int id) override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float effectsVolume() const override { return effectsVolume_; }
  void preloadEffect(const std::string& file) override;
  void unloadEffect(const std::string& file) override;

 private:
  Mix_Chunk* chunk(const std::string& file);
  const FileUtils& files_;
  bool open_ = false;
  bool subsystem_ = false;
  Mix_Music* music_ = nullptr;
  std::string musicFile_;
  float musicVolume_ = 1, effectsVolume_ = 1;
  std::map<std::string, Mix_Chunk*> chunks_;  // by full path
  std::map<int, int> channelEffect_;          // channel -> effect id playing on it
  int nextId_ = 0;
};

}  // namespace engine
