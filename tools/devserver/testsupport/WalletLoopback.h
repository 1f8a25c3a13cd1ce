#pragma once
// The real client in the hall against the local servers with the bank
// world, on a headless UiDriver: a guest logs in through the login scene,
// and tests tap the hall's buttons and the wallet windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/define/Player.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/BankWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall::testing {

// The lowest log level for a test's length: every message decoded is printed.
struct DebugLog {
  engine::log::Level saved = engine::log::level();
  DebugLog() { engine::log::setLevel(engine::log::Level::Debug); }
  ~DebugLog() { engine::log::setLevel(saved); }
};

class WalletLoopback : public HallLoopbackTest<> {
 protected:
  WalletLoopback() { bank = std::make_unique<devserver::BankWorld>(server, *world); }

  TotalScene* enterHall() {
    TotalScene* hall = HallLoopbackTest::enterHall();
    // The hall's own pushes settle first.
    if (hall) pumpFor(0.5);
    return hall;
  }
  void pumpFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) frame(0.1);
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

  std::unique_ptr<devserver::BankWorld> bank;
};

}  // namespace hall::testing
