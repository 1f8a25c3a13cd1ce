#pragma once
// The broadcast bus. A sender announces a named event with sendMsg; every
// listener of the name is called at once, oldest registration first, before
// sendMsg returns. A name on the only-one list keeps a single active listener:
// the newest registration hears it, and when that one is removed the newest
// remaining one takes over.
//
// Listeners are owned: a registration belongs to a MsgOwner, and all of an
// owner's registrations leave the bus when the owner is destroyed. A send
// walks a snapshot of the listeners, but a registration removed meanwhile
// (by removeMsgCallBack or by its owner's destruction) is skipped, so a
// callback is never called after its removal.
//
// Every callback runs inside engine::guarded: a throwing listener is reported
// and the others of the same send still hear it.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/hall/base/util/MsgNames.h"
#include "app/hall/base/util/OwnerToken.h"
#include "engine/base/Value.h"

namespace hall {

using MsgArgs = std::vector<engine::Value>;
// Called with the broadcast name, then the sender's arguments unchanged in
// number and order.
using MsgCallback = std::function<void(std::string_view name, const MsgArgs& args)>;

// The identity under which a screen or controller registers. Declare it as
// the owner's last member, so that it goes first when the owner is destroyed
// and no callback can reach members already gone. Bound to the bus of its
// first registration.
class MsgOwner : public OwnerToken {};

class MsgEvent {
 public:
  MsgEvent();
  ~MsgEvent();
  MsgEvent(const MsgEvent&) = delete;
  MsgEvent& operator=(const MsgEvent&) = delete;

  // Registers callback for name. An empty name or callback prints
  // "addMsgCallBack error,msgName might be nil" and registers nothing; so does
  // an owner already bound to another bus. No duplicate check: an owner
  // registered twice hears each send twice.
  void addMsgCallBack(MsgOwner& owner, std::string_view name, MsgCallback callback);

  // Calls the active listeners of name. False (with a warning) when the name
  // was never registered; true otherwise, even when nobody listens any more.
  bool sendMsg(std::string_view name, const MsgArgs& args = {});
  template <typename First, typename... Rest>
    requires(!std::same_as<std::remove_cvref_t<First>, MsgArgs>)
  bool sendMsg(std::string_view name, First&& first, Rest&&... rest) {
    return sendMsg(name, MsgArgs{engine::Value(std::forward<First>(first)), engine::Value(std::forward<Rest>(rest))...});
  }

  // Removes the owner's oldest active registration for name (true), or
  // finds none (false); the owner also leaves the name's only-one stack.
  // Nothing (with an error line) when the name was never registered.
  std::optional<bool> removeMsgCallBack(MsgOwner& owner, std::string_view name);

  static bool isOnlyOneMsg(std::string_view name);
  static bool isOnlyOneMsg(std::string_view name, std::span<const std::string_view> list);
  // Whether the name has an only-one stack, even an empty one.
  bool hasOnlyOneMsgValue(std::string_view name) const;

  // Active listeners of name (0 for an unknown name); for tests and logs.
  std::size_t listenerCount(std::string_view name) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace hall
