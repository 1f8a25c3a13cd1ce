// The login world's protected accounts, spoken to by the client's login and
// protection controllers: the verify reason after the SRP-6 exchange, the
// question steps led by the server, the reset only after a passed unfreeze,
// and the protection kept in the state file.
#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/FreezeVerifyController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using devserver::LoginWorld;
using engine::Value;
using testing::LoginFixture;

// Collects the server's answers in order of arrival, verification answers in acks and reset
// answers in resets. The tests can so drive the controllers directly, with no dialog involved.
class ProtectionWorld : public LoginFixture {
 protected:
  void SetUp() override {
    openClient();
    ctx->bus.addMsgCallBack(owner, MSG_VERIFY_NOTICE, [this](std::string_view, const MsgArgs& a) { acks.push_back(a[0]); });
    ctx->bus.addMsgCallBack(owner, MSG_RESET_PASSWD_NOTICE,
                            [this](std::string_view, const MsgArgs& a) { resets.push_back(a[0]); });
  }
  // The callbacks push into acks and resets. Members are destroyed in reverse order, so both
  // vectors go before owner does, and the callbacks have to be removed here while the vectors
  // still exist.
  void TearDown() override { owner.removeAll(); }
  FreezeVerifyController& verify() { return *ctx->globals.GlobalVerifyController; }
  // Gives the first verification request heard since the client was opened, or nullopt if none
  // came within the wait. Callers assert on it before reading fields.
  std::optional<Value> asked() {
    if (!pumpUntil([&] { return count(MSG_ACCOUNT_UNNORMAL) > 0; })) return std::nullopt;
    for (auto& [name, v] : heard)
      if (name == MSG_ACCOUNT_UNNORMAL) return v;
    return std::nullopt;
  }
  // Sends one answer and returns the acknowledgement it caused. The count is taken before sending,
  // so an earlier acknowledgement is not mistaken for the new one. If none comes, the expectation
  // fails and an empty Value is returned, which keeps back() off an empty vector.
  Value answer(const std::string& text) {
    std::size_t before = acks.size();
    verify().sendVerifyStr(text);
    EXPECT_TRUE(pumpUntil([&] { return acks.size() > before; }));
    return acks.size() > before ? acks.back() : Value();
  }

  MsgOwner owner;
  std::vector<Value> acks, resets;
};

TEST_F(ProtectionWorld, QuestionsFollowTheServersStepsAndTheLastAnswerDecides) {
  LoginWorld::Protection p{2, 3, "[0,-1]"};
  // Each step holds a question id, its parameter and the right answer. The login itself asks step
  // one. The first answer is right and leads to step two, the second names day 1 instead of 15 and
  // gets -3 but still leads to step three. The right last answer passes the whole check.
  p.steps = {{1, "", R"({"month":3,"day":14,"option":2})"}, {1, "", R"({"month":3,"day":15,"option":2})"},
             {2, "[[1,2],[3,0]]", "[3,0]"}};
  world->protect("dev01", p);
  loginAccountOnConnect("dev01", "dev12345");
  auto ask = asked();
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->getInt("m_nVerifyReason"), 2);
  EXPECT_EQ(ask->getInt("m_nVerifyType"), 3);
  EXPECT_EQ(ask->getInt("m_nQuestID"), 1);
  EXPECT_EQ(ask->getString("m_strAnswerHistory"), "[0,-1]");
  EXPECT_TRUE(server.login().waitFor("CS_C2L_SRP6_2_Req")) << "the SRP-6 exchange completes first";

  // Member order is free; a wrong answer still leads on.
  Value a1 = answer(R"({"option":2,"day":14,"month":3})");
  // The default of -1 keeps an answer without a return code from passing as 0.
  EXPECT_EQ(a1.getInt("m_nRetCode", -1), 0);
  EXPECT_EQ(a1.getInt("m_nHasNextVerify"), 1);
  EXPECT_EQ(a1.getInt("m_nQuestID"), 1) << "the same question again";
  EXPECT_EQ(a1.getString("m_strQuestPar"), "");
  Value a2 = answer(R"({"month":3,"day":1,"option":2})");
  EXPECT_EQ(a2.getInt("m_nRetCode"), -3);
  EXPECT_EQ(a2.getInt("m_nHasNextVerify"), 1);
  EXPECT_EQ(a2.getInt("m_nQuestID"), 2);
  EXPECT_EQ(a2.getString("m_strQuestPar"), "[[1,2],[3,0]]");
  Value a3 = answer("[3,0]");
  EXPECT_EQ(a3.getInt("m_nRetCode"), 0);
  EXPECT_EQ(a3.getInt("m_nHasNextVerify"), 0);
  ASSERT_TRUE(pumpUntil([&] { return hallUp(); })) << "the login answer that follows names the hall";
  EXPECT_FALSE(world->account("dev01")->protect);
}

TEST_F(ProtectionWorld, AWrongLastAnswerFailsAndNoResetWithoutAPassedUnfreeze) {
  world->setPhone("dev01", "13912345678");
  world->protect("dev01", LoginWorld::Protection{1, 1});
  loginAccountOnConnect("dev01", "dev12345");
  auto ask = asked();
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->getString("m_strPhone"), "13912345678");
  // The reset is tried before any code was sent, so the server has to refuse it with -14 and leave
  // the account under its old name.
  verify().resetPassword("abc12345");
  ASSERT_TRUE(pumpUntil([&] { return !resets.empty(); }));
  EXPECT_EQ(resets[0].getInt("m_nRetCode"), -14) << "not verified yet";

  // A wrong code gets -3 with no next step, yet the protection stays. That is why the right code
  // can be sent right after it, without a new login.
  EXPECT_EQ(answer("000000").getInt("m_nRetCode"), -3);
  EXPECT_EQ(acks.back().getInt("m_nHasNextVerify"), 0);
  EXPECT_TRUE(world->account("dev01")->protect);
  EXPECT_EQ(answer(LoginWorld::kDevSmsCode).getInt("m_nRetCode"), 0);
  // Half a second gives a hall login time to show up if the server had wrongly sent one after the
  // unfreeze.
  pumpFor(0.5);
  EXPECT_FALSE(hallUp()) << "an unfrozen account resets its password first";
  verify().resetPassword("abc12345");
  ASSERT_TRUE(pumpUntil([&] { return resets.size() == 2; }));
  EXPECT_EQ(resets[1].getInt("m_nRetCode"), 0);
  EXPECT_TRUE(world->account("13912345678"));
  EXPECT_FALSE(world->account("dev01"));
}

TEST_F(ProtectionWorld, AProtectionOutlivesTheServerInItsStateFile) {
  LoginWorld::Protection p{2, 3, "[]", "", {{4, "", "101"}}};
  world->protect("dev01", p);
  // The old world goes before the new one is built. Assigning alone would build the new one first,
  // with two worlds on the same server and state file for a moment.
  world.reset();
  world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
  auto kept = world->account("dev01");
  ASSERT_TRUE(kept && kept->protect);
  // Comparing the records covers the question steps as well as the reason and type.
  EXPECT_EQ(protectionRecord(*kept->protect), protectionRecord(p));
}

}  // namespace
}  // namespace hall
