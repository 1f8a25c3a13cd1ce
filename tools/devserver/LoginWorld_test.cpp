// The login world refuses what no client sends: a hall login with a key it
// did not issue, and login requests whose mode, code, device values or
// reconnect flag are not the client's.
#include "tools/devserver/LoginWorld.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "tools/devserver/testsupport/ServerClient.h"

namespace devserver {
namespace {

using engine::Value;

// Runs the login world against a real client connection and checks which logins it accepts. The
// device list here is one the world takes, and deviceWith() changes a single value of it, so a
// refusal can be traced to that value. Tests connect, send through ask() and read the result from
// the named answer. For a hall login they first get an account id and key from keyedAccount() on
// the login connection, then present both on the hall connection.
Value device() {
  return Value::list({2, "dev-device", "", 0, "linux", 0, 0, "", "desktop", "1020001001", "1", 0, 0, 0});
}

// The position counts from 0 and must lie within the fourteen values, or at() throws. For example
// deviceWith(9, "102000100") replaces the ten-digit channel with one of nine digits. Each call
// works on a new list, so cases do not affect one another.
Value deviceWith(std::size_t at, Value v) {
  Value::List d = device().asList();
  d.at(at) = std::move(v);
  return Value(d);
}

class LoginWorldTest : public testing::ServerClient {
 protected:
  LoginWorldTest() {
    world = std::make_unique<LoginWorld>(server, LoginWorld::Options{});
  }
  // A failed ASSERT here leaves only this helper, not the test that called it.
  void connect(const char* id, std::uint16_t port) {
    ASSERT_TRUE(manager.connect2Server(id, "127.0.0.1", port));
    ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr(id) == true; }));
  }
  // Sends and waits for the answer of that name.
  Value ask(const char* id, std::string_view name, const Value::List& values, std::string_view answer) {
    messages.clear();
    EXPECT_EQ(manager.send2Server(id, name, values), hall::SendResult::Ok);
    EXPECT_TRUE(net.pumpUntil([&] {
      for (auto& [n, v] : messages)
        if (n == answer) return true;
      return false;
    })) << name;
    for (auto& [n, v] : messages)
      if (n == answer) return v;
    return Value();
  }
  // An external login: it issues a key without an SRP-6 exchange.
  std::pair<std::int64_t, std::int64_t> keyedAccount() {
    if (manager.isConnectSvr("LOGIN_SERVER") != true) connect("LOGIN_SERVER", server.login().port());
    Value ack = ask("LOGIN_SERVER", "CS_C2L_ThirdPartyAccLogin_Req", {"openid-1", 1, 1, "tok", device(), "{}"},
                    "CS_L2C_ThirdPartyAccLogin_Ack");
    EXPECT_EQ(ack.getInt("m_nResult", -99), 0);
    return {ack.getInt("m_nAccountID"), ack.getInt("m_nLoginKey")};
  }

  // Built on the base class's server and, as a member of the derived class, destroyed before it.
  std::unique_ptr<LoginWorld> world;
};

// All four logins use the same connection and the right key comes last. That also shows that a
// refused login neither closes the connection nor uses up the issued key.
TEST_F(LoginWorldTest, TheHallTakesOnlyTheIssuedKeyOfThatAccount) {
  auto [id, key] = keyedAccount();
  ASSERT_GT(id, 0);
  ASSERT_EQ(world->issuedKey(id), key);
  connect("LOBBY_SERVER", server.hall().port());
  struct Case {
    const char* what;
    // The pair is tested from both sides: the right id with a key one higher, and the right key
    // with an id one higher. Key 0 stands for a client that has none.
    std::int64_t id, key;
    std::int64_t result;
  } cases[] = {
      {"another key", id, key + 1, -1},
      {"another account", id + 1, key, -1},
      {"no key", id, 0, -1},
      {"the issued key", id, key, 0},
  };
  for (const Case& c : cases) {
    Value ack = ask("LOBBY_SERVER", "CS_C2H_LoginReq", {c.id, c.key, device(), 0}, "CS_H2C_LoginAck");
    EXPECT_EQ(ack.getInt("m_nResult", -99), c.result) << c.what;
  }
}

