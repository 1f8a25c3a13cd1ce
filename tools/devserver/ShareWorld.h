#pragma once
// The hall server's share side: details of share ids 1-7 (a name, a reward
// list and a scheme of share ways), reward submits that answer 0 until a
// share's rewards are used up and -1 from then on, the promote-for-gold
// list, and the phone-credit data with its submit (0 once, then -1).
#include <cstdint>
#include <map>
#include <mutex>

#include "tools/devserver/DevServer.h"

namespace devserver {

class ShareWorld {
 public:
  static constexpr std::int64_t kRewardsPerShare = 1;

  explicit ShareWorld(DevServer& server);
  ShareWorld(const ShareWorld&) = delete;
  ShareWorld& operator=(const ShareWorld&) = delete;

  // Rewards given so far for a share id.
  std::int64_t completed(std::int64_t shareId) const;

 private:
  Answer detail(const Received& r);
  Answer submit(const Received& r);
  Answer phoneSubmit();
  engine::Value detailFields(std::int64_t shareId) const;

  DevServer& server_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::int64_t> completed_;
  bool phoneRewarded_ = false;
};

}  // namespace devserver
