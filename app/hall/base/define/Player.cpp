/*
 * Gives the player's fields access by name and feeds server data into them. One table, generated
 * from the field list, pairs each name with a kind, a getter and a setter; setParam, getParam,
 * kindOf and dump work through it. Incoming records pass through setInfo, which maps wire names to
 * field names before calling setParam. Attribute syncs are first turned into such a record by
 * attributeSyncRecord, so its result takes effect only when handed to setInfo.
 */
#include "app/hall/base/define/Player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"

namespace hall {

namespace {

using engine::Value;
using Kind = Player::Kind;

// One row of the field table. The accessors are plain function pointers, so the lambdas that fill
// them must not capture anything.
struct Field {
  std::string_view name;
  Kind kind;
  Value (*get)(const Player::BaseInfo&);
  bool (*set)(Player::BaseInfo&, const Value&);  // false: value of the wrong kind
};

// Converts whatever form a number arrived in. On false, out keeps its old value, so a refused
// value never damages the field behind it.
bool toInt(const Value& v, std::int64_t& out) {
  if (v.isInt()) {
    out = v.asInt();
    return true;
  }
  if (v.isDouble()) {
    double d = v.asDouble();
    // The bound stays below the 64-bit limit of about 9.22e18, beyond which llround has no defined
    // result. Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return false;
    out = std::llround(d);
    return true;
  }
  if (v.isBool()) {
    out = v.asBool() ? 1 : 0;
    return true;
  }
  if (v.isString()) {  // numbers that arrived as text ("12345")
    auto n = engine::parseWholeNumber<std::remove_reference_t<decltype(out)>>(v.asString());
    if (n) out = *n;
    return n.has_value();
  }
  return false;
}

bool assignInt(std::int64_t& slot, const Value& v) { return toInt(v, slot); }
// Whole numbers are accepted as text, so 123 is stored as "123"; doubles, booleans and tables are
// refused.
bool assignText(std::string& slot, const Value& v) {
  if (v.isString()) {
    slot = v.asString();
    return true;
  }
  if (v.isInt()) {
    slot = std::to_string(v.asInt());
    return true;
  }
  return false;
}
// Lists and records are not told apart, so a LIST field also takes a record and a MAP field a
// list.
bool assignTable(Value& slot, const Value& v) {
  if (!v.isList() && !v.isRecord()) return false;
  slot = v;
  return true;
}

Value valueOfInt(std::int64_t v) { return Value(v); }
// Reading and writing gold by name use different units: this gives the displayed amount, while the
// setter expects hundredths. A displayed 123.45 passed back to setParam would be stored as 123
// hundredths.
Value valueOfGold(std::int64_t hundredths) { return Value(Player::fromHundredths(hundredths)); }
Value valueOfText(const std::string& v) { return Value(v); }
Value valueOfTable(const Value& v) { return v; }

#define HALL_PLAYER_ASSIGN_INT assignInt
#define HALL_PLAYER_ASSIGN_GOLD assignInt  // by name, gold is in hundredths
#define HALL_PLAYER_ASSIGN_TEXT assignText
#define HALL_PLAYER_ASSIGN_LIST assignTable
#define HALL_PLAYER_ASSIGN_MAP assignTable
#define HALL_PLAYER_VALUE_INT valueOfInt
#define HALL_PLAYER_VALUE_GOLD valueOfGold
#define HALL_PLAYER_VALUE_TEXT valueOfText
#define HALL_PLAYER_VALUE_LIST valueOfTable
#define HALL_PLAYER_VALUE_MAP valueOfTable
// Pasting the kind onto the macro prefixes above selects the accessor pair. A new kind therefore
// needs both an ASSIGN and a VALUE macro, and the table name is always the member's own name.
#define HALL_PLAYER_FIELD(name, kind)                                                                 \
  Field{#name, Kind::kind, [](const Player::BaseInfo& b) { return HALL_PLAYER_VALUE_##kind(b.name); }, \
        [](Player::BaseInfo& b, const Value& v) { return HALL_PLAYER_ASSIGN_##kind(b.name, v); }},
const Field kFields[] = {HALL_PLAYER_FIELDS(HALL_PLAYER_FIELD)};
#undef HALL_PLAYER_FIELD

// Exact, case-sensitive search; the result points into the static table and stays valid, or is
// null for an unknown name.
const Field* findField(std::string_view name) {
  for (const Field& f : kFields)
    if (f.name == name) return &f;
  return nullptr;
}

// Incoming wire and web names. The last three name no field: their values
// are dropped with the alias log line.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"m_nAccountID", "AccountID"},
    {"accountID", "AccountID"},
    {"m_strAccountName", "AccountName"},
    {"accountName", "AccountName"},
    {"m_strNickName", "NickName"},
    {"nickName", "NickName"},
    {"m_strPhoneNumber", "PhoneNumber"},
    {"phoneNumber", "PhoneNumber"},
    {"m_nSex", "Sex"},
    {"sex", "Sex"},
    {"m_nMemberLevel", "VipLevel"},
    {"m_nRechargeMoney", "VipMoney"},
    {"m_nGoldCoin", "GoldCoin"},
    {"goldCoin", "GoldCoin"},
    {"m_nBankGoldCoin", "BankGoldCoin"},
    {"bankGoldCoin", "BankGoldCoin"},
    {"m_nResult", "Result"},
    {"m_strIDCard", "IDCard"},
    {"idcard", "IDCard"},
    {"m_nFaceID", "FaceID"},
    {"avatarID", "FaceID"},
    {"m_nAvatarFrameID", "FrameID"},
    {"m_nIsModifiedNick", "IsModifiedNick"},
    {"m_nAuditingAvatarID", "AuditingAvatarID"},
    {"m_customAvatarList", "CustomAvatarList"},
    {"m_nIsRegularAccount", "IsRegularAccount"},
    {"m_nIsModifiedBankPwd", "IsModifiedBankPwd"},
    {"m_unlockAvatarList", "UnlockSystemAvatarList"},
    {"m_vectCustomParam", "VectCustomParam"},
    {"m_nextUploadAvatarID", "NextUploadAvatarID"},
    {"m_strLockDevice", "LockDevice"},
    {"m_smsCoolTimeList", "SmsCoolTimeList"},
    {"m_strBindThirdAccList", "BindThirdAccList"},
    {"m_nTokenRoundInning", "TokenRoomInning"},
    {"m_strRealName", "RealName"},
    {"m_strAlipayID", "StrAlipayID"},
    {"m_strBankID", "StrBankID"},
    {"m_strBankRealName", "StrBankRealName"},
    {"level", "Level"},
    {"diamond", "Diamond"},
    {"m_nBankDiamond", "BankDiamond"},
    {"exp", "Exp"},
    {"aBean", "ABean"},
};

// Binding by reference matters: the returned address is that of the table entry, whereas a copy
// would die with the loop.
const std::string_view* aliasTarget(std::string_view key) {
  for (const auto& [incoming, target] : kAliases)
    if (incoming == key) return &target;
  return nullptr;
}

// Fields that identify the player or stand for the login: the dump shows
// their length only.
constexpr std::string_view kMasked[] = {"PhoneNumber", "IDCard",     "LockDevice", "BindThirdAccList",
                                        "ApplyToken",  "RealName",   "StrAlipayID", "StrBankID",
                                        "StrBankRealName"};

}  // namespace

// Rounding makes up for binary fractions: 19.99 * 100 comes out just below 1999, and a bare cast
// would give 1998. Infinity and NaN become 0, and the clamp keeps the cast within the 64-bit
// range.
std::int64_t Player::toHundredths(double displayed) {
  if (!std::isfinite(displayed)) return 0;
  double h = std::round(displayed * 100.0);
  constexpr double kMax = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(h, -kMax, kMax));
}

// The result tells whether the name exists, not whether the value was stored: a refused value is
// logged, leaves the field as it was and still returns true. setInfo relies on this to report
// unknown names only.
bool Player::setParam(std::string_view name, const Value& value) {
  const Field* f = findField(name);
  if (!f) return false;
  if (!f->set(info_, value))
    engine::log::warn("[WARNING]: Player:setParam", std::string(name), "refuses a value of type",
                      Value::typeName(value.type()));
  return true;
}

std::optional<Value> Player::getParam(std::string_view name) const {
  const Field* f = findField(name);
  if (!f) return std::nullopt;
  return f->get(info_);
}

std::optional<Player::Kind> Player::kindOf(std::string_view name) {
  const Field* f = findField(name);
  if (!f) return std::nullopt;
  return f->kind;
}

// Built once, on the first call, in table order.
const std::vector<std::string_view>& Player::fieldNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Field& f : kFields) out.push_back(f.name);
    return out;
  }();
  return names;
}

