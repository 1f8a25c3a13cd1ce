/*
 * Plays the mail side of the hall server from one vector kept in memory. The constructor fills it
 * through makeMail and then registers handlers on the hall endpoint, so a client's list, claim,
 * delete and read messages work on the same mails. Changes last as long as the object: a claimed
 * or deleted mail shows up that way in the next list and in the pushed count. Command lines either
 * switch the script that claims and deletes obey or push a message nobody asked for. The mutex
 * guards the box, the script and its code.
 */
#include "tools/devserver/MailWorld.h"

#include <algorithm>

#include "app/hall/base/util/ConfigUtil.h"

namespace devserver {

using engine::Value;

namespace {

Value reward(std::int64_t type, std::int64_t id, std::int64_t num) {
  return Value::record({{"m_type", type}, {"m_id", id}, {"m_num", num}});
}

Value templ(std::int64_t row, std::string params) {
  return Value::record({{"m_templateID", row}, {"m_strCustomParam", hall::U2A(params)}});
}

bool isText(const Value& m) { return m.getInt("m_isTextMail") == 1; }

}  // namespace

Value MailWorld::makeMail(int i) {
  const std::int64_t id = kFirstId + i;
  Value rewards = Value::list();
  Value info = Value::record({{"m_templateID", 0}, {"m_strCustomParam", ""}});
  std::string title = "系统邮件" + std::to_string(i + 1), content = "亲爱的玩家：<br>感谢您的支持。";
  bool text = i % 3 == 0;
  bool templated = false;
  // The mail at i = 1. Its rewards are 100000 of type 1, 50 of type 2, then type 3 with ids 102 to
  // 106 and amounts 2 to 6.
  if (id == kSevenRewards) {
    text = false;
    title = "七重好礼大放送";
    for (std::int64_t k = 0; k < 7; ++k)
      rewards.push_back(k == 0 ? reward(1, 1, 100000) : k == 1 ? reward(2, 2, 50) : reward(3, 100 + k, k));
  } else if (!text) {
    rewards.push_back(reward(1, 1, 1000 * (i + 1)));
    if (i % 2) rewards.push_back(reward(3, 9999, 1));
  }
  const std::pair<int, Value> rows[] = {{4, templ(4, R"({"strPropName":"金钥匙"})")},
                                        {5, templ(11, R"({"strFriendName":"阿明","unYear":2026,"unMonth":12,"unDay":1,)"
                                                      R"("unMoney":250,"unGold":2500})")},
                                        {6, templ(16, R"({"itemName":"玫瑰","itemNum":3,)"
                                                      R"("nickname":"<a href=http://example.com>点我</a>","id":1001})")},
                                        {7, templ(22, R"({"roomId":"8866","strContent":"胜"})")}};
  // The indices differ, so at most one row matches. A match overrides what was built above: mail 4
  // loses its reward of 5000 and becomes a text mail, but keeps its title and content.
  for (const auto& [at, value] : rows)
    if (i == at) {
      info = value;
      templated = true;
      text = true;
      rewards = Value::list();
    }
  // Worked out after the template rows, because they may change text. Mails 0 to 9 start unread;
  // later, i = 16 is a claimed reward mail (3), i = 12 a read text mail (2) and i = 10 a read mail
  // whose reward is still open (2).
  const std::int64_t state = i < 10 ? 1 : (!text && i % 4 == 0) ? 3 : 2;
  return Value::record({{"m_ID", id},
                        {"m_title", hall::U2A(title)},
                        {"m_content", hall::U2A(content)},
                        {"m_sender", hall::U2A("系统")},
                        {"m_rewardList", std::move(rewards)},
                        {"m_templateInfo", std::move(info)},
                        {"m_sendDate", 1766800000 - 3600 * i},
                        {"m_isTextMail", text ? 1 : 0},
                        {"m_isTemplateMail", templated ? 1 : 0},
                        {"m_isGroupMail", i % 5 == 0 ? 1 : 0},
                        {"m_state", state}});
}

MailWorld::MailWorld(DevServer& server) : server_(server) {
  // The box is filled before any handler exists, so no lock is needed here. The handlers capture
  // this and are not taken back, so the object must outlive the messages the server handles.
  for (int i = 0; i < kMails; ++i) box_.push_back(makeMail(i));
  Endpoint& hall = server_.hall();
  hall.on("CS_C2H_GetMailList_Req").answer([this](const Received& r) { return list(r); });
  hall.on("CS_C2H_AcceptMail_Req").answer([this](const Received& r) { return accept(r); });
  hall.on("CS_C2H_DeleteMail_Req").answer([this](const Received& r) { return remove(r); });
  hall.on("CS_C2H_ReadMail_Rep").answer([this](const Received& r) {
    read(r);
    return Answer{};
  });
}

void MailWorld::setScript(Script script, std::int64_t code) {
  std::lock_guard lock(mutex_);
  // Script and code change under one lock, so a refusal never pairs a new script with an old code.
  // The script stays until the next call.
  script_ = script;
  code_ = code;
}

std::optional<std::string> MailWorld::command(std::string_view line) {
  constexpr std::string_view verb = "mails ";
  // The verb includes its space: "mails" alone is left to others, while "mails " with nothing
  // after it gets the error text.
  if (line.substr(0, verb.size()) != verb) return std::nullopt;
  const std::string_view what = line.substr(verb.size());
  if (what == "answer") setScript(Script::Answer);
  else if (what == "refuse") setScript(Script::Refuse);
  else if (what == "silent") setScript(Script::Silent);
  else if (what == "new") pushNewMail();
  else if (what == "brief") pushBrief();
  else return std::string("error: mails takes answer, refuse, silent, new or brief");
  return "ok: mails " + std::string(what);
}

std::vector<Value> MailWorld::box() const {
  std::lock_guard lock(mutex_);
  return box_;
}

// Takes no lock itself: the caller must hold mutex_, which is not recursive. Text mails count
// while unread, reward mails until claimed. A fresh box gives 28: the first ten and 18 later
// reward mails in state 2.
std::int64_t MailWorld::undone() const {
  return std::count_if(box_.begin(), box_.end(), [](const Value& m) {
    return (isText(m) && m.getInt("m_state") == 1) || (!isText(m) && m.getInt("m_state") != 3);
  });
}

void MailWorld::pushNewMail() {
  server_.hall().push("CS_Y2C_NewMailCome_Nty",
                      Value::record({{"m_ntf", Value::record({{"m_mailType", kMailType}, {"m_onlineMailVoucher", kVoucher}})}}));
}

void MailWorld::pushBrief() {
  std::int64_t n;
  {
    // The lock covers the count only and is released before the push.
    std::lock_guard lock(mutex_);
    n = undone();
  }
  server_.hall().push("CS_H2C_MailBrief_Nty", Value::record({{"m_unDoneNum", n}}));
}

Answer MailWorld::list(const Received& r) {
  const std::int64_t page = std::max<std::int64_t>(1, r.msgs.getInt("m_curPage"));
  const std::int64_t size = std::clamp<std::int64_t>(r.msgs.getInt("m_pageSize"), 1, kMaxPerAnswer);
  std::lock_guard lock(mutex_);
  if (script_ == Script::Silent) return {};
  Value::List mails;
  const std::int64_t n = static_cast<std::int64_t>(box_.size());
  // With 45 mails and size 30, page 2 holds indices 30 to 44 and the total is 2 pages. Page 3
  // would start at 60, so its list is empty. The Refuse script does not affect lists.
  for (std::int64_t i = (page - 1) * size; i < std::min(n, page * size); ++i) mails.push_back(box_[i]);
  return {{{"CS_H2C_GetMailList_Ack", Value::record({{"m_curPage", page},
                                                     {"m_list", Value(std::move(mails))},
                                                     {"m_totalPage", (n + size - 1) / size},
                                                     {"m_optCode", 0}})}}};
}

void MailWorld::read(const Received& r) {
  std::lock_guard lock(mutex_);
  // Only state 1 moves to 2, so a claimed mail never falls back to read. This happens under every
  // script.
  for (Value& m : box_)
    if (m.getInt("m_ID") == r.msgs.getInt("m_ID") && m.getInt("m_state") == 1) m["m_state"] = 2;
}

Answer MailWorld::accept(const Received& r) {
  std::lock_guard lock(mutex_);
  if (script_ == Script::Silent) return {};
  if (script_ == Script::Refuse) return {{{"CS_H2C_AcceptMail_Ack", Value::record({{"m_optCode", code_}})}}};
  const bool all = r.msgs.getInt("m_acceptType") == 2;
  const Value& ids = r.msgs["m_acceptIDList"];
  for (Value& m : box_) {
    bool listed = all;
    if (ids.isList())
      for (const Value& id : ids.asList()) listed = listed || id.asInt() == m.getInt("m_ID");
    // Text mails are passed over even when listed, and unknown ids change nothing; the answer is
    // still code 0.
    if (listed && !isText(m)) m["m_state"] = 3;
  }
  return {{{"CS_H2C_AcceptMail_Ack", Value::record({{"m_optCode", 0}})}}};
}

Answer MailWorld::remove(const Received& r) {
  std::lock_guard lock(mutex_);
  if (script_ == Script::Silent) return {};
  if (script_ == Script::Refuse) return {{{"CS_H2C_DeleteMail_Ack", Value::record({{"m_optCode", code_}})}}};
  const bool all = r.msgs.getInt("m_delType") == 2;
  const Value& ids = r.msgs["m_delIDList"];
  // This rule comes before the "all" test, so deleting everything also spares open rewards. Text
  // mails may go even while unread.
  std::erase_if(box_, [&](const Value& m) {
    if (!isText(m) && m.getInt("m_state") != 3) return false;  // unclaimed rewards stay
    if (all) return true;
    if (ids.isList())
      for (const Value& id : ids.asList())
        if (id.asInt() == m.getInt("m_ID")) return true;
    return false;
  });
  return {{{"CS_H2C_DeleteMail_Ack", Value::record({{"m_optCode", 0}})}}};
}

}  // namespace devserver
