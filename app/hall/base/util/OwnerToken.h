#pragma once
// The identity under which a screen or controller registers with a registry
// (the broadcast bus, the network handler table). It binds to the first
// registry it registers with and gets an id there; its destruction, or
// removeAll(), has that registry drop every entry made under the id. A
// registry that is gone already is left alone.
#include <cstdint>
#include <memory>

namespace hall {

class OwnerToken {
 public:
  // The registry side: entries carry the owner's id.
  class Registry {
   public:
    virtual ~Registry() = default;
    virtual void dropOwner(std::uint64_t owner) = 0;

   private:
    friend class OwnerToken;
    std::uint64_t nextOwner_ = 1;
  };

  OwnerToken() = default;
  ~OwnerToken() { removeAll(); }
  OwnerToken(const OwnerToken&) = delete;
  OwnerToken& operator=(const OwnerToken&) = delete;

  // Removes every entry of this owner now (what destruction does).
  void removeAll() {
    if (auto registry = registry_.lock()) registry->dropOwner(id_);
  }

  // Binds to the registry on first use; false when bound to another one
  // that still exists.
  bool bind(const std::shared_ptr<Registry>& registry) {
    auto bound = registry_.lock();
    if (bound) return bound == registry;
    registry_ = registry;
    id_ = registry->nextOwner_++;
    return true;
  }
  bool isBoundTo(const std::shared_ptr<Registry>& registry) const { return registry_.lock() == registry; }
  std::uint64_t id() const { return id_; }

 private:
  std::weak_ptr<Registry> registry_;
  std::uint64_t id_ = 0;
};

}  // namespace hall
