#pragma once
// The real client in the hall against the local servers with the bank
// world, on a headless UiDriver: a guest logs in through the login scene,
// and tests tap the hall's buttons and the wallet windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/hall/main/view/MainScene.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/BankWorld.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

// The lowest log level for a test's length: every message decoded is printed.
struct DebugLog {
  engine::log::Level saved = engine::log::level();
  DebugLog() { engine::log::setLevel(engine::log::Level::Debug); }
  ~DebugLog() { engine::log::setLevel(saved); }
};

class WalletLoopback : public AppUiTest {
 protected:
  WalletLoopback() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
    bank = std::make_unique<devserver::BankWorld>(server, *world);
  }
  void TearDown() override {
    AppUiTest::TearDown();
    ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), server.login().port(), web.port()));
  }

  TotalScene* enterHall() {
    makeLoginServices();
    fw().adapter().replaceScene(LoginScene::kModule);
    driver.advance(0.02, 0.01);
    if (!pumpUntil([&] { return classNameOf(driver.director.getRunningScene()) == "TotalScene"; })) return nullptr;
    auto* hall = static_cast<TotalScene*>(driver.director.getRunningScene());
    driver.scene = std::static_pointer_cast<engine::Scene>(hall->shared_from_this());
    // The hall's own pushes settle first.
    pumpFor(0.5);
    return hall;
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) frame(0.1);
    return done();
  }
  void pumpFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) frame(0.1);
  }
  void frame(double seconds) {
    driver.advance(seconds, seconds);
    collectToasts();
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  // Each toast once; a toast gone frees its address for a later one.
  void collectToasts() {
    std::set<const void*> alive;
    if (auto* now = driver.director.getRunningScene())
      for (auto& c : now->getChildren())
        if (auto* t = dynamic_cast<SmallTipsDialog*>(c.get())) {
          alive.insert(t);
          if (!seen.count(t)) shownToasts.push_back(t->text());
        }
    seen = std::move(alive);
  }
  bool toasted(std::string_view text) const {
    return std::find(shownToasts.begin(), shownToasts.end(), text) != shownToasts.end();
  }
  // Taps a node and lets the frame and the servers run.
  void tap(std::string_view name) {
    ASSERT_TRUE(driver.tap(name)) << name;
    frame(0.05);
  }
  void keys(std::string_view digits) {
    for (char d : digits) tap(std::string("num") + d);
  }
  std::string text(std::string_view name) const {
    engine::Node* n = driver.find(name);
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    if (auto* f = dynamic_cast<engine::TextField*>(n)) return f->getString();
    ADD_FAILURE() << "no text named " << name;
    return {};
  }
  // The server's wallet for the player and a push that tells the client.
  void fund(std::int64_t hand, std::int64_t box) {
    const std::int64_t id = ctx->player.getAccountID();
    devserver::BankWorld::Wallet w = bank->wallet(id).value_or(devserver::BankWorld::Wallet{});
    w.hand = hand;
    w.box = box;
    bank->setWallet(id, w);
    auto item = [](std::int64_t key, std::int64_t v) {
      return engine::Value::record({{"m_syncKeyID", key}, {"m_numberVal", v}, {"m_strVal", ""}});
    };
    server.hall().push("CS_H2C_SyncBaseAttr_Nty",
                       engine::Value::record({{"m_syncAttrList", engine::Value::list({item(10, hand), item(12, box)})}}));
    ASSERT_TRUE(pumpUntil([&] {
      return ctx->player.getGoldCoinHundredths() == hand && ctx->player.getBankGoldCoinHundredths() == box;
    }));
  }
  // What a player keys into the wallet stays out of the captured log.
  void expectLogWithout(std::initializer_list<std::string_view> secrets) const {
    EXPECT_TRUE(log.contains("read the cmd id")) << "the messages decoded are in the log";
    for (std::string_view secret : secrets) EXPECT_FALSE(log.contains(secret)) << secret;
  }
  std::size_t received(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == name;
    return n;
  }

  engine::testing::TempDir dir;
  CatalogueProtocol catalogue;
  devserver::DevServer server{catalogue.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> world;
  std::unique_ptr<devserver::BankWorld> bank;
  std::vector<std::string> shownToasts;
  std::set<const void*> seen;
};

}  // namespace hall::testing
