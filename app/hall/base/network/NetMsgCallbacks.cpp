/*
 * Stores network handlers by connection and message name and calls them from snapshots, so that
 * handlers may register and remove others while a message is being delivered. Table and snapshots
 * share the same entries; erasing one from the table cannot reach a snapshot, so each way of
 * removing also sets the entry's removed flag, which call() tests. Owners are bound to the shared
 * state on their first registration, and dropOwner() clears out what they registered.
 */
#include "app/hall/base/network/NetMsgCallbacks.h"

#include <algorithm>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {

using EntryPtr = std::shared_ptr<NetMsgCallbacks::Entry>;

struct NetMsgCallbacks::State : OwnerToken::Registry {
  std::map<ConnectionId, std::map<std::string, std::vector<EntryPtr>, std::less<>>> table;

  // Marks and erases in one pass. Emptied lists and their connection stay in the table, so knows()
  // still answers true afterwards.
  void dropOwner(std::uint64_t owner) override {
    for (auto& [id, names] : table)
      for (auto& [name, list] : names)
        std::erase_if(list, [owner](const EntryPtr& e) {
          if (e->owner != owner) return false;
          e->removed = true;
          return true;
        });
  }
};

NetMsgCallbacks::NetMsgCallbacks() : state_(std::make_shared<State>()) {}

NetMsgCallbacks::~NetMsgCallbacks() {
  // A dispatch still running holds its snapshot: let it call nobody else.
  for (auto& [id, names] : state_->table)
    for (auto& [name, list] : names)
      for (auto& e : list) e->removed = true;
}

bool NetMsgCallbacks::add(NetMsgOwner& owner, const ConnectionId& id, std::string_view name, NetHandler handler,
                          std::int64_t tag) {
  // bind() comes last, so a call refused for its handler or name does not tie the owner to this
  // table.
  if (!handler || name.empty() || !owner.bind(state_)) {
    engine::log::error("registerNetMsgCallback refused for", id.text(), name);
    return false;
  }
  // Creates the connection's map on first use, which is what knows() looks for.
  auto& names = state_->table[id];
  // The transparent comparison lets the lookup use the view directly; a string is built only for a
  // new name.
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(std::string(name), std::vector<EntryPtr>{}).first;
  it->second.push_back(std::make_shared<Entry>(Entry{owner.id(), std::move(handler), tag}));
  return true;
}

bool NetMsgCallbacks::remove(NetMsgOwner& owner, const ConnectionId& id, std::string_view name, std::int64_t tag) {
  if (!owner.isBoundTo(state_)) return false;
  auto conn = state_->table.find(id);
  if (conn == state_->table.end()) return false;
  auto list = conn->second.find(name);
  if (list == conn->second.end()) return false;
  auto& entries = list->second;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const EntryPtr& e) { return e->owner == owner.id() && e->tag == tag; });
  if (it == entries.end()) return false;
  (*it)->removed = true;
  // The flag is set first because erasing invalidates the iterator, and a running dispatch may
  // still hold the entry.
  entries.erase(it);
  return true;
}

bool NetMsgCallbacks::knows(const ConnectionId& id) const { return state_->table.contains(id); }

// Copies the pointers, not the entries: later additions do not show in the copy, but removed flags
// do. An empty list means that handlers were there and have gone.
std::optional<NetMsgCallbacks::Snapshot> NetMsgCallbacks::snapshot(const ConnectionId& id,
                                                                   std::string_view name) const {
  auto conn = state_->table.find(id);
  if (conn == state_->table.end()) return std::nullopt;
  auto list = conn->second.find(name);
  if (list == conn->second.end()) return std::nullopt;
  return list->second;
}

// Uses only the snapshot, not the table, so even a handler that destroys the table is covered: the
// destructor's flags stop the entries that remain.
void NetMsgCallbacks::call(const Snapshot& entries, const std::string& name, const engine::Value& msgs) {
  for (const EntryPtr& e : entries) {
    // Tested just before each call, since an earlier handler in this same loop may have removed
    // the entry.
    if (e->removed) continue;
    // The entry (and so its handler) stays alive through the call even when
    // the handler removes it.
    EntryPtr keep = e;
    engine::guarded("net message " + name, [&] { keep->handler(name, msgs, keep->tag); });
  }
}

std::size_t NetMsgCallbacks::count(const ConnectionId& id, std::string_view name) const {
  auto s = snapshot(id, name);
  return s ? s->size() : 0;
}

}  // namespace hall
