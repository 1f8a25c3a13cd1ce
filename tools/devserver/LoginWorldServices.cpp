// The hall's player data and the account services of the login world: SMS
// codes on both servers, phone and name accounts, a guest made regular,
// the two find-password steps, the user centre's phone and WeChat bindings,
// its nickname and password changes and the application token of the relay.
#include "tools/devserver/LoginWorld.h"

#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/main/control/GameDataController.h"

namespace devserver {
namespace {

using engine::Value;

// Serves the account requests of the login and hall endpoints out of one shared set of accounts,
// keyed by account name. installServices() binds each request name to a handler, which checks the
// message, changes the accounts and returns the frames to send back. Handlers that act for a
// logged-in player find the account through hallSessions_ by connection; the find-password steps
// go by the phone number in the message. All of this state is read and changed under mutex_, which
// sessionAccount(), byPhone(), findById() and rekey() expect to be held already. Password changes
// pass through rekey(), which replaces the stored entry.
constexpr std::int64_t kTokenService = 1;
// Result codes of the account services.
constexpr std::int64_t kOk = 0, kRefused = -1, kPhoneTaken = -202, kNameTaken = -201, kBadCode = -203,
                       kUnknownPhone = -204, kWechatBoundElsewhere = -326, kBadNickName = -210,
                       kNickNameTaken = -211, kWrongPassword = -212;
// The nickname's row of the player's base attributes (1-based).
constexpr std::int64_t kNickNameKey = 3;
// Bytes of a nickname in the local code page.
constexpr std::size_t kNickMin = 6, kNickMax = 12;

// Builds an answer of a single frame. A reply of several frames, as in onModifyNickName(), fills
// Answer::frames itself, in sending order.
Answer one(std::string name, Value fields) { return Answer{{{std::move(name), std::move(fields)}}}; }

}  // namespace

// Both endpoints share the SMS handler, since a code can be asked for before and after the hall
// login. The handlers capture this, so the world must live for as long as the endpoints may call
// them.
void LoginWorld::installServices() {
  Endpoint& login = server_.login();
  Endpoint& hall = server_.hall();
  login.on("CS_GetNoticeSMSReq").answer([this](const Received& r) { return onSms(r); });
  hall.on("CS_GetNoticeSMSReq").answer([this](const Received& r) { return onSms(r); });
  login.on("CS_C2L_CreatePhoneNumAccountReq").answer([this](const Received& r) { return onPhoneAccount(r); });
  login.on("CS_C2L_CreateAccountReq").answer([this](const Received& r) { return onNameAccount(r); });
  hall.on("CS_C2H_BecomeRegularAccountReq").answer([this](const Received& r) { return onBecomeRegular(r); });
  login.on("CS_C2L_FindPassword_1_Req").answer([this](const Received& r) { return onFindPassword1(r); });
  login.on("CS_C2L_FindPassword_2_Req").answer([this](const Received& r) { return onFindPassword2(r); });
  hall.on("CS_C2H_TransMsg_Req").answer([this](const Received& r) { return onRelay(r); });
  hall.on("CS_C2H_BindPhoneNumReq").answer([this](const Received& r) { return onBindPhone(r); });
  hall.on("CS_C2H_BindThirdPartyAcc_Req").answer([this](const Received& r) { return onBindWechat(r); });
  hall.on("CS_C2H_ModifyNickName_Req").answer([this](const Received& r) { return onModifyNickName(r); });
  hall.on("CS_C2H_ModifyPassword_Req").answer([this](const Received& r) { return onModifyPassword(r); });
}

// Searches by id and not by name, because rekey() can give the account another name during a
// session while the id stays. The pointer leads into accounts_, so it holds only under the lock
// and until rekey() erases that entry. Null means either a connection without a hall login or an
// id that accounts_ does not hold, such as a login known only to externals_.
LoginWorld::Account* LoginWorld::sessionAccount(int connection) {
  auto session = hallSessions_.find(connection);
  if (session == hallSessions_.end()) return nullptr;
  for (auto& [name, acc] : accounts_)
    if (acc.id == session->second) return &acc;
  return nullptr;
}

// Searches accounts_ first, so a WeChat login bound by onBindWechat(), which carries the id of a
// stored account, yields that account with its gold and phone. The result is a copy and changes
// nothing when edited.
std::optional<LoginWorld::Account> LoginWorld::findById(std::int64_t id) const {
  for (const auto& [name, a] : accounts_)
    if (a.id == id) return a;
  for (const auto& [openid, e] : externals_)
    if (e.id == id) {
      // A WeChat login with no stored account gets a regular one made up on the spot: id 7 is
      // shown with the nickname 微信7.
      Account a;
      a.name = e.name;
      a.id = e.id;
      a.nick = "微信" + std::to_string(e.id);
      a.regular = true;
      return a;
    }
  return std::nullopt;
}

// Locks around findById(), which takes no lock itself; the copy stays valid after the lock is
// gone.
std::optional<LoginWorld::Account> LoginWorld::accountById(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  return findById(id);
}

// Adds a signed amount and returns the new balance: 500 with -200 added gives 300. Only stored
// accounts carry gold here, so an id known only to externals_ gives nullopt.
std::optional<std::int64_t> LoginWorld::addGold(std::int64_t accountId, std::int64_t hundredths) {
  std::lock_guard lock(mutex_);
  for (auto& [name, a] : accounts_)
    if (a.id == accountId) {
      a.gold += hundredths;
      save();
      return a.gold;
    }
  return std::nullopt;
}

// The name is compared as well as the phone, since onPhoneAccount() stores an account under its
// number. Accounts without a phone hold an empty one, so without the first check an empty number
// would match one of them.
LoginWorld::Account* LoginWorld::byPhone(const std::string& phone) {
  if (phone.empty()) return nullptr;
  for (auto& [name, a] : accounts_)
    if (a.phone == phone || a.name == phone) return &a;
  return nullptr;
}

// The token that onRelay() last gave this account, or nullopt if it never asked for one.
std::optional<std::string> LoginWorld::issuedToken(std::int64_t accountId) const {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(accountId);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

// A copy of the phone and request type pairs in the order in which they were asked for, so the
// caller can read it without the lock.
std::vector<std::pair<std::string, std::int64_t>> LoginWorld::smsSent() const {
  std::lock_guard lock(mutex_);
  return smsSent_;
}

Value LoginWorld::accountData(const Account& a) const {
  Value cool = Value::list();
  // The cool time list goes out with nine entries, all zero.
  for (int i = 0; i < 9; ++i) cool.push_back(0);
  return Value::record({{"m_nAccountID", a.id},
                        {"m_strAccountName", a.name},
                        {"m_strNickName", a.nick},
                        {"m_strPhoneNumber", a.phone},
                        {"m_nGoldCoin", a.gold},
                        {"m_nBankGoldCoin", 0},
                        {"m_nIsRegularAccount", a.regular ? 1 : 0},
                        {"m_smsCoolTimeList", cool}});
}

// The caller holds the lock. The account moves to a new name and password;
// the name is a copy, as it may be the account's own, which the move frees.
void LoginWorld::rekey(Account& a, std::string newName, const std::string& password) {
  // The parameter refers to the entry erased on the next line, so everything needed is copied
  // first. After this call the caller's reference or pointer to the account is dangling and must
  // not be used.
  Account moved = a;
  accounts_.erase(moved.name);
  moved.name = std::move(newName);
  // The verifier is computed from the salt, so the new salt has to be in place first. With a fresh
  // salt even an unchanged password gets another verifier.
  moved.salt = randomHex(16);
  moved.verifier = srp_->verifier(moved.salt, "", hall::GameDataController::loginDigest(password)).value();
  store(moved);
}

// No message goes out: the request is only recorded for smsSent(), and the handlers that want a
// code compare it with the constant kDevSmsCode. An empty number is refused and not recorded.
Answer LoginWorld::onSms(const Received& r) {
  std::string phone = r.msgs.getString("m_strPhoneNumber");
  if (phone.empty()) return one("CS_GetNoticeSMSAck", Value::record({{"m_nRetCode", kRefused}}));
  std::lock_guard lock(mutex_);
  smsSent_.emplace_back(phone, r.msgs.getInt("m_nReqType"));
  return one("CS_GetNoticeSMSAck", Value::record({{"m_nRetCode", kOk}}));
}

// Checks run from the request itself to the stored accounts: empty fields, then the code, then
// whether the number is in use. A wrong code is therefore reported even for a number that is
// taken.
Answer LoginWorld::onPhoneAccount(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_L2C_CreatePhoneNumAccountAck", Value::record({{"m_nResult", code}})); };
  std::string phone = r.msgs.getString("m_strPhoneNumber"), key = r.msgs.getString("m_strKEY");
  if (phone.empty() || key.empty()) return answer(kRefused);
  if (r.msgs.getString("m_strVerifyCode") != kDevSmsCode) return answer(kBadCode);
  {
    std::lock_guard lock(mutex_);
    if (byPhone(phone) || accounts_.count(phone)) return answer(kPhoneTaken);
  }
  addAccount(phone, key);
  std::lock_guard lock(mutex_);
  // addAccount() has to come first, as at() throws for a missing name. It is given only name and
  // password; the phone, the regular flag and the nickname are added here and then saved.
  Account& a = accounts_.at(phone);
  a.phone = phone;
  a.regular = true;
  // An empty nickname in the request leaves the one the new account already has.
  if (std::string nick = r.msgs.getString("m_strNickName"); !nick.empty()) a.nick = nick;
  save();
  return answer(kOk);
}

// Follows the path of onPhoneAccount() without an SMS code, and leaves the account's phone unset.
// Only account names are compared to find out whether the name is taken.
Answer LoginWorld::onNameAccount(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_L2C_CreateAccountAck", Value::record({{"m_nResult", code}})); };
  std::string name = r.msgs.getString("m_strAccountName"), key = r.msgs.getString("m_strKEY");
  if (name.empty() || key.empty()) return answer(kRefused);
  {
    std::lock_guard lock(mutex_);
    if (accounts_.count(name)) return answer(kNameTaken);
  }
  addAccount(name, key);
  std::lock_guard lock(mutex_);
  Account& a = accounts_.at(name);
  a.regular = true;
  if (std::string nick = r.msgs.getString("m_strNickName"); !nick.empty()) a.nick = nick;
  save();
  return answer(kOk);
}

// Account type 2 turns the guest into a phone account and needs the code; every other type takes a
// plain account name. All checks come before the first change, so a refusal leaves the guest as it
// was. The id is kept, and with it the running hall session.
Answer LoginWorld::onBecomeRegular(const Received& r) {
  auto answer = [](std::int64_t code) {
    return one("CS_H2C_BecomeRegularAccountAck", Value::record({{"m_nRetCode", code}}));
  };
  std::lock_guard lock(mutex_);
  Account* a = sessionAccount(r.connection);
  std::string key = r.msgs.getString("m_strKEY");
  if (!a || key.empty()) return answer(kRefused);
  std::string newName;
  if (r.msgs.getInt("m_nAccountType") == 2) {
    newName = r.msgs.getString("m_strPhoneNumber");
    if (r.msgs.getString("m_strVerifyCode") != kDevSmsCode) return answer(kBadCode);
    if (newName.empty() || byPhone(newName)) return answer(kPhoneTaken);
  } else {
    newName = r.msgs.getString("m_strAccountName");
    if (newName.empty()) return answer(kRefused);
    if (accounts_.count(newName)) return answer(kNameTaken);
  }
  // The flag and the phone must be set before rekey(), which copies the account into its new entry
  // and erases the one this pointer leads to.
  a->regular = true;
  if (r.msgs.getInt("m_nAccountType") == 2) a->phone = newName;
  rekey(*a, newName, key);
  return answer(kOk);
}

// Adds the phone without renaming the account, so it keeps its login name and byPhone() finds it
// through the phone field from then on.
Answer LoginWorld::onBindPhone(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_H2C_BindPhoneNumAck", Value::record({{"m_nRetCode", code}})); };
  std::lock_guard lock(mutex_);
  Account* a = sessionAccount(r.connection);
  std::string phone = r.msgs.getString("m_strPhoneNumber");
  if (!a || phone.empty()) return answer(kRefused);
  if (r.msgs.getString("m_strVerifyCode") != kDevSmsCode) return answer(kBadCode);
  // Both pointers lead into the same map, so comparing them tells whether the owner is this very
  // account. Binding one's own number again passes.
  if (Account* owner = byPhone(phone); owner && owner != a) return answer(kPhoneTaken);
  a->phone = phone;
  a->regular = true;
  save();
  return answer(kOk);
}

// The openid becomes a WeChat login of the session's account: the answer's
// token is what that login presents next time.
Answer LoginWorld::onBindWechat(const Received& r) {
  auto answer = [](std::int64_t code, std::string token = {}) {
    return one("CS_H2C_BindThirdPartyAcc_Ack",
               Value::record({{"m_nResult", code}, {"m_strToken", std::move(token)}, {"m_strAvatarURL", ""}}));
  };
  std::lock_guard lock(mutex_);
  Account* a = sessionAccount(r.connection);
  std::string openid = r.msgs.getString("m_strThirdAccount");
  if (!a || openid.empty() || r.msgs.getString("m_strToken").empty()) return answer(kRefused);
  // An openid may be bound again to the account that has it, which replaces its token. If it
  // belongs to id 5, a session of id 5 passes and one of id 6 gets -326.
  if (auto it = externals_.find(openid); it != externals_.end() && it->second.id != a->id)
    return answer(kWechatBoundElsewhere);
  std::string token = randomHex(16);
  externals_[openid] = External{token, a->name, a->id};
  a->regular = true;
  save();
  return answer(kOk, token);
}

// The new name reaches the client by attribute sync before the answer, as
// the operator's hall does.
Answer LoginWorld::onModifyNickName(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_H2C_ModifyNickName_Ack", Value::record({{"m_nRetCode", code}})); };
  std::lock_guard lock(mutex_);
  Account* a = sessionAccount(r.connection);
  if (!a) return answer(kRefused);
  const std::string nick = r.msgs.getString("m_strNickName");
  // The limits count bytes after conversion, not characters. Where a character takes two bytes, 6
  // to 12 bytes are three to six characters; of one-byte letters it takes six to twelve. A name
  // that holds a question mark after the conversion is refused too.
  const std::string local = hall::U2A(nick);
  if (local.size() < kNickMin || local.size() > kNickMax || local.find('?') != std::string::npos)
    return answer(kBadNickName);
  // The player's own account is left out, so sending the present nickname again is accepted.
  for (const auto& [name, other] : accounts_)
    if (other.id != a->id && other.nick == nick) return answer(kNickNameTaken);
  a->nick = nick;
  save();
  // An attribute row has room for a number and a string; a nickname uses the string, and the
  // number stays 0.
  Value item = Value::record({{"m_syncKeyID", kNickNameKey}, {"m_numberVal", 0}, {"m_strVal", nick}});
  Answer out;
  out.frames.emplace_back("CS_H2C_SyncBaseAttr_Nty", Value::record({{"m_syncAttrList", Value::list({item})}}));
  out.frames.emplace_back("CS_H2C_ModifyNickName_Ack", Value::record({{"m_nRetCode", kOk}}));
  return out;
}

// The login account takes the new password: the next login proves it.
Answer LoginWorld::onModifyPassword(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_H2C_ModifyPassword_Ack", Value::record({{"m_nRetCode", code}})); };
  std::lock_guard lock(mutex_);
  Account* a = sessionAccount(r.connection);
  const std::string oldKey = r.msgs.getString("m_strOldPassword"), newKey = r.msgs.getString("m_strNewPassword");
  if (!a || newKey.empty()) return answer(kRefused);
  // The password itself is not stored, so the old one is proved by computing a verifier with the
  // account's salt and comparing it with the stored one.
  const auto proof = srp_->verifier(a->salt, "", hall::GameDataController::loginDigest(oldKey));
  if (!proof || *proof != a->verifier) return answer(kWrongPassword);
  // The account keeps its name and only gets a new salt and verifier. rekey() takes the name by
  // value, so the erased entry does not take it along.
  rekey(*a, a->name, newKey);
  return answer(kOk);
}

// Only tells whether the number is known and stores nothing, which is why the second step looks up
// the phone again and checks the code itself.
Answer LoginWorld::onFindPassword1(const Received& r) {
  std::lock_guard lock(mutex_);
  bool known = byPhone(r.msgs.getString("m_strPhoneNumber")) != nullptr;
  return one("CS_L2C_FindPassword_1_Ack", Value::record({{"m_nRetCode", known ? kOk : kUnknownPhone}}));
}

Answer LoginWorld::onFindPassword2(const Received& r) {
  auto answer = [](std::int64_t code) { return one("CS_L2C_FindPassword_2_Ack", Value::record({{"m_nRetCode", code}})); };
  std::lock_guard lock(mutex_);
  Account* a = byPhone(r.msgs.getString("m_strPhoneNumber"));
  std::string key = r.msgs.getString("m_strNewPassword");
  if (!a) return answer(kUnknownPhone);
  if (r.msgs.getString("m_strVerifyCode") != kDevSmsCode) return answer(kBadCode);
  if (key.empty()) return answer(kRefused);
  // The account's own name is passed, not the phone: an account dev01 found by its bound number
  // must stay dev01.
  rekey(*a, a->name, key);
  return answer(kOk);
}

Answer LoginWorld::onRelay(const Received& r) {
  auto answer = [](std::int64_t code, std::string body) {
    return one("CS_H2C_TransMsg_Ack", Value::record({{"m_nRetCode", code}, {"m_strMsg", std::move(body)}}));
  };
  std::lock_guard lock(mutex_);
  auto session = hallSessions_.find(r.connection);
  // The token is stored under the session's account id, so a hall login is needed as well as the
  // right target service.
  if (session == hallSessions_.end() || r.msgs.getInt("m_nToServiceType") != kTokenService)
    return answer(kRefused, "");
  std::string bodies;
  // One relay message can carry several inner ones. Each token request gets its own token and
  // reply body, but tokens_ keeps the last: after two requests in one message, issuedToken() gives
  // the second. Other inner messages are skipped.
  for (const hall::DecodedMessage& inner : server_.parseRelay(r.msgs.getString("m_strMsg"))) {
    if (inner.id != "CS_C2A_GetApplyToken_Req") continue;
    std::string token = randomHex(16);
    tokens_[session->second] = token;
    bodies += server_.relayBody("CS_A2C_GetApplyToken_Ack", Value::record({{"m_nRetCode", 0}, {"m_strToken", token}}));
  }
  // A relay with no token request in it produces no body and is answered as refused.
  return answer(bodies.empty() ? kRefused : kOk, bodies);
}

}  // namespace devserver