// Entries are applied one by one, so an unknown name does not stop the rest. When two entries lead
// to the same field, such as "sex" and "m_nSex", the later one wins.
void Player::setInfo(const Value& record) {
  if (!record.isRecord()) return;
  for (const auto& field : record.asRecord()) {
    if (const std::string_view* target = aliasTarget(field.key)) {
      if (!setParam(*target, field.value))
        engine::log::print(field.key + " (alias) not found in BaseInfo, Player:setInfo()");
    } else if (!setParam(field.key, field.value)) {
      engine::log::print(field.key + " not found in BaseInfo, Player:setInfo()");
    }
  }
}

// Takes field names only, without the alias step: "m_nSex" is logged as not found here.
void Player::setInfo_(const Value& record) {
  if (!record.isRecord()) return;
  for (const auto& field : record.asRecord())
    if (!setParam(field.key, field.value))
      engine::log::print(field.key + " not found in BaseInfo, Player:setInfo_()");
}

void Player::dump(std::string_view tag) const {
  engine::log::print("----- " + std::string(tag) + " -----");
  for (const Field& f : kFields) {
    Value v = f.get(info_);
    std::string shown;
    // The value is read as text without checking its kind, so a name added to kMasked has to be a
    // text field.
    if (std::find(std::begin(kMasked), std::end(kMasked), f.name) != std::end(kMasked))
      shown = "<" + std::to_string(v.asString().size()) + " chars>";
    else
      shown = v.isString() ? v.asString() : v.dump();
    engine::log::print(std::string(f.name) + " = " + shown);
  }
}

