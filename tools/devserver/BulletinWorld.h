#pragma once
// The hall server's bulletins: CS_H2C_Bulletin_Nty, the one push that
// adds, changes and deletes them. After a hall login the default world
// sends five notice-board bulletins, two rolling notices for the hall
// (scene 0) and three pop-ups (priorities 5, 9 and 1). Tests push the
// rest through push(): adds, modifies, deletes, malformed entries, a full
// list. Texts travel in the server's code page.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Value.h"

namespace devserver {

class Endpoint;

namespace bulletins {

inline constexpr const char* kNotice = "CS_H2C_Bulletin_Nty";
inline constexpr std::int64_t kAdd = 0, kDelete = 1, kModify = 2;
inline constexpr std::size_t kMaxEntries = 1024;

// One PstBulletinInfo: the JSON object (UTF-8 here) as the server writes it.
engine::Value entry(const engine::Value& json, std::int64_t type = kAdd, std::int64_t pop = 0, std::int64_t id = 0);
// An entry whose text is not JSON.
engine::Value malformed(std::string text, std::int64_t id = 0);
engine::Value notice(std::vector<engine::Value> entries);

// The JSON of the default world's bulletins.
engine::Value boardBulletin(std::string guid, std::int64_t priority, std::string title, std::string content,
                            std::int64_t focus = 0);
engine::Value rollNotice(std::string guid, std::string content, std::int64_t plays,
                         engine::Value gameList = engine::Value::list({0}));
engine::Value popUp(std::string guid, std::int64_t priority, std::string title, std::string content);

// The default world's notice after a hall login.
engine::Value defaultNotice();
// The frames a hall login adds (for LoginWorld::setAfterHallLogin).
std::vector<std::pair<std::string, engine::Value>> afterHallLogin();

// To every hall client connected now.
void push(Endpoint& hall, std::vector<engine::Value> entries);

}  // namespace bulletins
}  // namespace devserver
