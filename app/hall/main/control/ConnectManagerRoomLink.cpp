/*
 * Passes each room-link call straight to the connection manager with its arguments and result
 * unchanged, keeping no state of its own.
 */
#include "app/hall/main/control/ConnectManagerRoomLink.h"

#include <utility>

#include "app/hall/base/network/ConnectManager.h"

namespace hall {

void ConnectManagerRoomLink::send2SceneServer(std::uint32_t atomTypeId, std::string_view name,
                                              const engine::Value::List& values, std::uint32_t serviceType) {
  connections_.send2SceneServer(atomTypeId, name, values, serviceType);
}

// The host is taken by value and moved on, so forwarding adds no further copy.
bool ConnectManagerRoomLink::connect2GameServer(std::int64_t id, std::string host, std::uint16_t port) {
  return connections_.connect2GameServer(id, std::move(host), port);
}

// An empty result is the connection manager's own answer and is passed up as it is, for the caller
// to handle.
std::optional<SendResult> ConnectManagerRoomLink::send2GameServer(std::int64_t id, std::string_view name,
                                                                  const engine::Value::List& values) {
  return connections_.send2GameServer(id, name, values);
}

void ConnectManagerRoomLink::closeGameConnect(std::int64_t id) { connections_.closeGameConnect(id); }

std::optional<bool> ConnectManagerRoomLink::getGameClosePassiveness(std::int64_t id) const {
  return connections_.getGameClosePassiveness(id);
}

}  // namespace hall
