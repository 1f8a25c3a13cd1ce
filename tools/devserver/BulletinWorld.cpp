/*
 * Builds the hall server's bulletin push from plain pieces. The builders for board, roll and
 * pop-up texts return a JSON object, entry() packs it as a string with its type, pop flag and id,
 * and notice() gathers entries into one message. The same message serves both the default set
 * after a hall login and whatever a test sends through push().
 */
#include "tools/devserver/BulletinWorld.h"

#include "app/hall/base/util/ConfigUtil.h"
#include "tools/devserver/DevServer.h"

namespace devserver::bulletins {

using engine::Value;

// The bulletin is JSON text inside the message, not a nested record, so the client has to parse it
// a second time. The text is dumped first and then converted as a whole to the server's code page.
Value entry(const Value& json, std::int64_t type, std::int64_t pop, std::int64_t id) {
  return Value::record({{"m_strMsg", hall::U2A(json.dump())}, {"m_type", type}, {"m_pop", pop}, {"m_id", id}});
}

// The text goes in exactly as given, with neither dump nor conversion, and is marked as an add so
// that the client tries to read it.
Value malformed(std::string text, std::int64_t id) {
  return Value::record({{"m_strMsg", std::move(text)}, {"m_type", kAdd}, {"m_pop", 0}, {"m_id", id}});
}

Value notice(std::vector<Value> entries) {
  Value list = Value::list();
  for (auto& e : entries) list.push_back(std::move(e));
  return Value::record({{"m_bulletinList", std::move(list)}});
}

// Display type 1 marks the notice board. The sender and time are the same for all, so the order on
// the board is steered by the priority.
Value boardBulletin(std::string guid, std::int64_t priority, std::string title, std::string content,
                    std::int64_t focus) {
  return Value::record({{"guid", std::move(guid)},
                        {"displayType", 1},
                        {"priority", priority},
                        {"title", std::move(title)},
                        {"content", std::move(content)},
                        {"sender", "大厅运营"},
                        {"FocusType", focus},
                        {"ptime", 1767225600}});
}

// Display type 4 is the rolling kind. It has no title or priority, but a play count and the list
// of scenes it is meant for.
Value rollNotice(std::string guid, std::string content, std::int64_t plays, Value gameList) {
  return Value::record({{"guid", std::move(guid)},
                        {"displayType", 4},
                        {"content", std::move(content)},
                        {"playFrequence", plays},
                        {"gameList", std::move(gameList)}});
}

// Display type 2 describes the dialog only. The pop flag belongs to the entry around it, so
// callers pass 1 to entry() as well.
Value popUp(std::string guid, std::int64_t priority, std::string title, std::string content) {
  return Value::record({{"guid", std::move(guid)},
                        {"displayType", 2},
                        {"priority", priority},
                        {"title", std::move(title)},
                        {"content", std::move(content)}});
}

Value defaultNotice() {
  std::vector<Value> e;
  std::int64_t id = 1;
  // Numbers the entries from 1 in the order added, so the ten below get ids 1 to 10. The flag
  // defaults to 0 and only the pop-ups set it.
  auto add = [&](const Value& json, std::int64_t pop = 0) { e.push_back(entry(json, kAdd, pop, id++)); };
  add(boardBulletin("board-1", 50, "新版本上线公告",
                    "<p>亲爱的玩家：</p><p>大厅新版本已经上线，新增每日签到与好友房。</p>"
                    "<p>详情请看<a href=\"https://example.com/notes\">更新说明</a></p>",
                    1));
  add(boardBulletin("board-2", 40, "春节活动",
                    "<p>春节期间每天登录即可领取红包，活动时间为除夕至初七。</p>"));
  add(boardBulletin("board-3", 30, "防沉迷提示", "<p>请合理安排游戏时间，注意休息。</p>"));
  add(boardBulletin("board-4", 20, "客服时间调整", "<p>客服在线时间调整为每天9:00至23:00。</p>"));
  add(boardBulletin("board-5", 10, "服务器维护通知",
                    "<p>本周四凌晨2:00至4:00进行例行维护，届时无法登录。</p>"));
  add(rollNotice("roll-1", "[color=#FFD700]恭喜玩家 开心果[/color] 在百人牛牛中赢得 [color=#FF6040]88888[/color] 金币！",
                 3));
  add(rollNotice("roll-2", "欢迎来到游戏大厅，祝您游戏愉快！", 2));
  // Deliver the pop-ups out of priority order, 5 before 9 before 1, so the client has to sort them
  // itself.
  add(popUp("pop-5", 5, "<b>每日签到</b>", "每天登录签到，连续七天可领取&nbsp;大礼包。"), 1);
  add(popUp("pop-9", 9, "<b>系统公告</b>", "新版本已上线，<br>快来体验全新的游戏大厅！"), 1);
  add(popUp("pop-1", 1, "温馨提示", "请妥善保管您的账号与密码。"), 1);
  return notice(std::move(e));
}

// A single frame holds the whole set, so the client receives all kinds together.
std::vector<std::pair<std::string, Value>> afterHallLogin() { return {{kNotice, defaultNotice()}}; }

void push(Endpoint& hall, std::vector<Value> entries) { hall.push(kNotice, notice(std::move(entries))); }

}  // namespace devserver::bulletins
