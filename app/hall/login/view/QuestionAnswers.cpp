/*
 * Turns server data and tables into option texts for the player, and a chosen text back into the
 * answer to send. Each option builder fills a display list and a lookup from text to answer, which
 * answerFor reads. Malformed input gives empty or partial results instead of an error.
 */
#include "app/hall/login/view/QuestionAnswers.h"

#include "engine/base/WholeNumber.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace hall::question {
namespace {

// Table keys are text: 11 and 11.0 both give "11", while 11.5 gives an empty string, which matches
// no row.
std::string idText(const engine::Value& id) {
  if (id.isInt()) return std::to_string(id.asInt());
  if (id.isDouble() && id.asDouble() == static_cast<double>(static_cast<std::int64_t>(id.asDouble())))
    return std::to_string(static_cast<std::int64_t>(id.asDouble()));
  if (id.isString()) return id.asString();
  return {};
}

bool isZero(const engine::Value& v) {
  return (v.isInt() && v.asInt() == 0) || (v.isDouble() && v.asDouble() == 0);
}

std::optional<std::int64_t> number(std::string_view text) { return engine::parseWholeNumber(text); }

}  // namespace

// History 0, -1 gives right, wrong, then the neutral frame for the remaining places. Entries
// beyond kMarkCount are ignored.
std::array<std::string_view, kMarkCount> markFrames(const std::vector<std::int64_t>& history) {
  std::array<std::string_view, kMarkCount> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i >= history.size()) out[i] = kNone;
    else if (history[i] == 0) out[i] = kRight;
    else if (history[i] == -1) out[i] = kWrong;
    else out[i] = kNone;
  }
  return out;
}

std::vector<std::int64_t> parseHistory(std::string_view text) {
  std::vector<std::int64_t> out;
  if (text.empty()) return out;
  auto v = engine::Value::parseJson(text);
  if (!v || !v->isList()) return out;
  for (const auto& e : v->asList())
    out.push_back(e.isInt() ? e.asInt() : 1);  // not a mark: drawn grey
  return out;
}

// Unknown text and an empty stored answer both count as no answer.
std::optional<std::string> Options::answerFor(std::string_view text) const {
  auto it = lookup.find(text);
  if (it == lookup.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

Options regionOptions(const engine::Value& entries, const engine::Value* cityTable) {
  Options out;
  if (!entries.isList()) return out;
  // One entry with a zero second id drops the second name from all entries, so the options stay at
  // the same level.
  bool noCities = false;
  for (const auto& e : entries.asList())
    if (e.isList() && e.asList().size() > 1 && isZero(e.asList()[1])) noCities = true;
  for (const auto& e : entries.asList()) {
    std::string text;
    if (e.isList() && e.asList().size() > 1) {
      const auto& ids = e.asList();
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i == 1 && noCities) continue;
        const engine::Value* row = nullptr;
        if (cityTable && cityTable->isRecord()) {
          std::string key = idText(ids[i]);
          if (!key.empty() && cityTable->contains(key)) row = &(*cityTable)[key];
        }
        if (row && row->isRecord()) text += row->getString("AreaName");
      }
    }
    out.texts.push_back(text);
    // The answer is the entry's own JSON. If two entries give the same text, both are listed but
    // the later answer wins.
    out.lookup[text] = e.toJson().dump();
  }
  return out;
}

// The no-game choice comes first and answers "0"; the others answer with their table key.
Options gameOptions(const engine::Value* gameTable) {
  Options out;
  out.texts.emplace_back(kNoGame);
  out.lookup[std::string(kNoGame)] = "0";
  if (!gameTable || !gameTable->isRecord()) return out;
  for (const auto& field : gameTable->asRecord()) {
    if (!field.value.isRecord()) continue;
    std::string name = field.value.getString("game");
    out.texts.push_back(name);
    out.lookup[name] = field.key;
  }
  return out;
}

Options rangeOptions() {
  Options out;
  for (int j = 1; j <= 4; ++j) {
    // For j = 2 the text is "6-12" and the answer "2".
    std::string text = std::to_string(6 * (j - 1)) + "-" + std::to_string(6 * j);
    out.texts.push_back(text);
    out.lookup[text] = std::to_string(j);
  }
  return out;
}

int daysInMonth(int month) {
  switch (month) {
    // The answer carries no year, so February allows 29.
    case 2: return 29;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

std::optional<std::string> timeAnswer(std::string_view month, std::string_view day, std::string_view option) {
  auto m = number(month), d = number(day), o = number(option);
  if (!m || !d || !o) return std::nullopt;
  // The ordered type keeps month, day, option in this order; the default JSON object would sort
  // the keys.
  nlohmann::ordered_json j;
  j["month"] = *m;
  j["day"] = *d;
  j["option"] = *o;
  return j.dump();
}

}  // namespace hall::question
