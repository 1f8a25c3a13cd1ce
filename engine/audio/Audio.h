#pragma once
// Background music and sound effects. Volumes run from 0 to 1 and are
// clamped. Files are names resolved through the search paths by the
// implementation. An effect id identifies one playing of an effect; 0 means
// it did not play.
#include <string>

namespace engine {

class Audio {
 public:
  virtual ~Audio() = default;

  // loop false plays once.
  virtual void playMusic(const std::string& file, bool loop) = 0;
  // releaseData frees the decoded music as well.
  virtual void stopMusic(bool releaseData = true) = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual float musicVolume() const = 0;

  virtual int playEffect(const std::string& file, bool loop = false) = 0;
  virtual void stopEffect(int id) = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float volume) = 0;
  virtual float effectsVolume() const = 0;
  // Decodes an effect ahead of its first play.
  virtual void preloadEffect(const std::string& file) = 0;
  virtual void unloadEffect(const std::string& file) = 0;
};

inline float clampVolume(float v) { return v != v || v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

}  // namespace engine
