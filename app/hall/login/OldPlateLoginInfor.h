#pragma once
// The older platform's saved login state, "gameState": read only, through a
// state-file store of its own (same scheme as the account store, its own
// keys). On the desktop it is looked for in the writable folder alone, never
// through the search paths a hot update can fill.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/hall/login/LoginSettings.h"
#include "engine/base/Value.h"

namespace hall {

class OldPlateLoginInfor {
 public:
  static constexpr std::string_view GAME_STATE_FILENAME = "gameState";
  static constexpr std::string_view GAME_STATE_ENCRYPTION_OPERATION_SAVE = "save";
  static constexpr std::string_view GAME_STATE_ENCRYPTION_OPERATION_LOAD = "load";

  // Loads the state when the file exists; the last state loaded by any
  // reader is shared by all of them.
  OldPlateLoginInfor(std::string writablePath, StoreKeys keys);

  static bool exists(const std::string& writablePath);

  // Last account and its password; nothing when either is missing.
  std::optional<std::pair<std::string, std::string>> getLastAccountAndLastPassWord() const;

  static const engine::Value& gameSaveData() { return saved(); }

 private:
  static engine::Value& saved();
};

}  // namespace hall
