#pragma once
// The logged-in player's record, one per process, filled from hall-server
// messages and read by every screen.
//
// One field list drives everything: the typed storage, a get/set pair per
// field (getAccountID, setIsRegularAccount, ...), and the by-name access that
// setParam/getParam/setInfo use. Kinds:
//   INT   whole number                        int64
//   GOLD  gold, kept in hundredths so no amount is ever rounded away; the
//         getter answers the displayed amount (12345 hundredths -> 123.45)
//   TEXT  UTF-8 text
//   LIST / MAP  a table as it came from the wire (default an empty list/map)
// By name (setParam, setInfo) gold arrives in the server's hundredths; the
// typed setter setGoldCoin takes a displayed amount.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"

namespace hall {

#define HALL_PLAYER_FIELDS(X)   \
  X(AccountID, INT)              \
  X(AccountName, TEXT)           \
  X(NickName, TEXT)              \
  X(PhoneNumber, TEXT)           \
  X(FaceID, INT)                 \
  X(FrameID, INT)                \
  X(Sex, INT)                    \
  X(VipLevel, INT)               \
  X(VipMoney, INT)               \
  X(Level, INT)                  \
  X(Diamond, INT)                \
  X(GoldCoin, GOLD)              \
  X(BankGoldCoin, GOLD)          \
  X(IDCard, TEXT)                \
  X(IsModifiedNick, INT)         \
  X(AuditingAvatarID, INT)       \
  X(CustomAvatarList, LIST)      \
  X(IsRegularAccount, INT)       \
  X(IsModifiedBankPwd, INT)      \
  X(UnlockSystemAvatarList, LIST) \
  X(VectCustomParam, LIST)       \
  X(NextUploadAvatarID, INT)     \
  X(LockDevice, TEXT)            \
  X(ExchangeLeftTimes, INT)      \
  X(ExchangeGoldTimes, INT)      \
  X(SmsCoolTimeList, LIST)       \
  X(Address, MAP)                \
  X(Result, INT)                 \
  X(BindThirdAccList, TEXT)      \
  X(ApplyToken, TEXT)            \
  X(TokenInfo, MAP)              \
  X(TokenRoomInning, INT)        \
  X(PromoteNum, INT)             \
  X(RealName, TEXT)              \
  X(StrAlipayID, TEXT)           \
  X(StrBankID, TEXT)             \
  X(StrBankRealName, TEXT)

#define HALL_PLAYER_STORAGE_INT std::int64_t
#define HALL_PLAYER_STORAGE_GOLD std::int64_t
#define HALL_PLAYER_STORAGE_TEXT std::string
#define HALL_PLAYER_STORAGE_LIST engine::Value
#define HALL_PLAYER_STORAGE_MAP engine::Value
#define HALL_PLAYER_DEFAULT_INT 0
#define HALL_PLAYER_DEFAULT_GOLD 0
#define HALL_PLAYER_DEFAULT_TEXT
#define HALL_PLAYER_DEFAULT_LIST engine::Value::list()
#define HALL_PLAYER_DEFAULT_MAP engine::Value(engine::Record())

class Player {
 public:
  enum class Kind { INT, GOLD, TEXT, LIST, MAP };

  struct BaseInfo {
#define HALL_PLAYER_MEMBER(name, kind) HALL_PLAYER_STORAGE_##kind name{HALL_PLAYER_DEFAULT_##kind};
    HALL_PLAYER_FIELDS(HALL_PLAYER_MEMBER)
#undef HALL_PLAYER_MEMBER
  };

  // Displayed gold to hundredths, rounded to the nearest: 0.29 * 100 is
  // 28.999..., which truncation would turn into 28.
  static std::int64_t toHundredths(double displayed);
  static double fromHundredths(std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

#define HALL_PLAYER_ACCESSORS_INT(name)                      \
  std::int64_t get##name() const { return info_.name; }      \
  void set##name(std::int64_t v) { info_.name = v; }
#define HALL_PLAYER_ACCESSORS_GOLD(name)                                          \
  double get##name() const { return fromHundredths(info_.name); }                 \
  void set##name(double displayed) { info_.name = toHundredths(displayed); }      \
  std::int64_t get##name##Hundredths() const { return info_.name; }               \
  void set##name##Hundredths(std::int64_t v) { info_.name = v; }
#define HALL_PLAYER_ACCESSORS_TEXT(name)                     \
  const std::string& get##name() const { return info_.name; } \
  void set##name(std::string v) { info_.name = std::move(v); }
#define HALL_PLAYER_ACCESSORS_LIST(name)                        \
  const engine::Value& get##name() const { return info_.name; } \
  void set##name(engine::Value v) { info_.name = std::move(v); }
#define HALL_PLAYER_ACCESSORS_MAP HALL_PLAYER_ACCESSORS_LIST
#define HALL_PLAYER_ACCESSORS(name, kind) HALL_PLAYER_ACCESSORS_##kind(name)
  HALL_PLAYER_FIELDS(HALL_PLAYER_ACCESSORS)
#undef HALL_PLAYER_ACCESSORS

  // By field name. Gold values are the server's hundredths. False for a name
  // that is not a field; a value of the wrong kind is logged and ignored.
  bool setParam(std::string_view name, const engine::Value& value);
  // The field's value (gold as displayed), or absent for a name that is not a field.
  std::optional<engine::Value> getParam(std::string_view name) const;
  static std::optional<Kind> kindOf(std::string_view name);
  static const std::vector<std::string_view>& fieldNames();

  bool isLogin() const { return info_.AccountID != 0; }

  // From a record keyed by incoming wire/web names (aliases) or field names.
  void setInfo(const engine::Value& record);
  // From a record keyed by field names only.
  void setInfo_(const engine::Value& record);

  void reset() { info_ = BaseInfo{}; }

  // Every field to the log under the tag; identifying fields and tokens show
  // only their length.
  void dump(std::string_view tag = "Player") const;

  // The attribute sync: items {m_syncKeyID, m_numberVal, m_strVal}, the key
  // id being the 1-based row of the sync key table (rows {key: field name}).
  // Each value is taken by its field's kind: a number, a text, or a JSON
  // table (an empty list for an empty text). Items whose id has no row or
  // whose JSON is malformed are logged and left out.
  engine::Value attributeSyncRecord(const engine::Value& items, const engine::Value& keyTable) const;
  void applyAttributeSync(const engine::Value& items, const engine::Value& keyTable) {
    setInfo(attributeSyncRecord(items, keyTable));
  }

  // User-centre replies: a bound phone makes the account regular; a bound
  // WeChat account also records the binding as a one-element JSON list
  // (without "type" when the channel has no external login type).
  void applyBindPhoneAck(const engine::Value& ack);
  void applyBindThirdPartyAck(const engine::Value& ack, std::optional<std::int64_t> loginType,
                              std::string_view openid);

 private:
  BaseInfo info_;
};

}  // namespace hall
