/*
 * Plays the hall's side of the shares, so that a client can load details and submit rewards
 * without the real server. The constructor ties request names to handlers, and the handlers work
 * on two pieces of state: a completion count per share and a flag for the phone reward. Submits
 * change them and the next load reports the change. Both are guarded by mutex_, since handlers and
 * a test's queries may run on different threads.
 */
#include "tools/devserver/ShareWorld.h"

#include <string>

#include "app/hall/base/util/ConfigUtil.h"

namespace devserver {

using engine::Value;

// The handlers capture this, so the object must stay alive while the hall can still receive
// requests.
ShareWorld::ShareWorld(DevServer& server) : server_(server) {
  Endpoint& hall = server_.hall();
  hall.on("CS_LoadShareDetail_Req").answer([this](const Received& r) { return detail(r); });
  hall.on("CS_ShareSubmit_Req").answer([this](const Received& r) { return submit(r); });
  hall.on("CS_Share4GoldLoad_Req").reply("CS_Share4GoldLoad_Ack", Value::record({{"m_shareList", Value::list()}}));
  hall.on("CS_Share4PhoneCardLoad_Req").reply("CS_Share4PhoneCardLoad_Ack", [this](const Received&) {
    std::lock_guard lock(mutex_);
    return Value::record({{"m_nGameTime", 3600},
                          {"m_nBindPhone", 1},
                          {"m_nCurState", phoneRewarded_ ? 3 : 1},
                          {"m_nComplete", 2},
                          {"m_shareList", Value::list()}});
  });
  hall.on("CS_Share4PhoneCardSubmit_Req").answer([this](const Received&) { return phoneSubmit(); });
}

std::int64_t ShareWorld::completed(std::int64_t shareId) const {
  std::lock_guard lock(mutex_);
  auto it = completed_.find(shareId);
  return it == completed_.end() ? 0 : it->second;
}

// Reads completed_ without locking, so the caller must hold mutex_, as detail does. Share 3 gets
// the ways 5 and 6 and the reward list 10000, 300, 10001, 3.
Value ShareWorld::detailFields(std::int64_t shareId) const {
  // Share ways of VjoShareCfg2: two buttons per share.
  const std::int64_t firstWay = 2 * shareId - 1;
  auto done = completed_.find(shareId);
  // Names travel in the server's code page.
  return Value::record({{"m_shareName", hall::U2A("分享" + std::to_string(shareId))},
                        {"m_shareReward", Value::list({10000, 100 * shareId, 10001, shareId})},
                        {"m_shareScheme", Value::list({firstWay, firstWay + 1})},
                        {"m_completeCount", done == completed_.end() ? 0 : done->second}});
}

Answer ShareWorld::detail(const Received& r) {
  const std::int64_t id = r.msgs.getInt("m_nShareId");
  std::lock_guard lock(mutex_);
  if (id < 1 || id > 7) return {{{"CS_LoadShareDetail_Ack", Value::record({{"m_nShareId", id}, {"m_result", -1}})}}};
  return {{{"CS_LoadShareDetail_Ack",
            Value::record({{"m_nShareId", id}, {"m_result", 0}, {"m_shareInfo", detailFields(id)}})}}};
}

Answer ShareWorld::submit(const Received& r) {
  const std::int64_t id = r.msgs.getInt("m_nShareId");
  std::lock_guard lock(mutex_);
  // A share not seen before starts at 0 here.
  std::int64_t& done = completed_[id];
  const bool full = id < 1 || id > 7 || done >= kRewardsPerShare;
  // A refused submit leaves the count as it was, so it can be repeated without effect.
  if (!full) ++done;
  return {{{"CS_ShareSubmit_Ack", Value::record({{"m_nShareId", id}, {"m_result", full ? -1 : 0}})}}};
}

Answer ShareWorld::phoneSubmit() {
  std::lock_guard lock(mutex_);
  // Read before the flag is set: the first submit gets 0 and later ones -1.
  const bool first = !phoneRewarded_;
  phoneRewarded_ = true;
  return {{{"CS_Share4PhoneCardSubmit_Ack", Value::record({{"m_result", first ? 0 : -1}})}}};
}

}  // namespace devserver
