#pragma once
// What the user centre's windows read and call besides the screen
// framework: the player record, the bus, the preferences, the user-centre
// client and the login controller's account steps. The client's run fills
// it from the context (UserCenterViews.cpp); a gallery state gives its own
// player and bus and leaves the calls empty, so nothing is sent.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine {
class Preferences;
}

namespace hall {

class MsgEvent;
class Player;
class SmsCoolTimeList;
class UserCenterController;

struct UserCenterServices {
  const Player& player;
  MsgEvent& bus;
  // "music" and "sound"; null: the sliders start at 0 and store nothing.
  engine::Preferences* prefs = nullptr;
  UserCenterController* center = nullptr;
  // Null counts as nine zeros and keeps no countdown.
  SmsCoolTimeList* cool = nullptr;
  // The sound-effect volume, 0 to 1 (the screen framework's sound has none).
  std::function<void(float volume)> setSoundsVolume;
  // A message on the hall connection; false when it was not sent.
  std::function<bool(std::string_view name, const engine::Value::List& values)> sendLobby;
  // False when the clipboard did not take the text.
  std::function<bool(std::string_view text)> copyText;
  // Report, disconnect, the login controller torn down, the login scene.
  std::function<void()> logout;
  // The login controller's record of a reset password (saveAccountForResetPwd).
  std::function<void(const std::string& account, const std::string& password)> saveResetAccount;
};

}  // namespace hall
