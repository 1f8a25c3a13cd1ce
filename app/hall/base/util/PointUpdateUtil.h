#pragma once
// The targeted-update record: the versions the server aimed at this
// channel, device and account, kept as JSON under the preferences key
// "PointUpdateUtil". It is the body of the update check; the description's
// announced versions are folded in (only ever raised). A short-lived view:
// make one for each use.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Value.h"

namespace engine {
class Preferences;
}

namespace hall {

class Player;
struct PointInfo;

class PointUpdateUtil {
 public:
  static constexpr std::string_view keyName = "PointUpdateUtil";

  // player: the logged-in player's record once the application has started,
  // null before (a check at start-up carries no account).
  PointUpdateUtil(engine::Preferences& prefs, std::string channel, const Player* player = nullptr);

  void setImei(std::string id) { imei_ = std::move(id); }
  void setChannel(std::string channel) { channel_ = std::move(channel); }
  void setTotalV(std::int64_t v) { totalv_ = v; }
  std::int64_t getTotalV() const { return totalv_; }
  void setChannelV(std::int64_t v) { channelv_ = v; }
  void setImeiV(std::int64_t v) { imeiv_ = v; }
  void setUidV(std::int64_t v) { uidv_ = v; }
  std::int64_t channelV() const { return channelv_; }
  std::int64_t imeiV() const { return imeiv_; }
  std::int64_t uidV() const { return uidv_; }

  // The stored record (the default one when none is stored, or when what is
  // stored is not a JSON object); sets the versions from it.
  engine::Value read();
  // read(), plus the account with version 1 when the record has none and a
  // player is logged in: the body of the update check.
  engine::Value getData();
  // Stores the record built from the fields.
  void write();
  const engine::Value& data() const { return data_; }

  // Raises the stored versions to those the description announces.
  static void fold(engine::Preferences& prefs, std::string channel, std::string deviceId, const Player* player,
                   const PointInfo& point);

 private:
  std::string accountText() const;

  engine::Preferences& prefs_;
  const Player* player_;
  engine::Value data_;
  std::string imei_;
  std::string channel_;
  std::int64_t totalv_ = 0, channelv_ = 0, imeiv_ = 0, uidv_ = 0;
};

}  // namespace hall
