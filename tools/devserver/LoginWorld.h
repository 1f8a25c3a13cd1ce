#pragma once
// The login server's side of the way in, on a DevServer: accounts with salt
// and SRP-6 verifier (never a password) kept in a state file, so a second
// run finds the guest of the first; guest creation, the SRP-6a login, the
// older platform's registration, the external login by openid and token,
// and the hall login with the issued key.
//
// Answers: unknown account -300 (right after CS_C2L_LoginReq), wrong proof
// -301 (no CS_L2C_SRP6_3_Ack), frozen -305, guest key refused -1, external
// login with a stale saved token -324. A login request of any kind whose
// fields are not what the client sends (mode, code, the fourteen device
// values, the reconnect flag) is refused with -1 and the field logged. Hooks let tests send a wrong M2 or
// a B of N, and force an external result (-327, -328, ...) or a refused
// guest creation.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/devserver/DevServer.h"
#include "tools/devserver/SrpServer.h"

namespace devserver {

class LoginWorld {
 public:
  struct Options {
    std::string statePath;  // "" keeps the accounts in memory only
    std::string srpGroup = "1024", srpHash = "sha1";
    // The account every fresh state starts with ("" for none).
    std::string seedAccount = "dev01", seedPassword = "dev12345";
  };
  // What a protected account's login must pass before the hall address is
  // given: an SMS code (reason 1, or reason 2 type 1), the ID number
  // (type 2) or the questions of `steps` in order (type 3).
  struct Protection {
    struct Step {
      std::int64_t questId = 0;
      std::string questPar, answer;
    };
    std::int64_t reason = 2, type = 1;
    std::string history;  // m_strAnswerHistory of the login answer
    std::string idNumber;
    std::vector<Step> steps;
  };
  struct Account {
    std::string name, salt, verifier;
    std::int64_t id = 0;
    bool frozen = false;
    std::string nick, phone;
    std::int64_t gold = kStartGold;  // hundredths
    bool regular = false;
    std::optional<Protection> protect;
  };
  // Gold of every new account, in hundredths (123.45).
  static constexpr std::int64_t kStartGold = 12345;
  // Every SMS code the world sends is this one (a development server).
  static constexpr const char* kDevSmsCode = "246810";
  // Function nodes the hall opens for every player: the hall's own 1-9 and,
  // of the game tiles' kinds 10-17, only the dragon-tiger sample's 14. The
  // other seven games are absent from this world, so the hall leaves their
  // tiles closed (a tap only clicks) instead of fetching a package the
  // update server does not have.
  static constexpr std::int64_t kOpenNodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 14};

  // Reads the state file when there is one; installs its rules on the
  // server's login and hall endpoints.
  LoginWorld(DevServer& server, Options options);
  LoginWorld(const LoginWorld&) = delete;
  LoginWorld& operator=(const LoginWorld&) = delete;

  // password: as the player types it (at most 18 bytes) or a login digest.
  void addAccount(const std::string& name, const std::string& password);
  void freeze(const std::string& name);
  // Unset lifts the protection.
  void protect(const std::string& name, std::optional<Protection> protection);
  void setPhone(const std::string& name, const std::string& phone);
  std::optional<Account> account(const std::string& name) const;
  std::size_t accountCount() const;
  // An external account: openid with the token the server issued last.
  void addExternal(const std::string& openid, const std::string& savedToken);

