#pragma once
// The local account store: up to three account records in "brevixState" in
// the writable folder, the JSON of {"acc": [records]} encrypted with XXTEA
// under the store key and signed by the state-file store. Every change is
// written at once; a file that fails its check is moved aside and the list
// starts empty.
//
// Before a "zxr" record is written its typed password (at most 18 bytes)
// becomes its login digest, so no password rests on disk; longer texts are
// digests already and WeChat records keep the server's token.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/login/LoginSettings.h"
#include "app/hall/main/model/GameData.h"
#include "engine/base/Value.h"
#include "engine/platform/StateFileStore.h"

namespace hall {

class GameDataController {
 public:
  static constexpr std::string_view FILENAME = "brevixState";
  static constexpr std::string_view kAccKey = "acc";

  // Reads the file when it exists.
  GameDataController(std::string writablePath, StoreKeys keys);

  std::size_t getAccountNum() const { return acc_->accounts().size(); }
  // The newest record, made current; null (current unchanged) when empty.
  AccountPtr getLastAccountData();
  // A blank record with a generated guest password, made current; neither
  // listed nor written until addAccData.
  AccountPtr getNewAccount();
  AccountPtr getCurAccount() const { return acc_->getCurAccount(); }
  const std::vector<AccountPtr>& getAllAccounts() const { return acc_->accounts(); }
  // Moves the current record to the newest place (each name once) and
  // writes the file; nothing without a current record.
  void addAccData();
  void deleteAccount(std::string_view account);
  bool save();
  engine::Value getAllData() const;
  void updateData(const engine::Value& data);
  std::optional<engine::Value> onEventListener(const engine::StateFileStore::Event& event) const;

  const std::string& path() const { return path_; }

  // A password as the login uses it: MD5 (32 lower-case hex digits) of a
  // text of at most 18 bytes, a longer text unchanged.
  static std::string loginDigest(std::string_view password);

 private:
  StoreKeys keys_;
  engine::StateFileStore::Listener listener_;
  engine::StateFileStore store_;
  std::shared_ptr<AccountData> acc_ = std::make_shared<AccountData>();
  std::map<std::string, std::shared_ptr<GameData>, std::less<>> gameDatas_;
  std::string path_;
};

}  // namespace hall
