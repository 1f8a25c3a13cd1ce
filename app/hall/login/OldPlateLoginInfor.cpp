/*
 * Loads a saved state file into one process-wide record and answers the last login from it. The
 * constructor does the loading, so a reader has to be built before a lookup can find anything.
 * Readers hold no state of their own, and one that finds no file leaves the record as the previous
 * reader set it.
 */
#include "app/hall/login/OldPlateLoginInfor.h"

#include "app/hall/base/cache/XxteaJsonListener.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/StateFileStore.h"

namespace hall {

engine::Value& OldPlateLoginInfor::saved() {
  static engine::Value state = engine::Value::record();
  return state;
}

bool OldPlateLoginInfor::exists(const std::string& writablePath) {
  engine::StateFileStore store(writablePath);
  // An existence check decodes nothing, so it passes neither listener nor signing key.
  store.init(std::string(GAME_STATE_FILENAME), {}, {});
  return store.exists();
}

OldPlateLoginInfor::OldPlateLoginInfor(std::string writablePath, StoreKeys keys) {
  engine::StateFileStore store(std::move(writablePath));
  store.init(std::string(GAME_STATE_FILENAME), xxteaJsonListener(keys.xxteaKey), keys.signingKey);
  if (!store.exists()) return;
  // A failed load empties the shared record, so an earlier reader's account doesn't survive it.
  saved() = store.load().value_or(engine::Value::record());
  engine::log::print("savePath:", store.path());
  // The account name and login kind only; the password never reaches the log.
  engine::log::print("account", saved()["account"].isString() ? saved()["account"].asString() : std::string("nil"),
                     "logonType", saved()["logonType"].isNull() ? std::string("nil") : saved()["logonType"].dump());
}

// Empty counts as missing. The account is checked first, so when both are missing only its line is
// logged.
std::optional<std::pair<std::string, std::string>> OldPlateLoginInfor::getLastAccountAndLastPassWord() const {
  std::string account = saved().getString("lastAccount");
  if (account.empty()) {
    engine::log::print("************获取最近的登陆账号失败*************");
    return std::nullopt;
  }
  std::string password = saved().getString("lastPassWord");
  if (password.empty()) {
    engine::log::print("************获取最近的登陆密码失败*************");
    return std::nullopt;
  }
  engine::log::print("************最近登陆的账号*************", account);
  return std::make_pair(account, password);
}

}  // namespace hall
