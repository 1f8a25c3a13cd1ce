#pragma once
// Sub-game controllers for tests: each call is written to a shared journal
// ("ddz: clear", "ddz: release", "mj: destroy", ...), so a test can check
// the order of what the hall did to them. A loader hands out the current
// instance, making a fresh one after a release, as a game module does.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/hall/base/network/GameController.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/RoomController.h"
#include "app/hall/base/network/RoomControllerRegistry.h"

namespace hall::testing {

using Journal = std::vector<std::string>;

class FakeGameController final : public GameController {
 public:
  FakeGameController(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
  void atuoClearGameNetData() override { journal_.push_back(name_ + ": clear"); }
  void releaseInstance() override {
    journal_.push_back(name_ + ": release");
    released = true;
  }
  const std::string& name() const { return name_; }
  bool released = false;

 private:
  std::string name_;
  Journal& journal_;
};

class FakeRoomController final : public RoomController {
 public:
  FakeRoomController(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
  void onDestory() override {
    journal_.push_back(name_ + ": destroy");
    destroyed = true;
  }
  bool destroyed = false;

 private:
  std::string name_;
  Journal& journal_;
};

// One module's instances: every instance it ever made stays alive here (a
// test may still look at a released one), the current one is handed out.
template <class Controller>
class FakeModule {
 public:
  FakeModule(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}

  Controller* instance() {
    if (made_.empty() || gone(*made_.back())) {
      made_.push_back(std::make_unique<Controller>(name_, journal_));
      journal_.push_back(name_ + ": make");
    }
    return made_.back().get();
  }
  std::size_t made() const { return made_.size(); }
  Controller* last() const { return made_.empty() ? nullptr : made_.back().get(); }

 private:
  static bool gone(const FakeGameController& c) { return c.released; }
  static bool gone(const FakeRoomController& c) { return c.destroyed; }

  std::string name_;
  Journal& journal_;
  std::vector<std::unique_ptr<Controller>> made_;
};

using FakeGameModule = FakeModule<FakeGameController>;
using FakeRoomModule = FakeModule<FakeRoomController>;

inline void registerModule(GameControllerRegistry& registry, std::string path, FakeGameModule& module) {
  registry.add(std::move(path), [&module] { return module.instance(); });
}
inline void registerModule(RoomControllerRegistry& registry, std::string path, FakeRoomModule& module) {
  registry.add(std::move(path), [&module] { return module.instance(); });
}

}  // namespace hall::testing
