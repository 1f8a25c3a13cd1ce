/*
 * Turns the server's JSON object for a bulletin into a record with a fixed set of fields. The
 * record starts with every field at its default, and setParam refuses names that are not there, so
 * the set of keys never grows through setInfo or setInfo_. setInfo translates each server key
 * through two alias tables, tries the rest as field names, and finally splits the rewards text
 * into a list.
 */
#include "app/hall/notice/model/Notice.h"

#include <array>
#include <utility>

#include "engine/base/Log.h"

namespace hall {
namespace {

// One server key and the record field it fills. The two differ mostly in case, but "Hyperlink"
// goes to ImageHyperLink.
struct Alias {
  std::string_view key, field;
};

// Stored as they come.
constexpr std::array kPlain{
    Alias{"start", "Start"},
    Alias{"finish", "Finish"},
    Alias{"type", "Type"},
    Alias{"priority", "Priority"},
    Alias{"rewards", "Rewards"},
    Alias{"platform", "Platform"},
    Alias{"showType", "ShowType"},
    Alias{"showTime", "ShowTime"},
    Alias{"endShowTime", "EndShowTime"},
    Alias{"displayFrequence", "DisplayFrequence"},
    Alias{"gameList", "GameList"},
    Alias{"playFrequence", "PlayFrequence"},
    // The server still sends it; the record has no such field.
    Alias{"icon", "Icon"},
};

// Server texts.
constexpr std::array kConverted{
    Alias{"guid", "Guid"},
    Alias{"title", "Title"},
    Alias{"content", "Content"},
    Alias{"ptime", "Ptime"},
    Alias{"sender", "Sender"},
    Alias{"imageUrl", "ImageUrl"},
    Alias{"Hyperlink", "ImageHyperLink"},
    Alias{"button1Text", "Button1Text"},
    Alias{"button1Url", "Button1Url"},
    Alias{"button2Text", "Button2Text"},
    Alias{"button2Url", "Button2Url"},
};

// A plain scan that returns null when the key is not in the table; callers use that to fall
// through to the next rule.
template <std::size_t N>
const Alias* aliasOf(const std::array<Alias, N>& table, std::string_view key) {
  for (const Alias& a : table)
    if (a.key == key) return &a;
  return nullptr;
}

}  // namespace

// Expands the field list into one assignment per field, with the field's name as its key. A field
// added to the list gets its default here without further change.
engine::Value Bulletin::baseInfo() {
  engine::Value info = engine::Value::record();
#define HALL_BULLETIN_DEFAULT(name, def) info[#name] = def;
  HALL_BULLETIN_FIELDS(HALL_BULLETIN_DEFAULT)
#undef HALL_BULLETIN_DEFAULT
  return info;
}

// Null gives an empty text instead of the word null. A text is returned without the quotes that
// dump() would add.
std::string Bulletin::textOf(const engine::Value& v) {
  if (v.isString()) return v.asString();
  if (v.isNull()) return {};
  return v.dump();
}

Bulletin::Bulletin(const engine::Value& object) : info_(baseInfo()) { setInfo(object); }

// A priority sent as text, such as "5", counts as 0, because only a number is accepted.
double Bulletin::priority() const {
  const engine::Value& p = getPriority();
  return p.isNumber() ? p.asDouble() : 0;
}

// Looks the field up without creating it, which keeps unknown server keys out of the record.
bool Bulletin::setParam(std::string_view field, engine::Value value) {
  engine::Value* slot = info_.asRecord().find(field);
  if (!slot) return false;
  *slot = std::move(value);
  return true;
}

const engine::Value* Bulletin::getParam(std::string_view field) const { return info_.asRecord().find(field); }

// May be called again on a filled bulletin: fields whose keys are missing keep their values.
// Anything but a record changes nothing.
void Bulletin::setInfo(const engine::Value& object) {
  if (!object.isRecord()) return;
  for (const auto& [key, value] : object.asRecord()) {
    if (const Alias* a = aliasOf(kPlain, key)) {
      if (!setParam(a->field, value))
        engine::log::print(key + " (alias) not found in Bulletin.BaseInfo, Bulletin.setInfo()");
    } else if (const Alias* c = aliasOf(kConverted, key)) {
      if (!setParam(c->field, engine::Value(textOf(value))))
        engine::log::print(key + " (alias) not found in Bulletin.BaseInfo, Bulletin.setInfo()A2U");
    } else if (!setParam(key, value)) {
      engine::log::print(key + " not found in Bulletin.BaseInfo, Bulletin.setInfo()");
    }
  }
  // Runs after all keys are stored. If no new rewards came, the field already holds a list and the
  // call does nothing.
  transRewards();
}

// Does not make texts of numbers and does not split rewards; values are stored exactly as given.
void Bulletin::setInfo_(const engine::Value& object) {
  if (!object.isRecord()) return;
  for (const auto& [key, value] : object.asRecord())
    if (!setParam(key, value)) engine::log::print(key + " not found in Bulletin.BaseInfo, Bulletin.setInfo_()");
}

void Bulletin::transRewards() {
  const engine::Value& rewards = getRewards();
  if (!rewards.isString() || rewards.asString().size() <= 2) return;
  const std::string text = rewards.asString();
  engine::Value items = engine::Value::list();
  std::size_t from = 0;
  // For "1,100;2,5" the first pass takes 0 to 5, "1,100", and the second starts at 6 and runs to
  // the end, 9. Then from is 10 and the loop stops.
  while (from <= text.size()) {
    std::size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(from, end - from);
    // Empty pieces, as from a trailing ';', give no reward.
    if (!item.empty()) {
      const std::size_t comma = item.find(',');
      // Without a comma the whole piece becomes the id and the number stays empty. With more than
      // one, "1,100,9" keeps only "100" as the number.
      std::string id = item.substr(0, comma);
      std::string num = comma == std::string::npos ? std::string() : item.substr(comma + 1);
      const std::size_t more = num.find(',');
      if (more != std::string::npos) num.resize(more);
      items.push_back(engine::Value::record({{"m_id", std::move(id)}, {"m_num", std::move(num)}}));
    }
    from = end + 1;
  }
  setRewards(std::move(items));
}

void Bulletin::dump(std::string_view label) const {
  engine::log::print(std::string(label) + ":");
  for (const auto& [key, value] : info_.asRecord()) engine::log::print("  " + key + " = " + value.dump());
}

}  // namespace hall
