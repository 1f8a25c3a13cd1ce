/*
 * Keeps the saved accounts in memory and mirrors them to a signed state file. Data sections sit in
 * gameDatas_ by key; saving gathers them all into one record and loading hands each field back to
 * its section. The account list is ordered by last use, with the newest at the back.
 */
#include "app/hall/main/control/GameDataController.h"

#include <algorithm>

#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/define/Macro.h"
#include "engine/base/Log.h"
#include "app/hall/base/cache/XxteaJsonListener.h"

namespace hall {

GameDataController::GameDataController(std::string writablePath, StoreKeys keys)
    : keys_(std::move(keys)), listener_(xxteaJsonListener(keys_.xxteaKey)), store_(std::move(writablePath)) {
  // The section must be registered before the load below, because updateData drops fields whose
  // key it does not know.
  gameDatas_.emplace(std::string(kAccKey), acc_);
  store_.init(
      std::string(FILENAME), [this](const engine::StateFileStore::Event& e) { return onEventListener(e); },
      keys_.signingKey);
  path_ = store_.path();
  if (store_.exists()) {
    if (std::optional<engine::Value> loaded = store_.load()) updateData(*loaded);
  }
}

std::optional<engine::Value> GameDataController::onEventListener(const engine::StateFileStore::Event& e) const {
  return listener_(e);
}

// Also makes the last record the current account; an empty list gives null and leaves the current
// one alone.
AccountPtr GameDataController::getLastAccountData() {
  if (acc_->accounts().empty()) return nullptr;
  acc_->setCurAccount(acc_->accounts().back());
  return acc_->getCurAccount();
}

// The new record becomes current but is neither listed nor saved until addAccData runs.
AccountPtr GameDataController::getNewAccount() {
  auto r = std::make_shared<AccountRecord>();
  r->password = AccountData::generateGuestPwd();
  acc_->setCurAccount(r);
  return r;
}

// Input longer than the password limit comes back unchanged, so a digest over that limit is not
// hashed again when addAccData runs twice on one record. If hashing fails, the input itself is
// returned.
std::string GameDataController::loginDigest(std::string_view password) {
  if (password.size() > static_cast<std::size_t>(GlobalDefine::USER_PWD_LEN.max)) return std::string(password);
  return UpdateFunctions::fileDataMd5(password).value_or(std::string(password));
}

void GameDataController::addAccData() {
  AccountPtr cur = acc_->getCurAccount();
  if (!cur) return;
  if (cur->loginType == AccountRecord::kZxr) cur->password = loginDigest(cur->password);
  auto& list = acc_->accounts();
  // Each name once: the record itself (wherever it is) and every other
  // record of its name go, then it is appended.
  std::erase_if(list, [&](const AccountPtr& r) { return r == cur || r->account == cur->account; });
  // Appending puts the account last, which is where getLastAccountData looks.
  acc_->addAccount(cur);
  save();
}

// Removes the first match only; addAccData keeps names unique. The file is written even when
// nothing matched.
void GameDataController::deleteAccount(std::string_view account) {
  auto& list = acc_->accounts();
  auto it = std::find_if(list.begin(), list.end(), [&](const AccountPtr& r) { return r->account == account; });
  if (it != list.end()) list.erase(it);
  save();
}

bool GameDataController::save() {
  bool ok = store_.save(getAllData());
  if (!ok) engine::log::warn("GameDataController: the account store was not written");
  return ok;
}

engine::Value GameDataController::getAllData() const {
  engine::Value all = engine::Value::record();
  for (const auto& [key, data] : gameDatas_) all[key] = data->getData();
  return all;
}

// Anything but a record is ignored, and sections absent from the data keep their present values.
void GameDataController::updateData(const engine::Value& data) {
  if (!data.isRecord()) return;
  for (const auto& field : data.asRecord()) {
    auto it = gameDatas_.find(field.key);
    if (it != gameDatas_.end()) it->second->updateData(field.value);
  }
}

}  // namespace hall