  void setWrongM2(bool on);
  void setBadB(bool on);
  void setExternalResult(std::optional<int> result);
  // Guest creation answers this result instead of making an account.
  void setGuestResult(std::optional<int> result);
  // A password login's answer after a right proof carries this result
  // instead of 0 (-2: the client's time-out notice).
  void setLoginResult(std::optional<int> result);
  // The hall login answer says a session on another device (1 a PC, 2 a
  // phone) was ended; 0 for none.
  void setOtherBeforeTermType(std::int64_t type);
  // The hall address a login answer names (unset: 127.0.0.1 and the hall).
  void setHallAddress(std::optional<std::pair<std::string, std::int64_t>> address);
  // The login keys issued, by account id.
  std::optional<std::int64_t> issuedKey(std::int64_t accountId) const;
  // The application token issued last to an account (relayed to the hall).
  std::optional<std::string> issuedToken(std::int64_t accountId) const;
  // The phone numbers SMS codes went to, in order, with their purpose.
  std::vector<std::pair<std::string, std::int64_t>> smsSent() const;
  std::optional<Account> accountById(std::int64_t id) const;
  // The recharge world's hook: adds gold (hundredths) to an account and
  // answers its new gold; nothing for an unknown or external account.
  std::optional<std::int64_t> addGold(std::int64_t accountId, std::int64_t hundredths);
  // Frames a good hall login adds after its own, by account id (the scene
  // world's last-game push). Called on the server's thread.
  using HallLoginExtra = std::function<std::vector<std::pair<std::string, engine::Value>>(std::int64_t accountId)>;
  void setAfterHallLogin(HallLoginExtra extra);
  // The account logged in on a hall connection, if any.
  std::optional<std::int64_t> hallAccount(int connection) const;
  // Rewrites the account data of a hall login (the bank world's gold and
  // bindings). Called on the server's thread under this world's lock.
  using AccountDataHook = std::function<void(std::int64_t accountId, engine::Value& data)>;
  void setAccountDataHook(AccountDataHook hook);

 private:
  struct Exchange;
  struct External {
    std::string token, name;
    std::int64_t id = 0;
  };

  void install();
  Answer onLoginReq(const Received& r);
  Answer onProof(const Received& r);
  Answer onVisitor(const Received& r);
  Answer onOldPlatform(const Received& r);
  Answer onExternal(const Received& r);
  Answer onHallLogin(const Received& r);
  // Protected logins (LoginWorldProtection.cpp).
  void installProtection();
  Answer protectedLoginAnswer(const Account& a, int connection);
  Answer onVerify(const Received& r);
  Answer onResetPassword(const Received& r);
  // The hall and account services (LoginWorldServices.cpp).
  void installServices();
  Answer onSms(const Received& r);
  Answer onPhoneAccount(const Received& r);
  Answer onNameAccount(const Received& r);
  Answer onBecomeRegular(const Received& r);
  Answer onBindPhone(const Received& r);
  Answer onBindWechat(const Received& r);
  Answer onFindPassword1(const Received& r);
  Answer onFindPassword2(const Received& r);
  Answer onRelay(const Received& r);
  // The user centre's changes of the account itself.
  Answer onModifyNickName(const Received& r);
  Answer onModifyPassword(const Received& r);
  engine::Value accountData(const Account& a) const;
  // Under the lock: the account by id, external accounts included.
  std::optional<Account> findById(std::int64_t id) const;
  Account* byPhone(const std::string& phone);
  // Under the lock: the own account logged in on that hall connection.
  Account* sessionAccount(int connection);
  void rekey(Account& a, std::string newName, const std::string& password);
  engine::Value loginAnswer(std::int64_t result, std::int64_t id) const;
  void store(const Account& a);
  void save() const;
  void load();
  std::string randomHex(std::size_t bytes) const;

  DevServer& server_;
  Options options_;
  std::unique_ptr<SrpServer> srp_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, External> externals_;
  std::map<int, std::shared_ptr<Exchange>> exchanges_;  // by connection
  // A protected login waiting for its answers, by login connection.
  struct Verifying {
    std::string account;
    std::size_t step = 0;
    bool passed = false;
  };
  std::map<int, Verifying> verifying_;
  std::map<std::int64_t, std::int64_t> keys_;
  std::map<std::int64_t, std::string> tokens_;
  std::map<int, std::int64_t> hallSessions_;  // hall connection -> account id
  HallLoginExtra afterHallLogin_;
  AccountDataHook accountDataHook_;
  std::vector<std::pair<std::string, std::int64_t>> smsSent_;
  std::int64_t nextId_ = 10001;
  bool wrongM2_ = false, badB_ = false;
  std::optional<int> externalResult_;
  std::optional<int> guestResult_;
  std::optional<int> loginResult_;
  std::int64_t otherBeforeTermType_ = 0;
  std::optional<std::pair<std::string, std::int64_t>> hallAddress_;
};

}  // namespace devserver

namespace devserver {
// The state file's form of a protection, and back.
engine::Value protectionRecord(const LoginWorld::Protection& protection);
LoginWorld::Protection protectionFrom(const engine::Value& record);
}  // namespace devserver
