#pragma once
// The network handler table: connection id -> message name -> handlers in
// registration order. An owner may register the same message several times
// (each entry is called); tags tell its entries apart when removing.
//
// A dispatch walks a snapshot of the list, so a handler registered during a
// dispatch waits for the next message, and an entry removed meanwhile (by
// remove() or by its owner's destruction) is skipped: a handler is never
// called after its removal.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/util/OwnerToken.h"
#include "engine/base/Value.h"

namespace hall {

// Called with the message name, the decoded record and the entry's tag.
using NetHandler = std::function<void(const std::string& name, const engine::Value& msgs, std::int64_t tag)>;

// The identity under which a controller or screen registers network
// handlers. Declare it as the owner's last member: its destruction removes
// every entry it registered before the owner's other members are gone.
class NetMsgOwner : public OwnerToken {};

class NetMsgCallbacks {
 public:
  struct Entry {
    std::uint64_t owner = 0;
    NetHandler handler;
    std::int64_t tag = 0;
    bool removed = false;
  };
  using Snapshot = std::vector<std::shared_ptr<Entry>>;

  NetMsgCallbacks();
  ~NetMsgCallbacks();
  NetMsgCallbacks(const NetMsgCallbacks&) = delete;
  NetMsgCallbacks& operator=(const NetMsgCallbacks&) = delete;

  // Appends an entry. False (with an error line) for an empty handler or an
  // owner already bound to another table.
  bool add(NetMsgOwner& owner, const ConnectionId& id, std::string_view name, NetHandler handler,
           std::int64_t tag = 0);
  // Removes the first entry of (id, name) with this owner and tag.
  bool remove(NetMsgOwner& owner, const ConnectionId& id, std::string_view name, std::int64_t tag = 0);

  // Whether anything was ever registered under the id (removals keep it).
  bool knows(const ConnectionId& id) const;
  // The list of (id, name) as it is now; nothing when it was never made.
  std::optional<Snapshot> snapshot(const ConnectionId& id, std::string_view name) const;
  // Calls every entry of the snapshot still registered, in order; a
  // handler that throws is reported and the next one still runs.
  static void call(const Snapshot& entries, const std::string& name, const engine::Value& msgs);

  std::size_t count(const ConnectionId& id, std::string_view name) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace hall
