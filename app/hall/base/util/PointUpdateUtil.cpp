/*
 * Reads the stored JSON record into version fields and builds it again from those fields on
 * writing. Each id and its version share one text, "id:version", which is split on reading and
 * joined on writing. A fold parses the announced objects, reads the record, raises the versions
 * that are behind and writes the result. The device id has to be set before read() or write(),
 * since both may put it into the record, and only write() touches the preferences.
 */
#include "app/hall/base/util/PointUpdateUtil.h"

#include <charconv>
#include <optional>
#include <utility>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/util/PointInfo.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/Preferences.h"

namespace hall {
namespace {

using engine::Value;

// "id:version" split at its last ":" (device ids may hold colons).
std::pair<std::string, std::optional<std::int64_t>> splitVersion(const Value& v) {
  // "aa:bb:2" gives "aa:bb" and 2. Text without a colon is all id with no version, and a value
  // that is not a string gives an empty id with no version.
  if (!v.isString()) return {"", std::nullopt};
  const std::string& text = v.asString();
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return {text, std::nullopt};
  return {text.substr(0, colon), engine::parseWholeNumber(std::string_view(text).substr(colon + 1))};
}

std::optional<std::int64_t> versionIn(const Value& object, const std::string& id) {
  const Value* v = object.isRecord() ? object.find(id) : nullptr;
  if (!v || !v->isNumber()) return std::nullopt;
  // A double passes only when it is whole: 3.0 counts as version 3, while 3.5 is treated as no
  // version.
  if (v->isDouble() && v->asDouble() != static_cast<double>(static_cast<std::int64_t>(v->asDouble())))
    return std::nullopt;
  return v->asInt();
}

// Falls back to an empty object, in which no id is found, so a malformed part of the description
// leaves its stored version as it was and the other parts still count.
Value objectOf(const std::string& json, std::string_view what) {
  auto v = Value::parseJson(json);
  if (v && v->isRecord()) return *v;
  engine::log::warn("PointUpdateUtil: the description's", what, "is not a JSON object");
  return Value::record();
}

}  // namespace

PointUpdateUtil::PointUpdateUtil(engine::Preferences& prefs, std::string channel, const Player* player)
    : prefs_(prefs), player_(player), channel_(std::move(channel)) {}

std::string PointUpdateUtil::accountText() const { return player_ ? std::to_string(player_->getAccountID()) : ""; }

Value PointUpdateUtil::read() {
  std::optional<Value> stored;
  // Text that does not parse leaves this empty and leads to the default without a warning; the
  // warning below is for valid JSON of another kind, such as a list.
  if (prefs_.contains(keyName)) stored = Value::parseJson(prefs_.getString(keyName));
  if (stored && stored->isRecord()) {
    data_ = *stored;
  } else {
    if (stored) engine::log::warn("PointUpdateUtil: the stored record is not a JSON object; the default stands in");
    // The default starts the total at 0 but the channel, the device and a known account at 1.
    data_ = Value::record({{"totalversion", 0}, {"channelversion", channel_ + ":1"}, {"setversion", imei_ + ":1"}});
    if (player_) data_["useridversion"] = accountText() + ":1";
  }
  const Value& rec = data_;  // const lookups add no fields
  const Value& total = rec["totalversion"];
  totalv_ = total.isNumber() ? static_cast<std::int64_t>(total.asDouble()) : 0;
  // A missing or unreadable version counts as 0, so any positive announced version will raise it.
  channelv_ = splitVersion(rec["channelversion"]).second.value_or(0);
  imeiv_ = splitVersion(rec["setversion"]).second.value_or(0);
  uidv_ = splitVersion(rec["useridversion"]).second.value_or(0);
  return data_;
}

Value PointUpdateUtil::getData() {
  read();
  // Looked up as const, because a plain lookup could add the field to the record that is about to
  // be sent.
  const Value& uid = std::as_const(data_)["useridversion"];
  // Only the body changes: uidv_ stays as read() set it and nothing is stored.
  if ((!uid.isString() || uid.asString().empty()) && player_) data_["useridversion"] = accountText() + ":1";
  return data_;
}

void PointUpdateUtil::write() {
  Value rec = Value::record({{"totalversion", totalv_},
                             {"channelversion", channel_ + ":" + std::to_string(channelv_)},
                             {"setversion", imei_ + ":" + std::to_string(imeiv_)}});
  // The account is written only with a version above 0 and a player at hand; otherwise the new
  // record has no account field, even if the old one did.
  if (uidv_ > 0 && player_) rec["useridversion"] = accountText() + ":" + std::to_string(uidv_);
  prefs_.setString(keyName, rec.dump());
  if (!prefs_.flush()) engine::log::warn("PointUpdateUtil: the record is not on disk yet");
  // The fields are the current state even when the flush failed, so data_ follows them either way.
  data_ = std::move(rec);
}

void PointUpdateUtil::fold(engine::Preferences& prefs, std::string channel, std::string deviceId, const Player* player,
                           const PointInfo& point) {
  const Value channels = objectOf(point.channelv, "channelv");
  const Value devices = objectOf(point.setv, "setv");
  const std::optional<Value> accounts =
      point.uidv ? std::optional<Value>(objectOf(*point.uidv, "uidv")) : std::nullopt;
  PointUpdateUtil util(prefs, std::move(channel), player);
  // Must come before read(), whose default record contains the device id.
  util.setImei(std::move(deviceId));
  const Value rec = util.read();
  if (point.totalv > util.getTotalV()) util.setTotalV(point.totalv);
  // The id comes from the stored field and is looked up in the announced object. With "aa:bb:2"
  // stored and 9 announced for "aa:bb" the version becomes 9; an equal or lower one, or an id that
  // is not announced, changes nothing.
  auto raise = [&](const Value& field, const Value& announced, std::int64_t current, auto set) {
    auto [id, version] = splitVersion(field);
    if (auto v = versionIn(announced, id); v && *v > current) set(*v);
  };
  raise(rec["channelversion"], channels, util.channelV(), [&](std::int64_t v) { util.setChannelV(v); });
  raise(rec["setversion"], devices, util.imeiV(), [&](std::int64_t v) { util.setImeiV(v); });
  // Needs an account on both sides: one announced, and one in the record, which the default has
  // only when there is a player.
  if (accounts && rec.contains("useridversion"))
    raise(rec["useridversion"], *accounts, util.uidV(), [&](std::int64_t v) { util.setUidV(v); });
  util.write();
}

}  // namespace hall
