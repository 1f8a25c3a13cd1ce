#pragma once
// ConnectionUtil: the device's own network reachability, as the host
// reports it with the engine's custom events "NETWORK_CONNECTED_EVENT" and
// "NETWORK_DISCONNECTED_EVENT". It tells its one callback when the believed
// state changes; repeated reports of a state, and every report while no
// callback is set, change nothing. It touches no server connection.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/event/EventDispatcher.h"

namespace hall {

class ConnectionUtil {
 public:
  static constexpr std::string_view NETWORK_CONNECTED_EVENT = "NETWORK_CONNECTED_EVENT";
  static constexpr std::string_view NETWORK_DISCONNECTED_EVENT = "NETWORK_DISCONNECTED_EVENT";
  // Called with one of the two event names.
  using Callback = std::function<void(std::string_view event)>;

  explicit ConnectionUtil(engine::EventDispatcher& events);
  ~ConnectionUtil();
  ConnectionUtil(const ConnectionUtil&) = delete;
  ConnectionUtil& operator=(const ConnectionUtil&) = delete;

  // Installs the two listeners, once; later calls do nothing.
  void init();
  // Replaces the callback; an empty one silences the watcher.
  void setCallback(Callback callback) { callback_ = std::move(callback); }
  bool isConnected() const { return connected_; }

  void onConnected();
  void onDisconnected();

 private:
  engine::EventDispatcher& events_;
  std::shared_ptr<engine::CustomListener> connectedListener_, disconnectedListener_;
  Callback callback_;
  bool connected_ = true;
  bool inited_ = false;
};

}  // namespace hall
