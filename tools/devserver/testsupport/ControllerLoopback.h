#pragma once
// One feature controller against the local hall server without a screen:
// a context with the real network core on the manual clock, the server with
// the feature's world, and the hall connection up. Tests make their
// controller, listen to its broadcasts and step frames until answers come.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

template <typename World>
class ControllerLoopbackTest : public ::testing::Test {
 protected:
  ControllerLoopbackTest() {
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    server = std::make_unique<devserver::DevServer>(ctx->network->protocol());
    world = std::make_unique<World>(*server);
    EXPECT_TRUE(server->start()) << server->error();
    peers = {{server.get()}, {&ctx->network->http()}};
    EXPECT_TRUE(ctx->network->connections().connect2Server("LOBBY_SERVER", "127.0.0.1", server->hall().port()));
    EXPECT_TRUE(pumpUntil([&] { return ctx->network->connections().isConnectSvr("LOBBY_SERVER") == true; }));
  }
  // The derived fixture's controller goes first, with its members.
  ~ControllerLoopbackTest() override {
    owner.removeAll();
    server->stop();
  }

  // Each broadcast of these names lands in heard as its name, followed by
  // its first argument when it has one.
  void listen(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
      ctx->bus.addMsgCallBack(owner, name, [this, name](std::string_view, const MsgArgs& args) {
        heard.push_back(std::string(name) + (args.empty() ? "" : " " + args[0].dump()));
      });
  }
  void step(double s = 0.1) {
    clock.advance(s);  // runs the director's frame
    (void)peers.settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  std::vector<devserver::Received> sent(std::string_view name) const {
    std::vector<devserver::Received> out;
    for (auto& r : server->hall().received())
      if (r.name == name) out.push_back(r);
    return out;
  }
  std::size_t count(std::string_view what) const { return std::count(heard.begin(), heard.end(), std::string(what)); }

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;
  std::unique_ptr<devserver::DevServer> server;
  std::unique_ptr<World> world;
  devserver::testing::Peers peers;
  MsgOwner owner;
  std::vector<std::string> heard;
};

}  // namespace hall::testing
