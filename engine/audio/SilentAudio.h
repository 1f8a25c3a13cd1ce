#pragma once
// Plays nothing and records every call, with the state a real device would
// report; for tests and for builds without sound.
#include <string>
#include <vector>

#include "engine/audio/Audio.h"

namespace engine {

class SilentAudio : public Audio {
 public:
  struct Call {
    std::string op;    // the method name, e.g. "playMusic"
    std::string file;  // "" when the call takes none
    bool loop = false;
    float value = 0;   // volume, or the effect id for stopEffect
    bool operator==(const Call&) const = default;
  };

  void playMusic(const std::string& file, bool loop) override;
  void stopMusic(bool releaseData = true) override;
  void pauseMusic() override;
  void resumeMusic() override;
  bool isMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
  void setMusicVolume(float volume) override;
  float musicVolume() const override { return musicVolume_; }

  int playEffect(const std::string& file, bool loop = false) override;
  void stopEffect(int id) override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  float effectsVolume() const override { return effectsVolume_; }
  void preloadEffect(const std::string& file) override;
  void unloadEffect(const std::string& file) override;

  const std::vector<Call>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  const std::string& currentMusic() const { return music_; }
  bool musicLoops() const { return musicLoop_; }
  // Effects started and not stopped (looping ones, and one-shots, which a
  // silent device never finishes).
  std::size_t activeEffects() const { return active_.size(); }

 private:
  std::vector<Call> calls_;
  std::string music_;
  bool musicLoop_ = false, musicPlaying_ = false, musicPaused_ = false;
  float musicVolume_ = 1, effectsVolume_ = 1;
  int nextId_ = 0;
  std::vector<int> active_;
};

}  // namespace engine
