// Protected logins of the login world: the SRP-6 exchange completes, then
// the login answer names what must be verified; the answers come as
// CS_C2L_ExceptionVerifyReq on the same connection. A passed abnormal-device
// check is followed by the real login answer; a passed unfreeze lifts the
// protection and allows one password reset on that connection.
#include "tools/devserver/LoginWorld.h"

namespace devserver {
namespace {

using engine::Value;

// The first is a login result sent in CS_L2C_LoginAck; the other two are return codes of the
// verify and reset answers.
constexpr std::int64_t kVerifyAsked = -306, kWrongAnswer = -3, kNotAllowed = -14;
// Type 3 has no constant because onVerify treats any type other than these two as questions.
constexpr std::int64_t kReasonFreeze = 1, kTypeSms = 1, kTypeId = 2;

// Builds an answer of one frame; the caller may append more, which follow it in order.
Answer one(std::string name, Value fields) { return Answer{{{std::move(name), std::move(fields)}}}; }

// Records match whatever the order of their members.
bool sameValue(const Value& a, const Value& b) {
  // Equal sizes plus finding each field of a in b are enough for equality as long as keys are
  // unique. So {"x":1,"y":2} equals {"y":2,"x":1}.
  if (a.isRecord() && b.isRecord()) {
    if (a.size() != b.size()) return false;
    for (const auto& field : a.asRecord()) {
      const Value* other = b.asRecord().find(field.key);
      if (!other || !sameValue(field.value, *other)) return false;
    }
    return true;
  }
  // Lists compare place by place, so [1,2] does not equal [2,1], though records inside them may
  // still differ in member order.
  if (a.isList() && b.isList()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!sameValue(a.asList()[i], b.asList()[i])) return false;
    return true;
  }
  return a == b;
}

// JSON answers match as values, others as text.
bool sameAnswer(const std::string& expected, const std::string& given) {
  // Identical text is settled first, which also covers answers that are not JSON. Otherwise both
  // sides must parse, so {"a":1} matches the same record written with spaces.
  if (expected == given) return true;
  auto a = Value::parseJson(expected), b = Value::parseJson(given);
  return a && b && sameValue(*a, *b);
}

}  // namespace

// LoginWorld::save writes this record under "protect". The steps stay a list because their order
// is the order of the questions.
Value protectionRecord(const LoginWorld::Protection& p) {
  Value steps = Value::list();
  for (const auto& s : p.steps)
    steps.push_back(Value::record({{"questId", s.questId}, {"questPar", s.questPar}, {"answer", s.answer}}));
  return Value::record({{"reason", p.reason},
                        {"type", p.type},
                        {"history", p.history},
                        {"idNumber", p.idNumber},
                        {"steps", steps}});
}

LoginWorld::Protection protectionFrom(const Value& v) {
  LoginWorld::Protection p;
  // An absent reason or type keeps the struct's default, 2 and 1, which means an SMS code.
  p.reason = v.getInt("reason", p.reason);
  p.type = v.getInt("type", p.type);
  p.history = v.getString("history");
  p.idNumber = v.getString("idNumber");
  if (v["steps"].isList())
    for (const Value& s : v["steps"].asList())
      p.steps.push_back({s.getInt("questId"), s.getString("questPar"), s.getString("answer")});
  return p;
}

void LoginWorld::installProtection() {
  Endpoint& login = server_.login();
  login.on("CS_C2L_ExceptionVerifyReq").answer([this](const Received& r) { return onVerify(r); });
  login.on("CS_C2L_ResetPassword_Req").answer([this](const Received& r) { return onResetPassword(r); });
}

// The caller holds mutex_ and has checked that a.protect is set, as onProof does.
Answer LoginWorld::protectedLoginAnswer(const Account& a, int connection) {
  const Protection& p = *a.protect;
  // Starts at step 0 and not passed, replacing any earlier entry for this connection. The entry
  // names the account for onVerify, whose request is matched by connection alone.
  verifying_[connection] = Verifying{a.name};
  // The result is not 0, so loginAnswer adds neither hall address nor login key.
  Value v = loginAnswer(kVerifyAsked, 0);
  v["m_nVerifyReason"] = p.reason;
  v["m_nVerifyType"] = p.type;
  v["m_strPhone"] = a.phone;
  v["m_strAnswerHistory"] = p.history;
  if (!p.steps.empty()) {
    v["m_nQuestID"] = p.steps.front().questId;
    v["m_strQuestPar"] = p.steps.front().questPar;
  }
  return one("CS_L2C_LoginAck", v);
}

