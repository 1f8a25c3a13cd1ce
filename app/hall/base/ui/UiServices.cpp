/*
 * Two adapters behind UiSound: one drives the engine's audio directly, the other forwards to the
 * music controller, whose own switches then apply.
 */
#include "app/hall/base/ui/UiServices.h"

#include <string>

#include "app/hall/base/util/GameMusicUtil.h"
#include "engine/audio/Audio.h"

namespace hall {

void AudioUiSound::playSound(std::string_view file) {
  // An empty name is ignored; the false asks for a single play without looping.
  if (!file.empty()) audio_.playEffect(std::string(file), false);
}

void AudioUiSound::playBGMusic(std::string_view file, bool /*loop*/) {
  // Background music always loops.
  if (!file.empty()) audio_.playMusic(std::string(file), true);
}

void AudioUiSound::stopBGMusic() { audio_.stopMusic(true); }

void AudioUiSound::setMusicVolume(float volume) { audio_.setMusicVolume(volume); }

// The result is dropped because the interface reports nothing back to callers.
void MusicUtilSound::playSound(std::string_view file) { (void)music_.playSound(file, false); }
void MusicUtilSound::playBGMusic(std::string_view file, bool loop) { music_.playBGMusic(file, loop); }
void MusicUtilSound::stopBGMusic() { music_.stopBGMusic(); }
void MusicUtilSound::setMusicVolume(float volume) { music_.setMusicVolume(volume); }
bool MusicUtilSound::getMusicStatus() const { return music_.getMusicStatus(); }

}  // namespace hall
