/*
 * Adapts ConnectManager to the NetLink interface: each override passes its arguments to the
 * manager's method of the same name and hands back any result unchanged. The link keeps no state
 * of its own, so side effects such as the reconnect after a failed send happen in the manager.
 */
#pragma once
// The dispatcher's view of the connections, served by the connection manager.
#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/TotalController.h"

namespace hall {

class ConnectManagerLink final : public NetLink {
 public:
  explicit ConnectManagerLink(ConnectManager& manager) : manager_(manager) {}

  std::optional<SendResult> send2Server(std::string_view id, std::string_view name,
                                        const engine::Value::List& values) override {
    return manager_.send2Server(id, name, values);
  }
  void disConnectSvr(std::string_view id) override { manager_.disConnectSvr(id); }
  void send2SceneServer(std::uint32_t atomTypeId, std::string_view name, const engine::Value::List& values,
                        std::uint32_t serviceType) override {
    manager_.send2SceneServer(atomTypeId, name, values, serviceType);
  }
  std::vector<DecodedMessage> parseByteStringPackets(const ConnectionId& id, std::string_view bytes) const override {
    return manager_.parseByteStringPackets(id, bytes);
  }
  bool isReconnecting() const override { return manager_.isReconnecting(); }
  // Without a reconnect under way this does nothing, so a repeated call broadcasts no second
  // outcome.
  void finishReconnect(bool success) override { manager_.finishReconnect(success); }

 private:
  // Not owned; the manager must outlive this link.
  ConnectManager& manager_;
};

}  // namespace hall
