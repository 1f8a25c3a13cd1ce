// The wallet clients without a server: the safe-box password setting, the
// amounts they refuse to put on the wire, and the acknowledgements passed
// on whole, whatever their code.
#include "app/newHall/message/BankController.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace hall {
namespace {

using engine::Value;

// Runs the wallet clients on a real dispatcher and bus, but with a fake platform bridge and no
// server. setting() writes the password file a client will read, deliver() hands in a message as
// if the lobby server had sent it, and heard collects the resulting bus events in order. A test
// must call setting() before it builds a BankController, which reads the file only in its
// constructor.
class WalletClients : public ::testing::Test {
 protected:
  WalletClients() {
    ctx = std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "w/"),
                                       std::make_unique<native::FakeBridge>(native::TargetPlatform::Android));
    // The override folder is searched first, so the file written by setting() wins over a packaged
    // one.
    ctx->files.setSearchPaths({dir / "over/", std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    for (std::string_view name : {MSG_BANK_UPDATE_SUCCESS, MSG_SETBANK_PWD_SUCCESS, MSG_ALIPAYBIND_ACK,
                                  MSG_BANKBIND_ACK, MSG_EXCHANGE2MONEY_ACK, MSG_EXCHANGECOINOUTHIST})
      ctx->bus.addMsgCallBack(owner, name, [this](std::string_view n, const MsgArgs& args) {
        // Only the first argument is kept; an event without arguments is recorded with an empty
        // Value.
        heard.emplace_back(n, args.empty() ? Value() : args[0]);
      });
  }
  // The handlers write to heard, which is destroyed before owner because it is declared later.
  // Removing them here leaves none that could still reach it.
  ~WalletClients() override { owner.removeAll(); }
  void setting(std::string_view json) {
    ASSERT_TRUE(engine::FileUtils::createDirectories(dir / "over/app/config/"));
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "over/app/config/bank.json", json));
  }
  // The connection must be the one the clients registered for, as handlers are registered per
  // connection and message name.
  void deliver(std::string_view name, const Value& msg) {
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), name, msg);
  }

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  // Declared after clock, which it is built on, and before ctx, which holds a pointer to it and is
  // therefore destroyed first.
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx;
  MsgOwner owner;
  std::vector<std::pair<std::string, Value>> heard;
};

TEST_F(WalletClients, OnlySixDigitsAreAPasswordAndTheSettingNeverReachesTheLog) {
  // One good value, then one fault at a time: too short, too long, a letter, a number instead of a
  // string, the wrong key, and a file that is not JSON.
  struct Case {
    std::string json;
    bool usable;
  } cases[] = {
      {R"({"BANK_WITHDRAW_PASSWORD": "024680"})", true},
      {R"({"BANK_WITHDRAW_PASSWORD": "02468"})", false},
      {R"({"BANK_WITHDRAW_PASSWORD": "0246801"})", false},
      {R"({"BANK_WITHDRAW_PASSWORD": "02468a"})", false},
      {R"({"BANK_WITHDRAW_PASSWORD": 246801})", false},
      {R"({"other": "024680"})", false},
      {"not json 135791", false},
  };
  for (const Case& c : cases) {
    setting(c.json);
    EXPECT_EQ(BankController::loadWithdrawPassword(ctx->files).has_value(), c.usable) << c.json;
  }
  // Rejected values are searched for as well, since a mistyped setting may be close to the real
  // password. 135791 stands in the broken file and would show up if a parse error quoted its text.
  for (std::string_view secret : {"024680", "02468", "0246801", "02468a", "246801", "135791"})
    EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(WalletClients, WithoutAUsablePasswordAWithdrawalIsRefusedAndADepositIsNot) {
  // Five digits: the setting is present but malformed, which must count the same as none.
  setting(R"({"BANK_WITHDRAW_PASSWORD": "12345"})");
  BankController bank(*ctx);
  EXPECT_FALSE(bank.hasWithdrawPassword());
  // 100 is a valid amount, so only the missing password can cause this refusal.
  EXPECT_FALSE(bank.withdraw(100));
  EXPECT_TRUE(log.contains("withdrawal refused"));
  // No connection here, so a deposit is only asked of the network; what
  // the window can refuse before it is the amount.
  EXPECT_TRUE(bank.saveMoneyToBank(100, 0));
  EXPECT_FALSE(bank.saveMoneyToBank(BankController::kMaxHundredths + 1, 0)) << "it would wrap the unsigned field";
  // In an unsigned 32-bit field, -100 would turn into 4294967196, a huge deposit. The next line
  // checks that the largest amount, 4294967295, is still accepted.
  EXPECT_FALSE(bank.saveMoneyToBank(-100, 0));
  EXPECT_TRUE(bank.saveMoneyToBank(BankController::kMaxHundredths, 0));
}

TEST_F(WalletClients, AcknowledgementsArePassedOnWholeWhateverTheirCode) {
  // Both clients listen on the same dispatcher, so this also checks that each message leads to
  // exactly one event.
  BankController bank(*ctx);
  ExchangeRmbController exchange(*ctx);
  // A refusal with code -1 must reach the bus with all its fields, not be dropped or cut down to
  // the code.
  const Value refused = Value::record({{"m_optCode", -1}, {"m_syn", 7}, {"m_optType", 0}, {"m_nGold", 5}, {"m_nDiamond", 0}});
  deliver("CS_H2C_OperateBank_Ack", refused);
  deliver("CS_H2C_SetBankPasswd_Ack", Value::record({{"m_optCode", 0}}));
  deliver("CS_H2C_BankBind_Ack", Value::record({{"m_nRetCode", -19}}));
  deliver("CS_H2C_AliPayBind_Ack", Value::record({{"m_nRetCode", 0}}));
  deliver("CS_H2C_Exchange2Money_Ack", Value::record({{"m_ret", -11}}));
  // The exception to passing messages on whole: the history event carries just the list inside
  // m_vHistory.
  deliver("CS_H2C_LoadExchangeCoinOutHist_Ack", Value::record({{"m_vHistory", Value::list()}}));
  const std::vector<std::pair<std::string, Value>> expected = {
      {"MSG_BANK_UPDATE_SUCCESS", refused},
      {"MSG_SETBANK_PWD_SUCCESS", Value::record({{"m_optCode", 0}})},
      {"MSG_BANKBIND_ACK", Value::record({{"m_nRetCode", -19}})},
      {"MSG_ALIPAYBIND_ACK", Value::record({{"m_nRetCode", 0}})},
      {"MSG_EXCHANGE2MONEY_ACK", Value::record({{"m_ret", -11}})},
      {"MSG_EXCHANGECOINOUTHIST", Value::list()},
  };
  // The comparison covers order and count too, so an extra or repeated event fails it.
  EXPECT_EQ(heard, expected);

  // The second call checks that cleaning up twice does no harm.
  exchange.onDestory();
  exchange.onDestory();
  heard.clear();
  // Sent before the bank's message, so an exchange handler that was still registered would add an
  // event and fail the count.
  deliver("CS_H2C_Exchange2Money_Ack", Value::record({{"m_ret", 0}}));
  deliver("CS_H2C_OperateBank_Ack", refused);
  ASSERT_EQ(heard.size(), 1u) << "the exchange's handlers are gone, the bank's stay";
  EXPECT_EQ(heard[0].first, "MSG_BANK_UPDATE_SUCCESS");
}

}  // namespace
}  // namespace hall
