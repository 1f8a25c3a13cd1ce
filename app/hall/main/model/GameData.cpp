/*
 * Turns account records into stored values and back, keeps the bounded account list, and makes
 * guest passwords. Loading passes each list item through fromValue and saving uses toValue, so the
 * two must agree on field names. Password characters are picked by draw, which takes its words
 * from randomWord.
 */
#include "app/hall/main/model/GameData.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <stdexcept>

#include "app/hall/base/define/Macro.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

// An exception leaves the function when both sources fail, so no password is ever built from the
// zero that w starts with.
std::uint32_t randomWord() {
  std::uint32_t w = 0;
  auto* p = reinterpret_cast<unsigned char*>(&w);
  if (RAND_bytes(p, sizeof w) == 1) return w;
  if (::getrandom(p, sizeof w, 0) == static_cast<ssize_t>(sizeof w)) return w;
  throw std::runtime_error("no random source for the guest password");
}

// r(lo, hi), both included, every value equally likely (rejection).
std::size_t draw(std::size_t lo, std::size_t hi) {
  const std::uint64_t span = hi - lo + 1;
  // Words at or above the largest multiple of span are drawn again, since they would favour the
  // low results. For span 36 the limit is 4294967292, so four of the 2^32 words are refused. A
  // call needs lo <= hi: hi = lo - 1 would make span 0 and divide by it.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  for (;;) {
    std::uint64_t w = randomWord();
    if (w < limit) return lo + static_cast<std::size_t>(w % span);
  }
}

}  // namespace

engine::Value AccountRecord::toValue() const {
  engine::Value v = engine::Value::record({{"account", account},
                                           {"password", password},
                                           {"time", time},
                                           {"nick", nick},
                                           {"tell", tell},
                                           {"loginType", loginType}});
  if (isVisitor) v["_isVisitor"] = *isVisitor;
  if (accountID) v["accountID"] = *accountID;
  return v;
}

std::optional<AccountRecord> AccountRecord::fromValue(const engine::Value& v) {
  if (!v.isRecord() || !v["account"].isString()) return std::nullopt;
  AccountRecord r;
  r.account = v.getString("account");
  r.password = v.getString("password");
  r.time = v.getInt("time");
  r.nick = v.getString("nick");
  r.tell = v.getString("tell");
  r.loginType = v.getString("loginType", kZxr);
  if (v["_isVisitor"].isBool()) r.isVisitor = v["_isVisitor"].asBool();
  if (v["accountID"].isNumber()) r.accountID = v["accountID"].asInt();
  return r;
}

engine::Value AccountData::getData() const {
  engine::Value list = engine::Value::list();
  for (const AccountPtr& r : data_) list.push_back(r->toValue());
  return list;
}

void AccountData::updateData(const engine::Value& data) {
  if (data.isNull()) return;
  if (!data.isList()) {
    engine::log::warn("AccountData: stored accounts are not a list, ignored");
    return;
  }
  std::vector<AccountPtr> records;
  for (const engine::Value& item : data.asList()) {
    if (auto r = AccountRecord::fromValue(item)) {
      records.push_back(std::make_shared<AccountRecord>(std::move(*r)));
    } else {
      engine::log::warn("AccountData: a stored record without an account, dropped");
    }
  }
  // Replaced only once the new list is complete. The current record is left alone, so it may no
  // longer be in the list.
  data_ = std::move(records);
}

void AccountData::addAccount(AccountPtr record) {
  data_.push_back(std::move(record));
  if (data_.size() > kMaxAccounts) data_.erase(data_.begin());
}

std::string AccountData::generateGuestPwd() {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  auto nth = [](std::size_t i) { return kAlphabet[i - 1]; };
  char digit = nth(draw(1, 10));
  char letter = nth(draw(11, 36));
  // Two places are kept back for the digit and the letter inserted below: lengths 8 to 18 give 6
  // to 16 here. The inserts start at index 1, so the smallest n has to be 1 or more.
  std::size_t n = draw(static_cast<std::size_t>(GlobalDefine::USER_PWD_LEN.min - 2), static_cast<std::size_t>(GlobalDefine::USER_PWD_LEN.max - 2));
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(nth(draw(1, 36)));
  s.insert(draw(1, s.size()), 1, digit);
  s.insert(draw(1, s.size()), 1, letter);
  return s;
}

}  // namespace hall
