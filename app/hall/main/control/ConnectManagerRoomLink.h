/*
 * Adapts the connection manager to the RoomLink interface, so code written against that interface
 * can reach the scene and game servers without depending on the manager itself.
 */
#pragma once
// The scene-entry service's link over the client's connections.
#include "app/hall/main/control/RoomTotalController.h"

namespace hall {

class ConnectManager;

class ConnectManagerRoomLink final : public RoomLink {
 public:
  explicit ConnectManagerRoomLink(ConnectManager& connections) : connections_(connections) {}

  void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values,
                        std::uint32_t serviceType) override;
  bool connect2GameServer(std::int64_t id, std::string host, std::uint16_t port) override;
  std::optional<SendResult> send2GameServer(std::int64_t id, std::string_view name,
                                            const engine::Value::List& values) override;
  void closeGameConnect(std::int64_t id) override;
  std::optional<bool> getGameClosePassiveness(std::int64_t id) const override;

 private:
  // Borrowed, not owned: the connection manager must outlive this link.
  ConnectManager& connections_;
};

}  // namespace hall
