/*
 * Applies each pushed notice to three bulletin lists keyed by guid, then tells the rest of the
 * hall through the message bus. The network callback leads into netMsgHandler, which decodes the
 * entries in order, so a later entry sees what an earlier one changed. Once they are done it sorts
 * the board, announces a pop-up if one came, starts the rolling notices and broadcasts the update.
 * Lookups and removals by guid mostly go through lastOf, and positions given by callers count from
 * 1.
 */
#include "app/hall/notice/control/NoticeController.h"

#include <algorithm>
#include <set>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";

using List = BulletinController::List;

// The last entry with the guid.
List::iterator lastOf(List& list, std::string_view guid) {
  // Steps back before reading, so end() is never dereferenced: three entries are tried as 2, 1, 0,
  // and an empty list goes straight to end().
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if ((*it)->guid() == guid) return it;
  }
  return list.end();
}

bool holds(List& list, std::string_view guid) { return lastOf(list, guid) != list.end(); }

// Stable, so equal priorities keep their order: A10, B50, C10 becomes B50, A10, C10.
void sortByPriority(List& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a->priority() > b->priority(); });
}

// The lists that refused a new guid during one notice, logged once each.
struct Refusals {
  // Holds views, not copies; the names passed in are string literals, which outlive it.
  std::set<std::string_view> full;
  // A list of 1023 still admits one more, and 1024 refuses. The insert succeeds only for a name's
  // first refusal, which limits the log to one line per list.
  bool admit(const List& list, std::string_view name) {
    if (list.size() < BulletinController::kMaxBulletins) return true;
    if (full.insert(name).second)
      engine::log::warn("BulletinController:", name, "holds", BulletinController::kMaxBulletins,
                        "bulletins; new ones are dropped");
    return false;
  }
};

}  // namespace

