/*
 * Keeps one Channel per name in a State that running sends share. A registration is one shared
 * record: the active list, the only-one stack and a send's snapshot point to the same object, so
 * its removed flag reaches a send already under way. Owners bind to the State, which takes their
 * registrations out through dropOwner. Channels are not erased when they empty, so a name stays
 * known after its last listener leaves.
 */
#include "app/hall/base/util/MsgEvent.h"

#include <algorithm>
#include <map>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace hall {

namespace {
struct Registration {
  std::uint64_t owner;
  MsgCallback callback;
  bool removed = false;
};
using RegPtr = std::shared_ptr<Registration>;

struct Channel {
  std::string label;                  // error-guard label of its deliveries
  std::vector<RegPtr> active;         // oldest first
  // Unset until the first registration of an only-one name; after that it stays, even when empty.
  std::optional<std::vector<RegPtr>> stack;  // only-one names; top is last
};
}  // namespace

struct MsgEvent::State : OwnerToken::Registry {
  std::map<std::string, Channel, std::less<>> channels;

  void dropOwner(std::uint64_t owner) override {
    for (auto& [name, ch] : channels) {
      auto mine = [owner](const RegPtr& r) {
        if (r->owner != owner) return false;
        r->removed = true;
        return true;
      };
      if (ch.stack) std::erase_if(*ch.stack, mine);
      bool wasActive = std::erase_if(ch.active, mine) > 0;
      // Refilled only if the active listener itself left. With stack [a, b] and b active, dropping
      // b makes a active, while dropping a leaves b in place.
      if (wasActive && ch.stack && !ch.stack->empty()) ch.active = {ch.stack->back()};
    }
  }
};

MsgEvent::MsgEvent() : state_(std::make_shared<State>()) {}

MsgEvent::~MsgEvent() {
  // Callbacks held by a send still running keep their registration alive;
  // mark everything removed so such a send calls nobody else.
  for (auto& [name, ch] : state_->channels) {
    for (auto& r : ch.active) r->removed = true;
    if (ch.stack)
      for (auto& r : *ch.stack) r->removed = true;
  }
}

void MsgEvent::addMsgCallBack(MsgOwner& owner, std::string_view name, MsgCallback callback) {
  if (name.empty() || !callback || !owner.bind(state_)) {
    engine::log::error("addMsgCallBack error,msgName might be nil");
    return;
  }
  auto reg = std::make_shared<Registration>(Registration{owner.id(), std::move(callback)});
  auto it = state_->channels.find(name);
  if (it == state_->channels.end()) {
    it = state_->channels.emplace(std::string(name), Channel{}).first;
    it->second.label = "sendMsg " + std::string(name);
  }
  Channel& ch = it->second;
  if (isOnlyOneMsg(name)) {
    ch.active.clear();  // the displaced listener waits on the stack
    if (!ch.stack) ch.stack.emplace();
    // The stack and the active list share this record, so marking it removed through one is seen
    // through the other.
    ch.stack->push_back(reg);
  }
  ch.active.push_back(std::move(reg));
}

bool MsgEvent::sendMsg(std::string_view name, const MsgArgs& args) {
  auto state = state_;  // a callback may destroy the bus
  auto it = state->channels.find(name);
  if (it == state->channels.end()) {
    engine::log::warn("[WARNING]: can not find msg callback with name: ", name);
    return false;
  }
  // Map nodes are stable, so the channel outlives registrations made meanwhile.
  const Channel& ch = it->second;
  // Callbacks may add or remove listeners, which changes ch.active during the loop. The copied
  // pointers also keep a callback's closure alive when it removes itself.
  const std::vector<RegPtr> snapshot = ch.active;
  for (const RegPtr& reg : snapshot) {
    if (reg->removed) continue;
    engine::guarded(ch.label, [&] { reg->callback(name, args); });
  }
  return true;
}

std::optional<bool> MsgEvent::removeMsgCallBack(MsgOwner& owner, std::string_view name) {
  auto it = state_->channels.find(name);
  if (it == state_->channels.end()) {
    engine::log::error("[ERROR]: can not find msg callback with name: ", name);
    return std::nullopt;
  }
  // An owner not bound to this bus has no registration here to look for.
  if (!owner.isBoundTo(state_)) return false;
  Channel& ch = it->second;
  const std::uint64_t id = owner.id();
  if (ch.stack) {
    // All of the owner's entries leave the stack, even if it is only waiting there. In that case
    // the active search below finds nothing and the result is false, yet the owner can no longer
    // come back.
    std::erase_if(*ch.stack, [id](const RegPtr& r) {
      if (r->owner != id) return false;
      r->removed = true;
      return true;
    });
  }
  auto pos = std::find_if(ch.active.begin(), ch.active.end(), [id](const RegPtr& r) { return r->owner == id; });
  if (pos == ch.active.end()) return false;
  (*pos)->removed = true;
  ch.active.erase(pos);
  // The newest waiting registration takes over; names without a stack skip this.
  if (ch.stack && !ch.stack->empty()) ch.active = {ch.stack->back()};
  return true;
}

bool MsgEvent::isOnlyOneMsg(std::string_view name) { return isOnlyOneMsg(name, kMsgOnlyOne); }

bool MsgEvent::isOnlyOneMsg(std::string_view name, std::span<const std::string_view> list) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool MsgEvent::hasOnlyOneMsgValue(std::string_view name) const {
  auto it = state_->channels.find(name);
  // Differs from isOnlyOneMsg: a listed name answers false here until someone has registered for
  // it.
  return it != state_->channels.end() && it->second.stack.has_value();
}

std::size_t MsgEvent::listenerCount(std::string_view name) const {
  auto it = state_->channels.find(name);
  return it == state_->channels.end() ? 0 : it->second.active.size();
}

}  // namespace hall
