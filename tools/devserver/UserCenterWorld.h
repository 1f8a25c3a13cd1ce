#pragma once
// The hall server's user centre beside the accounts: avatars 1-20 (the new
// one pushed by attribute sync before the answer, any other id refused),
// avatar frames 0-9, the ID-card binding (18 characters, digits with an
// optional final X, and a name), the three exchanges with the older
// platform, and the logout reports it heard, by hall connection.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tools/devserver/DevServer.h"

namespace devserver {

class UserCenterWorld {
 public:
  static constexpr std::int64_t kRefused = -1;
  static constexpr std::int64_t kFrames = 10;

  explicit UserCenterWorld(DevServer& server);
  UserCenterWorld(const UserCenterWorld&) = delete;
  UserCenterWorld& operator=(const UserCenterWorld&) = delete;

  // Hall connections whose logout report arrived, in order.
  std::vector<int> logouts() const;
  // The ID card bound on a hall connection, if one was.
  bool idBound(int connection) const;

 private:
  Answer avatar(const Received& r);
  Answer frame(const Received& r);
  Answer idCard(const Received& r);

  mutable std::mutex mutex_;
  std::vector<int> logouts_;
  std::map<int, bool> idCards_;
};

}  // namespace devserver
