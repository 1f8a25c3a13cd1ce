/*
 * Answers login and hall messages from an account table held in memory and, when a state path is
 * set, mirrored to a JSON file. A password login takes two requests on one connection: onLoginReq
 * stores an SRP exchange, and onProof consumes it and, for an ordinary account, issues a login
 * key. onHallLogin compares that key by account id before it sends the account data. Guest and
 * older platform requests end in addAccount, while an external login issues its key at once. The
 * handlers and setters share state under mutex_, which is not recursive, so code that holds it
 * must not call a method that locks.
 */
#include "tools/devserver/LoginWorld.h"

#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>

#include "app/hall/main/control/GameDataController.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace devserver {
namespace {

using engine::Value;

// Takes 8 to 18 characters, digits and lower-case letters only, with at least one of each. So
// "guest123" passes, "Guest123" fails on its capital and "guestkey" fails for want of a digit.
bool acceptableGuestKey(const std::string& key) {
  return key.size() >= 8 && key.size() <= 18 && key.find_first_of("0123456789") != std::string::npos &&
         key.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos &&
         key.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

bool isDigits(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  // The cast matters because isdigit is undefined for a negative char, which a byte above 127
  // becomes where char is signed.
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool oneOf(std::int64_t v, std::initializer_list<std::int64_t> allowed) {
  for (std::int64_t a : allowed)
    if (v == a) return true;
  return false;
}

// The first of the fourteen device values that is not what a client sends.
std::optional<std::string> deviceFault(const Value& d) {
  if (!d.isRecord()) return "m_deviceInfo";
  // The -1 defaults in these checks lie outside each allowed set, so a missing number is refused
  // in the same way as a wrong one, even where 0 is allowed.
  if (d.getInt("m_nTerminalType", -1) != 2) return "m_nTerminalType";
  for (const char* text : {"m_strDeviceID", "m_strIP", "m_strOSVersion", "m_strWifiName", "m_strPhoneModel"})
    if (!d[text].isString()) return text;
  if (!oneOf(d.getInt("m_nOSType", -1), {0, 1, 2, 4})) return "m_nOSType";
  if (!oneOf(d.getInt("m_nNetType", -1), {0, 1, 2, 3})) return "m_nNetType";
  if (d.getInt("m_nOperatorType", -1) != 0) return "m_nOperatorType";
  if (!isDigits(d.getString("m_strChannelID"), 10)) return "m_strChannelID";
  if (d.getString("m_strClientVersion") != "1") return "m_strClientVersion";
  for (const char* reserved : {"m_nReserve1", "m_nReserve2", "m_nReserve3"})
    if (d.getInt(reserved, -1) != 0) return reserved;
  return std::nullopt;
}

// Logs and names the field of a request that no client sends so.
bool refused(const Received& r, const std::optional<std::string>& field) {
  // No field means nothing is wrong, so callers can pass the result of a check straight in and
  // branch on the answer.
  if (!field) return false;
  engine::log::warn("LoginWorld:", r.name, "refused: field", *field, "is not what the client sends");
  return true;
}

}  // namespace

// What onProof needs from onLoginReq. It holds the account's name rather than a pointer, and
// copies of the client's A and the salt as they were when the login began.
struct LoginWorld::Exchange {
  std::string account, a, salt;
  SrpServer::Exchange srp;
};

// srp_ is built from options_, not from the parameter, which has been moved from by then. This
// relies on options_ being declared before srp_ in the class.
LoginWorld::LoginWorld(DevServer& server, Options options)
    : server_(server),
      options_(std::move(options)),
      srp_(SrpServer::create(options_.srpGroup, options_.srpHash)) {
  if (!srp_) throw std::invalid_argument("LoginWorld: unknown SRP-6 group or hash");
  // Loading comes before seeding, so the seed account is made only when no account was restored.
  // The handlers are installed last because they use all of this state. They capture this, so the
  // world must outlive any call the server makes to them.
  load();
  if (accounts_.empty() && !options_.seedAccount.empty()) addAccount(options_.seedAccount, options_.seedPassword);
  install();
}

// Gives two upper-case digits per byte, so randomHex(16) is 32 characters long. It throws rather
// than return predictable digits when the random source fails.
std::string LoginWorld::randomHex(std::size_t bytes) const {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random source");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : raw) {
    // High half first: the byte 0x3F becomes "3" and then "F".
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Creates an account or, for a known name, replaces its password. It takes mutex_ itself, so a
// handler must release the lock before calling it.
void LoginWorld::addAccount(const std::string& name, const std::string& password) {
  Account a;
  a.name = name;
  a.salt = randomHex(16);
  // Only the salt and the verifier are kept, not the password. The verifier is computed before the
  // lock is taken, and value() throws if there is none.
  a.verifier = srp_->verifier(a.salt, "", hall::GameDataController::loginDigest(password)).value();
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(name);
  if (it != accounts_.end()) {
    // A new password keeps the player's data.
    Account kept = it->second;
    // Only salt and verifier change; id, gold, phone, the frozen flag and any protection stay as
    // they were.
    kept.salt = a.salt;
    kept.verifier = a.verifier;
    a = kept;
  } else {
    // Ids come from one counter shared with external accounts. A fresh state starts at 10001, and
    // the nickname ends in the same number.
    a.id = nextId_++;
    a.nick = "玩家" + std::to_string(a.id);
  }
  store(a);
}

// The caller holds mutex_. The whole state file is rewritten on each call.
void LoginWorld::store(const Account& a) {
  accounts_[a.name] = a;
  save();
}

void LoginWorld::protect(const std::string& name, std::optional<Protection> protection) {
  std::lock_guard lock(mutex_);
  // An unknown name is ignored without a message, here and in setPhone and freeze, and the file is
  // then left alone.
  if (auto it = accounts_.find(name); it != accounts_.end()) {
    it->second.protect = std::move(protection);
    save();
  }
}

void LoginWorld::setPhone(const std::string& name, const std::string& phone) {
  std::lock_guard lock(mutex_);
  if (auto it = accounts_.find(name); it != accounts_.end()) {
    it->second.phone = phone;
    save();
  }
}

void LoginWorld::freeze(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (auto it = accounts_.find(name); it != accounts_.end()) {
    it->second.frozen = true;
    save();
  }
}

std::optional<LoginWorld::Account> LoginWorld::account(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(name);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

std::size_t LoginWorld::accountCount() const {
  std::lock_guard lock(mutex_);
  return accounts_.size();
}

void LoginWorld::addExternal(const std::string& openid, const std::string& savedToken) {
  std::lock_guard lock(mutex_);
  // The id is drawn from the accounts' counter, so keys_ can be indexed by id alone without two
  // kinds of account colliding. Adding a known openid again replaces its entry and gives it a new
  // id.
  externals_[openid] = External{savedToken, "wx_" + openid.substr(0, 8), nextId_++};
}

void LoginWorld::setWrongM2(bool on) {
  std::lock_guard lock(mutex_);
  wrongM2_ = on;
}

void LoginWorld::setBadB(bool on) {
  std::lock_guard lock(mutex_);
  badB_ = on;
}

void LoginWorld::setExternalResult(std::optional<int> result) {
  std::lock_guard lock(mutex_);
  externalResult_ = result;
}

void LoginWorld::setGuestResult(std::optional<int> result) {
  std::lock_guard lock(mutex_);
  guestResult_ = result;
}

void LoginWorld::setLoginResult(std::optional<int> result) {
  std::lock_guard lock(mutex_);
  loginResult_ = result;
}

void LoginWorld::setOtherBeforeTermType(std::int64_t type) {
  std::lock_guard lock(mutex_);
  otherBeforeTermType_ = type;
}

void LoginWorld::setHallAddress(std::optional<std::pair<std::string, std::int64_t>> address) {
  std::lock_guard lock(mutex_);
  hallAddress_ = std::move(address);
}

std::optional<std::int64_t> LoginWorld::issuedKey(std::int64_t accountId) const {
  std::lock_guard lock(mutex_);
  auto it = keys_.find(accountId);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

// Called once, from the constructor. Password, guest and external requests arrive on the login
// endpoint, and the hall login on the hall's own, so connection numbers of the two are kept in
// separate maps.
void LoginWorld::install() {
  Endpoint& login = server_.login();
  login.on("CS_C2L_LoginReq").answer([this](const Received& r) { return onLoginReq(r); });
  login.on("CS_C2L_SRP6_2_Req").answer([this](const Received& r) { return onProof(r); });
  login.on("CS_C2L_CreateVisitorAccountReq").answer([this](const Received& r) { return onVisitor(r); });
  login.on("CS_C2L_RegisteOldPlatformAccountReq").answer([this](const Received& r) { return onOldPlatform(r); });
  login.on("CS_C2L_ThirdPartyAccLogin_Req").answer([this](const Received& r) { return onExternal(r); });
  server_.hall().on("CS_C2H_LoginReq").answer([this](const Received& r) { return onHallLogin(r); });
  installServices();
  installProtection();
}

// The caller holds mutex_. A result other than 0 carries no address or key and ignores the id. For
// result 0 the key must already be in keys_, since at() throws when it is absent.
Value LoginWorld::loginAnswer(std::int64_t result, std::int64_t id) const {
  Value v = Value::record({{"m_nResult", result}});
  if (result != 0) return v;
  v["m_nAccountID"] = id;
  // Host and port are replaced together by setHallAddress; otherwise the port is read from the
  // hall endpoint at the time of the answer.
  v["m_strDomainName"] = hallAddress_ ? hallAddress_->first : std::string("127.0.0.1");
  v["m_nPort"] = hallAddress_ ? hallAddress_->second : static_cast<std::int64_t>(server_.hall().port());
  v["m_nLoginKey"] = keys_.at(id);
  return v;
}

Answer LoginWorld::onLoginReq(const Received& r) {
  std::lock_guard lock(mutex_);
  // A new login request drops whatever an earlier one left on this connection, both a half-done
  // exchange and a pending verification, even if the new request is then refused.
  exchanges_.erase(r.connection);
  verifying_.erase(r.connection);
  std::optional<std::string> fault = deviceFault(r.msgs["m_deviceInfo"]);
  // Each check runs only while no fault is found, so the log names the first wrong field.
  if (!fault && r.msgs.getInt("m_loginType") != 1) fault = "m_loginType";
  if (!fault && r.msgs.getString("m_strVerifyCode") != "") fault = "m_strVerifyCode";
  if (!fault && r.msgs.getString("m_strSRPA").empty()) fault = "m_strSRPA";
  if (refused(r, fault)) return {{{"CS_L2C_LoginAck", loginAnswer(-1, 0)}}};
  auto it = accounts_.find(r.msgs.getString("m_strAccountName"));
  if (it == accounts_.end()) return {{{"CS_L2C_LoginAck", loginAnswer(-300, 0)}}};
  std::optional<SrpServer::Exchange> srp = srp_->begin(it->second.verifier);
  if (!srp) return {{{"CS_L2C_LoginAck", loginAnswer(-301, 0)}}};
  auto ex = std::make_shared<Exchange>();
  ex->account = it->first;
  ex->a = r.msgs.getString("m_strSRPA");
  ex->salt = it->second.salt;
  ex->srp = *srp;
  // With badB_ on, the client is sent N itself. N mod N is 0, a value an SRP-6a client must
  // reject. The stored exchange is not altered.
  std::string b = badB_ ? srp_->N() : srp->B;
  exchanges_[r.connection] = ex;
  return {{{"CS_L2C_SRP6_1_Ack", Value::record({{"m_strSalt", it->second.salt}, {"m_strSRPB", b}})}}};
}

Answer LoginWorld::onProof(const Received& r) {
  std::lock_guard lock(mutex_);
  auto it = exchanges_.find(r.connection);
  if (it == exchanges_.end()) return {{{"CS_L2C_LoginAck", loginAnswer(-301, 0)}}};
  std::shared_ptr<Exchange> ex = it->second;
  // The exchange is removed before the proof is looked at, so each one allows a single attempt.
  // After a wrong proof the client has to start again with CS_C2L_LoginReq.
  exchanges_.erase(it);
  // The client pads a short proof to 40 digits.
  if (refused(r, r.msgs.getString("m_strCltSessionKey").size() < 40 ? std::optional<std::string>("m_strCltSessionKey")
                                                                      : std::nullopt))
    return {{{"CS_L2C_LoginAck", loginAnswer(-1, 0)}}};
  // Salt and A come from the stored exchange, because a password change between the two requests
  // would have replaced the account's salt.
  std::optional<std::string> m2 = srp_->finish(ex->srp, "", ex->salt, ex->a, r.msgs.getString("m_strCltSessionKey"));
  if (!m2) return {{{"CS_L2C_LoginAck", loginAnswer(-301, 0)}}};
  // Swaps the first character for a different one: "0" becomes "1" and anything else becomes "0",
  // so the M2 sent is certain to differ from the right one.
  if (wrongM2_) (*m2)[0] = (*m2)[0] == '0' ? '1' : '0';
  const Account& a = accounts_.at(ex->account);
  Answer answer{{{"CS_L2C_SRP6_3_Ack", Value::record({{"m_strSessionKey", *m2}})}}};
  // From here the proof is right and the M2 frame goes out first in every case. A frozen account
  // is answered before its protection is considered, and a result forced by setLoginResult applies
  // only to accounts that are neither.
  if (a.frozen) {
    answer.frames.push_back({"CS_L2C_LoginAck", loginAnswer(-305, 0)});
    return answer;
  }
  if (a.protect) {
    Answer verify = protectedLoginAnswer(a, r.connection);
    answer.frames.insert(answer.frames.end(), verify.frames.begin(), verify.frames.end());
    return answer;
  }
  if (loginResult_) {
    answer.frames.push_back({"CS_L2C_LoginAck", loginAnswer(*loginResult_, 0)});
    return answer;
  }
  // Three random bytes give 0 to 16777215, and adding 1 makes the key 1 to 16777216, so it is
  // never 0. It must be stored before loginAnswer reads it, and it replaces the account's earlier
  // key.
  keys_[a.id] = std::stoll(randomHex(3), nullptr, 16) + 1;
  answer.frames.push_back({"CS_L2C_LoginAck", loginAnswer(0, a.id)});
  return answer;
}

Answer LoginWorld::onVisitor(const Received& r) {
  {
    // The lock is held in short blocks because addAccount, called further down, locks the same
    // mutex.
    std::lock_guard lock(mutex_);
    if (guestResult_) return {{{"CS_L2C_CreateVisitorAccountAck", Value::record({{"m_nResult", *guestResult_}})}}};
  }
  std::string key = r.msgs.getString("m_strKEY");
  // A device fault is logged with its field; an unacceptable key gets the same -1 without a log
  // line.
  if (refused(r, deviceFault(r.msgs["m_deviceInfo"])) || !acceptableGuestKey(key)) return {{{"CS_L2C_CreateVisitorAccountAck", Value::record({{"m_nResult", -1}})}}};
  std::string name;
  {
    std::lock_guard lock(mutex_);
    // The counter is only read here and advanced in addAccount. With nextId_ at 10001 the guest is
    // named guest10001.
    name = "guest" + std::to_string(nextId_);
  }
  addAccount(name, key);
  return {{{"CS_L2C_CreateVisitorAccountAck", Value::record({{"m_nResult", 0}, {"m_strAccountName", name}})}}};
}

Answer LoginWorld::onOldPlatform(const Received& r) {
  std::string name = r.msgs.getString("m_strAccount"), key = r.msgs.getString("m_strKey");
  // The key must be exactly 32 characters long; addAccount then treats it like any password.
  if (refused(r, deviceFault(r.msgs["m_deviceInfo"])) || name.empty() || key.size() != 32)
    return {{{"CS_L2C_RegisteOldPlatformAccountAck", Value::record({{"m_nResult", -1}})}}};
  addAccount(name, key);
  return {{{"CS_L2C_RegisteOldPlatformAccountAck", Value::record({{"m_nResult", 0}})}}};
}

Answer LoginWorld::onExternal(const Received& r) {
  std::lock_guard lock(mutex_);
  auto fail = [](int code) { return Answer{{{"CS_L2C_ThirdPartyAccLogin_Ack", Value::record({{"m_nResult", code}})}}}; };
  // A forced result comes before all checks, so it answers even a malformed request and changes no
  // state.
  if (externalResult_) return fail(*externalResult_);
  std::string openid = r.msgs.getString("m_strThirdAccount"), tokenText = r.msgs.getString("m_strToken");
  if (openid.empty() || tokenText.empty()) return fail(-1);
  std::optional<std::string> fault = deviceFault(r.msgs["m_deviceInfo"]);
  const std::int64_t mode = r.msgs.getInt("m_nLoginMode");
  if (!fault && !oneOf(mode, {1, 2})) fault = "m_nLoginMode";
  if (!fault && !Value::parseJson(r.msgs.getString("m_strExtend"))) fault = "m_strExtend";
  if (refused(r, fault)) return fail(-1);
  auto it = externals_.find(openid);
  // Mode 2 resumes with a saved token, so an unknown openid and a stale token both get -324. Mode
  // 1 goes on and creates the entry when it is missing.
  if (mode == 2 && (it == externals_.end() || it->second.token != tokenText)) return fail(-324);
  if (it == externals_.end()) it = externals_.emplace(openid, External{{}, "wx_" + openid.substr(0, 8), nextId_++}).first;
  // Each successful login issues a new token, so the next mode 2 login must present the one from
  // this answer.
  it->second.token = randomHex(16);
  keys_[it->second.id] = std::stoll(randomHex(3), nullptr, 16) + 1;
  Value v = loginAnswer(0, it->second.id);
  v["m_strAccount"] = it->second.name;
  v["m_strToken"] = it->second.token;
  v["m_strAvatarURL"] = "";
  return {{{"CS_L2C_ThirdPartyAccLogin_Ack", v}}};
}

Answer LoginWorld::onHallLogin(const Received& r) {
  std::lock_guard lock(mutex_);
  std::int64_t id = r.msgs.getInt("m_nAccountID");
  auto it = keys_.find(id);
  std::optional<Account> a = findById(id);
  std::optional<std::string> fault = deviceFault(r.msgs["m_deviceInfo"]);
  if (!fault && !oneOf(r.msgs.getInt("m_nReconnect", -1), {0, 1})) fault = "m_nReconnect";
  // The order of the terms matters: the iterator is read only after it is known to point at a key.
  // The key stays in keys_, so a reconnect can present it again.
  bool ok = !refused(r, fault) && a && it != keys_.end() && it->second == r.msgs.getInt("m_nLoginKey");
  Answer answer{{{"CS_H2C_LoginAck", Value::record({{"m_nResult", ok ? 0 : -1}, {"m_nOtherBeforeTermType", ok ? otherBeforeTermType_ : 0}})}}};
  if (!ok) return answer;
  // Recorded only on success; a refused request leaves an earlier login on the same connection in
  // place.
  hallSessions_[r.connection] = id;
  Value open = Value::list();
  for (std::int64_t node : kOpenNodes) open.push_back(node);
  Value data = accountData(*a);
  // The hook edits the data before the frame is built, so its changes reach the client.
  if (accountDataHook_) accountDataHook_(id, data);
  answer.frames.push_back({"CS_H2C_AccountDataNty", std::move(data)});
  answer.frames.push_back({"CS_H2C_FuncSwitchNty", Value::record({{"m_OpenNodeIDList", open}})});
  answer.frames.push_back({"CS_H2C_MailBrief_Nty", Value::record({{"m_unDoneNum", 2}})});
  // Runs with mutex_ held, like the hook above. A callback that calls a locking method of this
  // object, such as account or hallAccount, would block on itself.
  if (afterHallLogin_)
    for (auto& frame : afterHallLogin_(id)) answer.frames.push_back(std::move(frame));
  return answer;
}

std::optional<std::int64_t> LoginWorld::hallAccount(int connection) const {
  std::lock_guard lock(mutex_);
  auto it = hallSessions_.find(connection);
  if (it == hallSessions_.end()) return std::nullopt;
  return it->second;
}

void LoginWorld::setAccountDataHook(AccountDataHook hook) {
  std::lock_guard lock(mutex_);
  accountDataHook_ = std::move(hook);
}

void LoginWorld::setAfterHallLogin(HallLoginExtra extra) {
  std::lock_guard lock(mutex_);
  afterHallLogin_ = std::move(extra);
}

// The caller holds mutex_. External accounts, issued keys and hall sessions are not written, so
// they end with the process.
void LoginWorld::save() const {
  if (options_.statePath.empty()) return;
  Value list = Value::list();
  for (const auto& [name, a] : accounts_) {
    Value v = Value::record({{"name", a.name},
                                  {"salt", a.salt},
                                  {"verifier", a.verifier},
                                  {"id", a.id},
                                  {"frozen", a.frozen},
                                  {"nick", a.nick},
                                  {"phone", a.phone},
                                  {"gold", a.gold},
                                  {"regular", a.regular}});
    if (a.protect) v["protect"] = protectionRecord(*a.protect);
    list.push_back(std::move(v));
  }
  // The counter is saved with the accounts so that a later run does not hand out their ids again.
  Value state = Value::record({{"accounts", list}, {"nextId", nextId_}});
  // Mode 0600 limits the file to its owner, as it holds salts and verifiers. A failed write is
  // only logged, and the change stays in effect in memory.
  if (!engine::FileUtils::writeFileAtomic(options_.statePath, state.dump(1), 0600))
    engine::log::warn("LoginWorld: state not written to", options_.statePath);
}

void LoginWorld::load() {
  // Runs without the lock, since the constructor calls it before any handler exists. A missing
  // file is normal for a first run and is not logged.
  if (options_.statePath.empty() || !engine::FileUtils::isFile(options_.statePath)) return;
  auto text = engine::FileUtils::readFile(options_.statePath);
  auto state = text ? Value::parseJson(*text) : std::nullopt;
  if (!state || !state->isRecord() || !(*state)["accounts"].isList()) {
    engine::log::warn("LoginWorld: unreadable state", options_.statePath, "; starting empty");
    return;
  }
  for (const Value& v : (*state)["accounts"].asList()) {
    // The values follow the declaration order of Account's members, so a member added or moved
    // there must be matched here. An entry without gold gets the starting amount.
    Account a{v.getString("name"),  v.getString("salt"),  v.getString("verifier"),
              v.getInt("id"),       v.getBool("frozen"),  v.getString("nick"),
              v.getString("phone"), v.getInt("gold", kStartGold), v.getBool("regular")};
    if (v["protect"].isRecord()) a.protect = protectionFrom(v["protect"]);
    // The name is the map key, so an entry without one is dropped.
    if (!a.name.empty()) accounts_[a.name] = a;
  }
  // The counter never goes below its built-in start: a saved 10007 is taken, while a missing or
  // smaller number leaves 10001.
  nextId_ = std::max<std::int64_t>(state->getInt("nextId", nextId_), nextId_);
}

}  // namespace devserver
