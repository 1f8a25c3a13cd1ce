/*
 * Turns a record from the server into one mail. setInfo() maps each wire key to its field,
 * converts the marked texts with A2U, and then lets applyTemplate() put a design table row in
 * place of title, body and sender. The template step reads fields that the copy loop has just
 * written, so it has to come last. Both setInfo() and setInfo_() write through setParam(), which
 * refuses unknown names, so keys that fit nowhere end as log lines and the field set stays as
 * startValues() laid it down.
 */
#include "app/hall/mail/model/Mail.h"

#include <array>
#include <optional>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"

namespace hall::mail {
namespace {

using engine::Value;

// Field, start value; the order is the record's.
Value startValues() {
  // A field missing here can't be set by name later, as setParam() only overwrites entries that
  // exist. A new field needs its entry here, and one in kWire if the server uses another name for
  // it.
  return Value::record({{"ID", 0},
                        {"Title", ""},
                        {"Content", ""},
                        {"RewardList", Value::list()},
                        {"TemplateInfo", ""},
                        {"SendDate", 0},
                        {"Sender", ""},
                        {"IsTextMail", 0},
                        {"IsTemplateMail", 0},
                        {"IsGroupMail", 0},
                        {"State", 0}});
}

// convert marks the fields whose strings go through A2U. TemplateInfo is left unmarked because
// applyTemplate() converts its parameter string itself; marking both would convert twice.
struct WireName {
  std::string_view wire, field;
  bool convert;
};
constexpr std::array<WireName, 11> kWire{{{"m_ID", "ID", false},
                                          {"m_title", "Title", true},
                                          {"m_content", "Content", true},
                                          {"m_sender", "Sender", true},
                                          {"m_rewardList", "RewardList", false},
                                          {"m_templateInfo", "TemplateInfo", false},
                                          {"m_sendDate", "SendDate", false},
                                          {"m_isTextMail", "IsTextMail", false},
                                          {"m_isTemplateMail", "IsTemplateMail", false},
                                          {"m_isGroupMail", "IsGroupMail", false},
                                          {"m_state", "State", false}}};

// Null means the key is no wire name; setInfo() then tries it as a field name.
const WireName* wireName(std::string_view key) {
  for (const WireName& w : kWire)
    if (w.wire == key) return &w;
  return nullptr;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop below would never end.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a value holding its own placeholder isn't
  // filled again: "@a@" replaced by "x@a@" in "@a@!" gives "x@a@!", and the search resumes at 4.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

Mail::Mail(ConfigUtil* design, const Value& detail) : BaseInfo(startValues()), design_(design) { setInfo(detail); }

bool Mail::setParam(std::string_view name, Value value) {
  Value* field = BaseInfo.asRecord().find(name);
  if (!field) return false;
  *field = std::move(value);
  return true;
}

const Value* Mail::getParam(std::string_view name) const { return BaseInfo.asRecord().find(name); }

void Mail::setInfo(const Value& detail) {
  if (detail.isRecord()) {
    // Later keys win: m_state 1 followed by State 2 leaves 2.
    for (const auto& [key, value] : detail.asRecord()) {
      if (key == "m_extendParams") {
        // Every mail may carry it; no screen reads it.
        (void)A2U(value.isString() ? value.asString() : value.dump());
        engine::log::print(key + " (alias) not found in Mail.BaseInfo, Mail.setInfo()A2U");
      } else if (const WireName* w = wireName(key)) {
        // A value that is no string is stored unconverted, even under a text field.
        setParam(w->field, w->convert && value.isString() ? Value(A2U(value.asString())) : value);
      } else if (!setParam(key, value)) {
        engine::log::print(key + " not found in Mail.BaseInfo, Mail.setInfo()");
      }
    }
  }
  // Runs even when detail is no record, and then works on the fields already held.
  applyTemplate();
}

// Neither converts nor fills the template: a mail given template fields this way keeps its texts
// until applyTemplate() runs.
void Mail::setInfo_(const Value& values) {
  if (!values.isRecord()) return;
  for (const auto& [key, value] : values.asRecord())
    if (!setParam(key, value)) engine::log::print(key + " not found in Mail.BaseInfo, Mail.setInfo_()");
}

std::string Mail::paramText(const Value& value) {
  std::string text;
  if (value.isInt()) {
    text = std::to_string(value.asInt());
  } else if (value.isDouble()) {
    const double d = value.asDouble();
    char buf[40];
    // Whole numbers below 1e15 print without point or exponent: 250.0 gives "250", while "%.14g"
    // would turn 1e14 into "1e+14". 0.5 takes the other branch and gives "0.5".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
      std::snprintf(buf, sizeof buf, "%.0f", d);
    else
      std::snprintf(buf, sizeof buf, "%.14g", d);
    text = buf;
  } else if (value.isString()) {
    text = value.asString();
  } else if (value.isBool()) {
    text = value.asBool() ? "true" : "false";
  } else {
    text = value.dump();
  }
  std::string out;
  out.reserve(text.size());
  // One pass over the source text, so the "&" of an entity just written isn't escaped again: "<"
  // gives "&lt;", not "&amp;lt;".
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

void Mail::applyTemplate() {
  if (getIsTemplateMail() != 1 || !design_) return;
  const Value& info = getTemplateInfo();
  if (!info.isRecord()) return;
  auto table = design_->designTable(kTemplateTable);
  if (!table) {
    engine::log::warn("Mail:", table.error());
    return;
  }
  const Value* row = (*table)->find(std::to_string(info.getInt("m_templateID")));
  if (!row || !row->isRecord()) return;  // keeps what the server sent

  // The whole parameter text is in the server's code page; it is converted
  // once, before decoding, as JSON text must be UTF-8.
  std::optional<Value> params;
  // An empty parameter string is skipped here and causes no warning.
  if (const Value& raw = info["m_strCustomParam"]; raw.isString() && !raw.asString().empty()) {
    params = Value::parseJson(A2U(raw.asString()));
    if (!params) engine::log::warn("Mail: template parameters that are not JSON, mail", getID());
  }
  // Our design tables are UTF-8 already.
  std::string content = row->getString("content");
  // A list such as [1,2] parses but has no names to fill. The body starts from the row each time,
  // so a second run finds its placeholders again.
  if (params && params->isRecord())
    for (const auto& [name, value] : params->asRecord()) replaceAll(content, "@" + name + "@", paramText(value));
  // Written only after the last early return, so a mail without a usable row keeps all three
  // server texts.
  setTitle(row->getString("title"));
  setContent(std::move(content));
  setSender(row->getString("sender"));
}

void Mail::dump(std::string_view tag) const {
  for (const auto& [key, value] : BaseInfo.asRecord())
    engine::log::print(std::string(tag), key, value.isString() ? value.asString() : value.dump());
}

}  // namespace hall::mail