// The kind of the target field decides which half of an item counts: the number for INT and GOLD,
// the text for the others. Items that cannot be used are skipped with the rest still processed,
// and a list is not required to hold any.
Value Player::attributeSyncRecord(const Value& items, const Value& keyTable) const {
  engine::Record out;
  if (!items.isList()) return Value(std::move(out));
  for (const Value& item : items.asList()) {
    if (!item.isRecord()) continue;
    std::int64_t id = item.getInt("m_syncKeyID", 0);
    // Key ids count from 1, so id 1 reads element 0 and a table of 40 accepts 1 to 40. A missing
    // id reads as 0 and is refused.
    if (!keyTable.isList() || id < 1 || id > static_cast<std::int64_t>(keyTable.size())) {
      engine::log::warn("[WARNING]: attribute sync key id without a field:", id);
      continue;
    }
    std::string name = keyTable.at(static_cast<std::size_t>(id - 1)).getString("key");
    auto kind = kindOf(name);
    const Value& number = item["m_numberVal"];  // gold stays in hundredths for setInfo
    std::string text = item.getString("m_strVal");
    if (!kind) {
      out.set(name, number);  // setInfo reports the unknown name
    } else if (*kind == Kind::INT || *kind == Kind::GOLD) {
      out.set(name, number);
    } else if (*kind == Kind::TEXT) {
      out.set(name, text);
    } else if (text.empty()) {
      // Empty text means an empty table, so the field is cleared rather than left alone.
      out.set(name, Value::list());
    } else if (std::string error; auto table = Value::parseJson(text, &error)) {
      // Valid JSON such as 5 parses but is no table; it is left out of the record, and the log
      // gets at most 64 bytes of it.
      if (table->isList() || table->isRecord())
        out.set(name, std::move(*table));
      else
        engine::log::warn("[WARNING]: attribute sync of", name, "is not a JSON table:", text.substr(0, 64));
    } else {
      engine::log::warn("[WARNING]: attribute sync of", name, "refused,", text.size(), "bytes:", error);
    }
  }
  return Value(std::move(out));
}

void Player::applyBindPhoneAck(const Value& ack) {
  // A reply without a code reads as -1 and so counts as a failure.
  if (ack.getInt("m_nRetCode", -1) == 0) setIsRegularAccount(1);
}

// On success the new binding replaces the stored text instead of being added to it. Type 2 with
// openid "abc" gives a JSON list of one record holding type 2 and thirdAcc "abc"; without a login
// type the record has no type key.
void Player::applyBindThirdPartyAck(const Value& ack, std::optional<std::int64_t> loginType, std::string_view openid) {
  if (ack.getInt("m_nResult", -1) != 0) return;
  setIsRegularAccount(1);
  Value binding = Value::record();
  if (loginType) binding["type"] = *loginType;
  binding["thirdAcc"] = openid;
  setBindThirdAccList(Value::list({std::move(binding)}).dump());
}

}  // namespace hall
