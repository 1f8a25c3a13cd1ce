#pragma once
// The network half of the hall core: the message registry, the connections,
// the dispatcher with its heartbeat, the network-state watcher and the web
// client, created together when the hall core loads and polled by the
// frame loop. Decoded messages flow connection manager -> dispatcher.
#include <memory>

#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/ConnectManagerLink.h"
#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/network/DesktopNetworkWatcher.h"
#include "app/hall/base/network/NetworkEnv.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/TotalController.h"
#include "engine/network/HttpClient.h"
#include "engine/network/Resolver.h"

namespace engine {
class Director;
class FileUtils;
}  // namespace engine

namespace hall {

struct GlobalConf;
class MsgEvent;

class NetworkCore {
 public:
  // http: the program's client (polled here too, which is harmless); null
  // makes one of its own.
  NetworkCore(engine::Director& director, const engine::FileUtils& files, const GlobalConf& conf, MsgEvent& bus,
              DispatcherServices services = {}, engine::HttpClient* http = nullptr);
  ~NetworkCore();
  NetworkCore(const NetworkCore&) = delete;
  NetworkCore& operator=(const NetworkCore&) = delete;

  Protocol& protocol() { return protocol_; }
  ConnectManager& connections() { return connections_; }
  TotalController& dispatcher() { return dispatcher_; }
  engine::HttpClient& http() { return *http_; }
  // What the sockets share; the application fills in the device's answers.
  NetworkEnv& env() { return env_; }
  // False when not even the packaged message catalogue loaded whole.
  bool catalogueWhole() const { return catalogueWhole_; }
  // The device's network state; scene bases take its one callback.
  ConnectionUtil& connectionState() { return connectionState_; }

 private:
  engine::SystemResolver resolver_;
  NetworkEnv env_;
  Protocol protocol_;
  ConnectManager connections_;
  ConnectManagerLink link_;
  TotalController dispatcher_;
  ConnectionUtil connectionState_;
  DesktopNetworkWatcher watcher_;
  std::unique_ptr<engine::HttpClient> ownHttp_;
  engine::HttpClient* http_;
  engine::Scheduler* scheduler_ = nullptr;
  engine::TimerHandle httpPoll_;
  bool catalogueWhole_ = false;
};

}  // namespace hall
