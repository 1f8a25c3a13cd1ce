/*
 * Turns the host's two network events into calls of one callback. The constructor registers both
 * listeners through init() and the destructor removes them; in between, each report is compared
 * with connected_, and only a change is passed on.
 */
#include "app/hall/base/network/ConnectionUtil.h"

#include "engine/base/Log.h"

namespace hall {
namespace {
constexpr int kListenerPriority = 1;
}

ConnectionUtil::ConnectionUtil(engine::EventDispatcher& events) : events_(events) { init(); }

ConnectionUtil::~ConnectionUtil() {
  // The listeners capture this, so they must leave the dispatcher before the object goes.
  if (connectedListener_) events_.removeListener(*connectedListener_);
  if (disconnectedListener_) events_.removeListener(*disconnectedListener_);
}

void ConnectionUtil::init() {
  if (inited_) return;
  inited_ = true;
  connectedListener_ = engine::CustomListener::create(std::string(NETWORK_CONNECTED_EVENT),
                                                      [this](const engine::CustomEvent&) { onConnected(); });
  disconnectedListener_ = engine::CustomListener::create(std::string(NETWORK_DISCONNECTED_EVENT),
                                                         [this](const engine::CustomEvent&) { onDisconnected(); });
  events_.addListener(connectedListener_, kListenerPriority);
  events_.addListener(disconnectedListener_, kListenerPriority);
}

void ConnectionUtil::onConnected() {
  if (callback_ && !connected_) {
    // Updated before the callback, so isConnected() already gives the new state inside it. From
    // the initial true, the reports disconnected, disconnected, connected make two calls.
    connected_ = true;
    // A copy: the callback may replace itself.
    auto callback = callback_;
    callback(NETWORK_CONNECTED_EVENT);
    return;
  }
  engine::log::print("ConnectionUtil:onConnected()");
}

void ConnectionUtil::onDisconnected() {
  if (callback_ && connected_) {
    connected_ = false;
    auto callback = callback_;
    callback(NETWORK_DISCONNECTED_EVENT);
    return;
  }
  engine::log::print("ConnectionUtil:onDisconnected()");
}

}  // namespace hall