Answer LoginWorld::onVerify(const Received& r) {
  std::lock_guard lock(mutex_);
  auto ack = [](std::int64_t code, bool next = false, std::int64_t questId = 0, std::string par = {}) {
    return Value::record({{"m_nRetCode", code},
                          {"m_nHasNextVerify", next ? 1 : 0},
                          {"m_nQuestID", questId},
                          {"m_strQuestPar", std::move(par)}});
  };
  auto it = verifying_.find(r.connection);
  // Refuses a connection with no protected login pending, and one that has already passed.
  if (it == verifying_.end() || it->second.passed) return one("CS_L2C_ExceptionVerifyAck", ack(kNotAllowed));
  auto acc = accounts_.find(it->second.account);
  // The account is looked up again because its protection may have been lifted since the login
  // answer was sent.
  if (acc == accounts_.end() || !acc->second.protect) return one("CS_L2C_ExceptionVerifyAck", ack(kNotAllowed));
  Account& a = acc->second;
  const Protection& p = *a.protect;
  const std::string given = r.msgs.getString("m_strVerifyStr");
  bool right = false;
  // For a frozen account the reason decides, so the SMS code is expected whatever the type says.
  if (p.reason == kReasonFreeze || p.type == kTypeSms) {
    right = given == kDevSmsCode;
  } else if (p.type == kTypeId) {
    // Without a stored ID number nothing matches, not even an empty answer.
    right = !p.idNumber.empty() && given == p.idNumber;
  } else {
    std::size_t i = it->second.step;
    right = i < p.steps.size() && sameAnswer(p.steps[i].answer, given);
    if (i + 1 < p.steps.size()) {
      it->second.step = i + 1;
      const Protection::Step& next = p.steps[i + 1];
      return one("CS_L2C_ExceptionVerifyAck", ack(right ? 0 : kWrongAnswer, true, next.questId, next.questPar));
    }
  }
  // The entry stays in verifying_, so the client can try again on the same connection.
  if (!right) return one("CS_L2C_ExceptionVerifyAck", ack(kWrongAnswer));
  it->second.passed = true;
  // p refers into a.protect, so the reason must be read before the reset below destroys it.
  const bool freeze = p.reason == kReasonFreeze;
  a.protect.reset();
  // Saved at once, so the protection stays lifted for later logins and after a restart.
  save();
  Answer answer = one("CS_L2C_ExceptionVerifyAck", ack(0));
  // An unfrozen account resets its password first; a verified device goes on.
  if (!freeze) {
    // The key is stored before loginAnswer looks it up, as in onProof. An unfrozen account gets no
    // key here and must log in again.
    keys_[a.id] = std::stoll(randomHex(3), nullptr, 16) + 1;
    answer.frames.push_back({"CS_L2C_LoginAck", loginAnswer(0, a.id)});
  }
  return answer;
}

Answer LoginWorld::onResetPassword(const Received& r) {
  std::lock_guard lock(mutex_);
  auto refuse = [] { return one("CS_L2C_ResetPassword_Ack", Value::record({{"m_nRetCode", kNotAllowed}})); };
  auto it = verifying_.find(r.connection);
  // The entry left by onVerify is the permission for this request, so it works only on the
  // connection that passed.
  if (it == verifying_.end() || !it->second.passed) return refuse();
  auto acc = accounts_.find(it->second.account);
  std::string password = r.msgs.getString("m_strNewPassword");
  // Limits the password to 1 to 18 bytes, 18 being the most a player can type.
  if (acc == accounts_.end() || password.empty() || password.size() > 18) return refuse();
  // The client keeps the phone number as the account from here on.
  std::string name = acc->second.phone.empty() ? acc->second.name : acc->second.phone;
  // Taking the phone number as the name must not displace another account already stored under it.
  if (name != acc->second.name && accounts_.count(name)) return refuse();
  // Erased only once all checks have passed: a refused request can be sent again, while a
  // successful reset uses the permission up.
  verifying_.erase(it);
  rekey(acc->second, name, password);
  return one("CS_L2C_ResetPassword_Ack", Value::record({{"m_nRetCode", 0}}));
}

}  // namespace devserver
