#pragma once
// The real client against the local login, hall and web servers on the
// manual clock: a guest logs in through the login scene and tests drive the
// hall. Each frame lets the servers' answers reach the client and records
// the toasts shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/view/MainScene.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

// Base is the app fixture (themed or not); Protocol gives the servers'
// message table.
template <typename Base = AppUiTest, typename Protocol = CatalogueProtocol>
class HallLoopbackTest : public Base {
 protected:
  HallLoopbackTest() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
  }
  void TearDown() override {
    Base::TearDown();
    this->ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    Base::configure();
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(this->overDir(), server.login().port(), web.port()));
  }

  // What a fixture does each frame before the servers settle.
  virtual void onFrame() {}

  void frame(double seconds = 0.1) {
    this->driver.advance(seconds, tick > 0 ? tick : seconds);
    collectToasts();
    onFrame();
    (void)devserver::testing::Peers::of(server, *this->ctx, web).settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) frame(0.1);
    return done();
  }

  // The login scene is made; the hall comes once the guest's login is done.
  void openLogin() {
    this->makeLoginServices();
    this->fw().adapter().replaceScene(LoginScene::kModule);
  }
  // Until the hall scene runs (and whatever else ready asks), then the
  // driver shows it.
  bool untilHall(const std::function<bool()>& ready = {}) {
    if (!pumpUntil([&] { return running() == "TotalScene" && (!ready || ready()); })) return false;
    showRunning();
    return true;
  }
  // The application's road to the hall, from the login scene's first frame.
  TotalScene* enterHall() {
    openLogin();
    this->driver.advance(0.02, 0.01);
    if (!untilHall()) return nullptr;
    return static_cast<TotalScene*>(this->driver.director.getRunningScene());
  }

  std::string running() const { return std::string(classNameOf(this->driver.director.getRunningScene())); }
  void showRunning() {
    this->driver.scene =
        std::static_pointer_cast<engine::Scene>(this->driver.director.getRunningScene()->shared_from_this());
  }
  static rootLayer::QZHallLayer* findHallLayer(const engine::Node& n) {
    for (const auto& c : n.getChildren()) {
      if (auto* l = dynamic_cast<rootLayer::QZHallLayer*>(c.get())) return l;
      if (auto* l = findHallLayer(*c)) return l;
    }
    return nullptr;
  }
  rootLayer::QZHallLayer* hallLayer() const {
    auto* s = this->driver.director.getRunningScene();
    return s ? findHallLayer(*s) : nullptr;
  }

  // Each toast once while it stays up; a freed address may come back with
  // a later toast.
  void collectToasts() {
    std::set<std::pair<const void*, std::string>> alive;
    if (auto* now = this->driver.director.getRunningScene())
      for (auto& c : now->getChildren())
        if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) {
          auto key = std::make_pair(static_cast<const void*>(t), t->text());
          if (!seen.count(key)) shownToasts.push_back(t->text());
          alive.insert(std::move(key));
        }
    seen = std::move(alive);
  }
  bool toasted(std::string_view text) const {
    return std::find(shownToasts.begin(), shownToasts.end(), text) != shownToasts.end();
  }
  std::size_t received(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == name;
    return n;
  }

  engine::testing::TempDir dir;
  Protocol protocol;
  devserver::DevServer server{protocol.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> world;
  // The clock's step within a frame; 0 advances a frame in one step.
  double tick = 0;
  std::vector<std::string> shownToasts;
  std::set<std::pair<const void*, std::string>> seen;
};

}  // namespace hall::testing