// The network callback captures this, so it must be taken back before the controller goes away.
BulletinController::BulletinController(AppContext& ctx) : ctx_(ctx) {
  ctx_.network->dispatcher().registerNetMsgCallback(
      netOwner_, ConnectionId(kLobby), kNotice,
      [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
  ctx_.bus.addMsgCallBack(busOwner_, MSG_BULLETIN_UPDATE_SUCCESS, [](std::string_view, const MsgArgs&) {
    engine::log::print("BulletinController: bulletins updated");
  });
}

// A message of the wrong shape returns before any list or broadcast is touched. A bad entry is
// only skipped, and the closing steps run even when no entry was usable.
void BulletinController::netMsgHandler(std::string_view name, const engine::Value& msg) {
  if (name != kNotice || !msg.isRecord()) return;
  const engine::Value* entries = msg.find("m_bulletinList");
  if (!entries || !entries->isList()) return;
  bool popUp = false;
  Refusals refusals;
  for (const engine::Value& entry : entries->asList()) {
    if (!entry.isRecord()) continue;
    const std::string text = entry.getString("m_strMsg");
    // The server writes in its code page; the decoder reads UTF-8 only.
    std::optional<engine::Value> object = text.empty() ? std::nullopt : engine::Value::parseJson(A2U(text));
    if (!object || !object->isRecord() || !object->contains("guid")) {
      engine::log::print("BulletinController: skipped an entry that is no bulletin:", text.substr(0, 80));
      continue;
    }
    const std::string guid = Bulletin::textOf((*object)["guid"]);
    // The delete mark sits on the outer entry but the guid inside its JSON. No displayType is read
    // here, so all three lists are searched.
    if (entry.getInt("m_type") == kDelete) {
      deleteBulletinByID(guid);
      removeRollNotice(guid);
      // Withdrawn: it must not pop up any more.
      removeAutoBulletin(guid);
      continue;
    }
    const engine::Value* shown = object->find("displayType");
    // A missing or non-numeric displayType becomes -1 and so lands on the notice board.
    const std::int64_t displayType = shown && shown->isNumber() ? shown->asInt() : -1;
    if (displayType == kRollNotice) {
      // The guid is looked up first, so a repeat on a full list isn't logged as a refusal. A
      // repeat leaves the held bulletin unchanged, unlike on the board.
      if (!holds(rollNotices_, guid) && refusals.admit(rollNotices_, "the rolling-notice list"))
        rollNotices_.insert(rollNotices_.begin(), Bulletin::create(*object));
    } else if (displayType == kPopUp) {
      if (entry.getInt("m_pop") != 1) continue;
      // Set even if the guid is already held or gets refused, so the first pop-up is announced
      // again.
      popUp = true;
      if (!holds(autoBulletins_, guid) && refusals.admit(autoBulletins_, "the pop-up list"))
        autoBulletins_.push_back(Bulletin::create(*object));
    } else {
      bool found = false;
      // No early exit: each entry with this guid is updated in place, and holders of the shared
      // pointer see the new content.
      for (auto& b : bulletins_)
        if (b->guid() == guid) {
          b->setInfo(*object);
          found = true;
        }
      if (!found && refusals.admit(bulletins_, "the notice board")) bulletins_.push_back(Bulletin::create(*object));
    }
  }
  sortBulletin();
  // The list may be empty again by now, if a later entry deleted the pop-up; the message then goes
  // out without a bulletin.
  if (popUp) sendAutoBulletin();
  if (ctx_.rollNotices && !ctx_.rollNotices->started()) ctx_.rollNotices->start();
  ctx_.bus.sendMsg(MSG_BULLETIN_UPDATE_SUCCESS);
}

void BulletinController::removeAutoBulletin(std::string_view guid) {
  if (auto it = lastOf(autoBulletins_, guid); it != autoBulletins_.end()) autoBulletins_.erase(it);
}

void BulletinController::removeRollNotice(std::string_view guid) {
  if (auto it = lastOf(rollNotices_, guid); it != rollNotices_.end()) rollNotices_.erase(it);
}

// No position is a silent no-op, while 0 or one past the size is logged. Position 1 erases index
// 0.
void BulletinController::deleteBulletin(std::optional<std::size_t> position) {
  if (!position) return;
  if (*position < 1 || *position > bulletins_.size()) {
    engine::log::print(kNotFound);
    return;
  }
  bulletins_.erase(bulletins_.begin() + static_cast<std::ptrdiff_t>(*position - 1));
}

void BulletinController::deleteBulletinByID(std::string_view guid) {
  auto it = lastOf(bulletins_, guid);
  if (it == bulletins_.end()) {
    engine::log::print(kNotFound);
    return;
  }
  bulletins_.erase(it);
}

void BulletinController::deleteBulletinByIDs(const std::vector<std::string>& guids) {
  // Going backwards, an erase shifts only entries already checked. The test precedes the
  // decrement, so an empty list ends at once without wrapping.
  for (std::size_t i = bulletins_.size(); i-- > 0;)
    if (std::find(guids.begin(), guids.end(), bulletins_[i]->guid()) != guids.end())
      bulletins_.erase(bulletins_.begin() + static_cast<std::ptrdiff_t>(i));
}

void BulletinController::deleteBulletinByIndexes(std::vector<std::size_t> positions) {
  // Highest first, so a removal never moves a position still to come: with A, B, C, D and
  // positions 1 and 3, removing 1 first would make 3 hit D instead of C. Duplicates are dropped
  // for the same reason.
  std::sort(positions.begin(), positions.end(), std::greater<>());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (std::size_t p : positions) deleteBulletin(p);
}

std::shared_ptr<Bulletin> BulletinController::getBulletin(std::size_t position) const {
  if (position < 1 || position > bulletins_.size()) {
    engine::log::print(kNotFound);
    return nullptr;
  }
  return bulletins_[position - 1];
}

// Searches from the back, so it finds the same entry deleteBulletinByID would remove. A miss
// returns null without logging.
std::shared_ptr<Bulletin> BulletinController::getBulletinByID(std::string_view guid) const {
  for (auto it = bulletins_.rbegin(); it != bulletins_.rend(); ++it)
    if ((*it)->guid() == guid) return *it;
  return nullptr;
}

void BulletinController::sortBulletin() { sortByPriority(bulletins_); }

void BulletinController::sendAutoBulletin() {
  sortByPriority(autoBulletins_);
  if (autoBulletins_.empty()) {
    ctx_.bus.sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG);
    return;
  }
  // The announced bulletin stays in the list until removeAutoBulletin takes it out; calling again
  // before that announces the front one again.
  ctx_.bus.sendMsg(MSG_SHOW_LOBBY_BULLETIN_DLG, autoBulletins_.front()->info());
}

void BulletinController::dumpBulletin() const {
  for (std::size_t i = 0; i < bulletins_.size(); ++i) bulletins_[i]->dump("Bulletin " + std::to_string(i + 1));
}

// Uses the same owners and keys as the constructor's registrations. The lists keep their contents.
void BulletinController::onDestory() {
  ctx_.network->dispatcher().removeNetMsgCallback(netOwner_, ConnectionId(kLobby), kNotice);
  (void)ctx_.bus.removeMsgCallBack(busOwner_, MSG_BULLETIN_UPDATE_SUCCESS);
}

}  // namespace hall
