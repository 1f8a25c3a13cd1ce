/*
 * Answers user-centre requests on the hall endpoint by name, either with a fixed reply or through
 * a handler that checks the fields and builds the frames to send back. Constructing the object is
 * all the set-up there is, and it must outlive the serving of requests because the handlers
 * capture it. Logout reports and ID-card bindings are the only state kept, both by connection and
 * behind one mutex, since handlers and the reading test may run on different threads.
 */
#include "tools/devserver/UserCenterWorld.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace devserver {
namespace {

using engine::Value;

// The avatar's row of the player's base attributes (1-based).
constexpr std::int64_t kFaceKey = 5;
constexpr std::int64_t kFirstAvatar = 1, kLastAvatar = 20;
constexpr std::size_t kIdCardLength = 18;

Answer one(std::string name, Value fields) { return Answer{{{std::move(name), std::move(fields)}}}; }

// Checks the shape alone, with no checksum: 17 digits and then a digit or X. The length test comes
// first, so back() never meets an empty string. The casts are needed because isdigit is undefined
// for negative char values.
bool idCardShape(const std::string& id) {
  if (id.size() != kIdCardLength) return false;
  for (std::size_t i = 0; i + 1 < id.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(id[i]))) return false;
  const char last = id.back();
  return std::isdigit(static_cast<unsigned char>(last)) || last == 'X' || last == 'x';
}

}  // namespace

UserCenterWorld::UserCenterWorld(DevServer& server) {
  Endpoint& hall = server.hall();
  hall.on("CS_C2H_ChangeAvatar_Req").answer([this](const Received& r) { return avatar(r); });
  hall.on("CS_C2H_ChangeAvatarFame_Req").answer([this](const Received& r) { return frame(r); });
  hall.on("CS_C2H_BindIDCard_Req").answer([this](const Received& r) { return idCard(r); });
  hall.on("CS_C2H_ExchangeRes2OldPlatform_1_Req").reply("CS_H2C_ExchangeRes2OldPlatform_1_Ack",
                                                        Value::record({{"m_nRetCode", 0}}));
  hall.on("CS_C2H_ExchangeRes2OldPlatform_2_Req").reply("CS_H2C_ExchangeRes2OldPlatform_2_Ack",
                                                        Value::record({{"m_nRetCode", 0}}));
  hall.on("CS_C2H_GetExchangeRes2OldPlatformOrder_Req")
      .reply("CS_H2C_GetExchangeRes2OldPlatformOrder_Ack", Value::record({{"m_nRetCode", 0}}));
  // The report is noted and answered with no frames.
  hall.on("CS_C2H_LogoutRep").answer([this](const Received& r) {
    std::lock_guard lock(mutex_);
    logouts_.push_back(r.connection);
    return Answer{};
  });
}

std::vector<int> UserCenterWorld::logouts() const {
  std::lock_guard lock(mutex_);
  return logouts_;
}

bool UserCenterWorld::idBound(int connection) const {
  std::lock_guard lock(mutex_);
  auto it = idCards_.find(connection);
  return it != idCards_.end() && it->second;
}

Answer UserCenterWorld::avatar(const Received& r) {
  const std::int64_t id = r.msgs.getInt("m_nNewAvatarID");
  // The ack repeats the requested id even when it is refused.
  auto ack = [id](std::int64_t code) {
    return std::pair<std::string, Value>("CS_H2C_ChangeAvatar_Ack",
                                         Value::record({{"m_nRetCode", code}, {"m_nNewAvatarID", id}}));
  };
  // External-platform avatars need a cloud upload this world does not keep.
  if (r.msgs.getInt("m_nOptType") != 0 || id < kFirstAvatar || id > kLastAvatar) return Answer{{ack(kRefused)}};
  Value item = Value::record({{"m_syncKeyID", kFaceKey}, {"m_numberVal", id}, {"m_strVal", ""}});
  Answer out;
  out.frames.emplace_back("CS_H2C_SyncBaseAttr_Nty", Value::record({{"m_syncAttrList", Value::list({item})}}));
  out.frames.push_back(ack(0));
  return out;
}

Answer UserCenterWorld::frame(const Received& r) {
  const std::int64_t id = r.msgs.getInt("m_nNewAvatarFrameID");
  // The upper bound is exclusive: 9 is accepted and 10 refused. Unlike avatars, frames start at 0.
  const std::int64_t code = id >= 0 && id < kFrames ? 0 : kRefused;
  return one("CS_H2C_ChangeAvatarFame_Ack", Value::record({{"m_nRetCode", code}, {"m_nNewAvatarFrameID", id}}));
}

Answer UserCenterWorld::idCard(const Received& r) {
  // A refused card writes nothing, so an earlier binding on the connection stays.
  const bool ok = idCardShape(r.msgs.getString("m_strIDCard")) && !r.msgs.getString("m_strRealName").empty();
  if (ok) {
    std::lock_guard lock(mutex_);
    idCards_[r.connection] = true;
  }
  return one("CS_H2C_BindIDCard_Ack", Value::record({{"m_nRetCode", ok ? 0 : kRefused}}));
}

}  // namespace devserver
