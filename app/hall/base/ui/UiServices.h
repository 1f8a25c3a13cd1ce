#pragma once
// What the screen framework needs of later services, as interfaces: the
// music and sound switches (the music controller implements UiSound) and the
// account-protection controller's dialog paths and open flag. The stand-ins
// keep the callers' contracts until those services exist.
#include <string>
#include <string_view>

namespace engine {
class Audio;
}

namespace hall {

class UiSound {
 public:
  virtual ~UiSound() = default;
  // An effect, when sound effects are on.
  virtual void playSound(std::string_view file) = 0;
  // Background music, looping, when the music switch is on.
  virtual void playBGMusic(std::string_view file, bool loop) = 0;
  virtual void stopBGMusic() = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual bool getMusicStatus() const = 0;
};

// Plays straight through the engine's audio with both switches on: the
// framework's own until the music controller exists.
class AudioUiSound final : public UiSound {
 public:
  explicit AudioUiSound(engine::Audio& audio) : audio_(audio) {}
  void playSound(std::string_view file) override;
  void playBGMusic(std::string_view file, bool loop) override;
  void stopBGMusic() override;
  void setMusicVolume(float volume) override;
  bool getMusicStatus() const override { return true; }

 private:
  engine::Audio& audio_;
};

class GameMusicUtil;

// The music controller, with its switches.
class MusicUtilSound final : public UiSound {
 public:
  explicit MusicUtilSound(GameMusicUtil& music) : music_(music) {}
  void playSound(std::string_view file) override;
  void playBGMusic(std::string_view file, bool loop) override;
  void stopBGMusic() override;
  void setMusicVolume(float volume) override;
  bool getMusicStatus() const override;

 private:
  GameMusicUtil& music_;
};

class VerifyDialogs {
 public:
  virtual ~VerifyDialogs() = default;
  // The protection-dialog-open flag.
  virtual void updateOpenView(bool open) = 0;
  virtual bool isOpenView() const = 0;
  virtual std::string getFreePath() const = 0;
  virtual std::string getPhonePath() const = 0;
  virtual std::string getQuestionPath() const = 0;
};

// The default dialog paths and a plain flag.
class StandInVerifyDialogs final : public VerifyDialogs {
 public:
  void updateOpenView(bool open) override { open_ = open; }
  bool isOpenView() const override { return open_; }
  std::string getFreePath() const override { return "app.hall.login.view.AccFrozenView"; }
  std::string getPhonePath() const override { return "app.hall.login.view.PhoneNumLoginView"; }
  std::string getQuestionPath() const override { return "app.hall.login.view.QuestionLoginView"; }

 private:
  bool open_ = false;
};

}  // namespace hall