// Each request differs from the accepted one at the end of the test in one value, so every row
// tests one check.
TEST_F(LoginWorldTest, LoginRequestsWithFieldsNoClientSendsAreRefused) {
  connect("LOGIN_SERVER", server.login().port());
  const std::string a = "AB12";
  struct Case {
    const char* what;
    Value::List request;
    // The frame that would start the password exchange; a refused request must not bring it.
    std::string_view answer;
  } cases[] = {
      {"login mode 2", {"dev01", a, device(), "", 2}, "CS_L2C_SRP6_1_Ack"},
      {"an SMS code", {"dev01", a, device(), "123456", 1}, "CS_L2C_SRP6_1_Ack"},
      {"terminal type 1", {"dev01", a, deviceWith(0, 1), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"system 3", {"dev01", a, deviceWith(3, 3), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"network type 4", {"dev01", a, deviceWith(5, 4), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"an operator", {"dev01", a, deviceWith(6, 1), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"a nine-digit channel", {"dev01", a, deviceWith(9, "102000100"), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"client version 2", {"dev01", a, deviceWith(10, "2"), "", 1}, "CS_L2C_SRP6_1_Ack"},
      {"a reserved value", {"dev01", a, deviceWith(13, 1), "", 1}, "CS_L2C_SRP6_1_Ack"},
  };
  for (const Case& c : cases) {
    Value ack = ask("LOGIN_SERVER", "CS_C2L_LoginReq", c.request, "CS_L2C_LoginAck");
    EXPECT_EQ(ack.getInt("m_nResult", -99), -1) << c.what;
    // ask() emptied the list before sending, so these are only the messages since this request.
    for (auto& [n, v] : messages) EXPECT_NE(n, c.answer) << c.what;
  }
  // A refusal is also logged with the name of the offending field, here that of the login mode.
  EXPECT_TRUE(log.contains("m_loginType"));
  // The client's own request goes on to the exchange.
  messages.clear();
  // Shows that the refusals came from the changed values: the same name and key with an unchanged
  // device list get a server value for the exchange.
  Value step = ask("LOGIN_SERVER", "CS_C2L_LoginReq", {"dev01", a, device(), "", 1}, "CS_L2C_SRP6_1_Ack");
  EXPECT_FALSE(step.getString("m_strSRPB").empty());
}

// Goes through the external login, the guest login and the hall login, changing one field at a
// time.
TEST_F(LoginWorldTest, OtherLoginKindsCheckTheirModeDeviceAndFlags) {
  connect("LOGIN_SERVER", server.login().port());
  EXPECT_EQ(ask("LOGIN_SERVER", "CS_C2L_ThirdPartyAccLogin_Req", {"openid-2", 1, 3, "tok", device(), "{}"},
                "CS_L2C_ThirdPartyAccLogin_Ack")
                .getInt("m_nResult", -99),
            -1)
      << "login mode 3";
  EXPECT_EQ(ask("LOGIN_SERVER", "CS_C2L_ThirdPartyAccLogin_Req", {"openid-2", 1, 1, "tok", device(), "not json"},
                "CS_L2C_ThirdPartyAccLogin_Ack")
                .getInt("m_nResult", -99),
            -1)
      << "extension not JSON";
  EXPECT_EQ(ask("LOGIN_SERVER", "CS_C2L_CreateVisitorAccountReq", {"abc12345", deviceWith(0, 1)},
                "CS_L2C_CreateVisitorAccountAck")
                .getInt("m_nResult", -99),
            -1);
  // The one account is there from the start; neither the refused external logins nor the refused
  // guest may add another.
  EXPECT_EQ(world->accountCount(), 1u) << "no guest made";
  // The same guest request with the accepted device list succeeds, so the refusal above was due to
  // the terminal type.
  EXPECT_EQ(ask("LOGIN_SERVER", "CS_C2L_CreateVisitorAccountReq", {"abc12345", device()},
                "CS_L2C_CreateVisitorAccountAck")
                .getInt("m_nResult", -99),
            0);

  // The login connection is already open here, and keyedAccount() goes on using it.
  auto [id, key] = keyedAccount();
  connect("LOBBY_SERVER", server.hall().port());
  // The id and key are valid, so only the last field can cause the refusal; accepted hall logins
  // send 0 there.
  EXPECT_EQ(ask("LOBBY_SERVER", "CS_C2H_LoginReq", {id, key, device(), 2}, "CS_H2C_LoginAck").getInt("m_nResult", -99),
            -1)
      << "reconnect flag 2";
  EXPECT_EQ(
      ask("LOBBY_SERVER", "CS_C2H_LoginReq", {id, key, deviceWith(3, 3), 0}, "CS_H2C_LoginAck").getInt("m_nResult", -99),
      -1)
      << "system 3";
}

TEST_F(LoginWorldTest, AcceptedHallLoginsNameTheOtherDeviceWhenAsked) {
  auto [id, key] = keyedAccount();
  connect("LOBBY_SERVER", server.hall().port());
  // Set before both logins, so the refused one must hold the value back and report 0, while the
  // accepted one reports 2.
  world->setOtherBeforeTermType(2);
  Value refused = ask("LOBBY_SERVER", "CS_C2H_LoginReq", {id, key + 1, device(), 0}, "CS_H2C_LoginAck");
  // The default of -1 tells a missing field from a real 0.
  EXPECT_EQ(refused.getInt("m_nOtherBeforeTermType", -1), 0) << "a refused login ended no session";
  Value ack = ask("LOBBY_SERVER", "CS_C2H_LoginReq", {id, key, device(), 0}, "CS_H2C_LoginAck");
  EXPECT_EQ(ack.getInt("m_nResult", -99), 0);
  EXPECT_EQ(ack.getInt("m_nOtherBeforeTermType", -1), 2);
}

}  // namespace
}  // namespace devserver
