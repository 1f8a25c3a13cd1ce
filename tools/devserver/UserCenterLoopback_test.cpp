// The user centre's bindings against the local servers: WeChat bound to a
// guest (and the next start logging in by it), an openid of another
// player, a failed authorisation, the platform flag, and phone binding.
#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/platform/Preferences.h"
#include "native/FakeBridge.h"
#include "tools/devserver/testsupport/LoginFixture.h"

namespace hall {
namespace {

using engine::Value;
using testing::LoginFixture;

constexpr const char* kCode = devserver::LoginWorld::kDevSmsCode;
constexpr const char* kOpenid = "wxbind0001";

class UserCenter : public LoginFixture {
 protected:
  UserCenter() {
    makeBridge = [this] {
      auto b = std::make_unique<native::FakeBridge>(target);
      phone = b.get();
      return b;
    };
  }

  void guestInHall() {
    openClient();
    // The WeChat authorisation plays the host and the OAuth service.
    ctx->wechatAuthorize = std::make_unique<WechatAuthorizeGate>(director.scheduler(), [this](auto done) {
      ++authorisations;
      if (authOk) ctx->wxUserInfor = WxUserInfor{openid, "access-1", "refresh-1", 1, {}, {}, {}};
      done(authOk);
    });
    ctx->bus.addMsgCallBack(owner, MSG_BIND_PHONE_SUCCESS, [this](std::string_view, const MsgArgs& a) {
      phoneAnswers.push_back(a.empty() ? Value() : a[0]);
    });
    ctl().login();
    ASSERT_TRUE(pumpUntil([&] {
      return scene->successes > 0 && !ctl().hallLoginPending() && ctx->network->dispatcher().isPinging();
    }));
  }
  UserCenterController& center() { return *ctx->globals.g_UserCenterController; }
  std::size_t received(std::string_view name) {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == name;
    return n;
  }
  std::optional<int> bind() {
    std::optional<int> outcome;
    ToolKit::bindingWx(*ctx, [&outcome](int o) { outcome = o; });
    pumpUntil([&] { return outcome.has_value(); }, 100);
    return outcome;
  }

  int target = native::TargetPlatform::Android;
  native::FakeBridge* phone = nullptr;
  std::string openid = kOpenid;
  bool authOk = true;
  int authorisations = 0;
  std::vector<Value> phoneAnswers;
  MsgOwner owner;
};

TEST_F(UserCenter, WechatBoundToAGuestMakesItAWechatAccountThatTheNextStartLogsInBy) {
  guestInHall();
  const std::int64_t id = ctx->player.getAccountID();
  std::size_t switches = count(MSG_FUNCSWITCH_UPDATE);
  EXPECT_EQ(bind(), UserCenterController::kBound);

  auto req = server.hall().waitFor("CS_C2H_BindThirdPartyAcc_Req");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_strThirdAccount"], Value(kOpenid));
  EXPECT_EQ(req->msgs["m_nThirdAccType"], Value(1));
  EXPECT_EQ(req->msgs["m_strToken"], Value("access-1"));
  EXPECT_EQ(Value::parseJson(req->msgs.getString("m_strExtend")), Value::record({{"refresh_token", "refresh-1"}}));
  EXPECT_TRUE(req->msgs["m_deviceInfo"].isRecord());

  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  EXPECT_EQ(Value::parseJson(ctx->player.getBindThirdAccList()),
            Value::list({Value::record({{"type", 1}, {"thirdAcc", kOpenid}})}));
  EXPECT_EQ(count(MSG_FUNCSWITCH_UPDATE), switches + 1);
  AccountPtr record = ctl().gameDataCtl().getLastAccountData();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->account, kOpenid);
  EXPECT_EQ(record->loginType, AccountRecord::kWx);
  EXPECT_FALSE(record->password.empty());
  EXPECT_EQ(record->password, ctx->wxUserInfor->token) << "the answer's token replaces the access token";
  EXPECT_EQ(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
  EXPECT_EQ(toasts.back(), UserCenterController::kBoundToast);
  EXPECT_TRUE(world->accountById(id)->regular);

  // The next start logs in by the stored WeChat record, as the same player.
  openClient();
  ctl().login();
  ASSERT_TRUE(pumpUntil([&] { return scene->successes > 0 && !ctl().hallLoginPending(); }));
  auto external = server.login().waitFor("CS_C2L_ThirdPartyAccLogin_Req");
  ASSERT_TRUE(external);
  EXPECT_EQ(external->msgs["m_strThirdAccount"], Value(kOpenid));
  EXPECT_EQ(ctx->player.getAccountID(), id);
}

TEST_F(UserCenter, AnOpenidOfAnotherPlayerAnswersOneAndChangesNothing) {
  world->addExternal(kOpenid, "someone-else");
  guestInHall();
  const std::string guest = ctl().gameDataCtl().getLastAccountData()->account;
  EXPECT_EQ(bind(), UserCenterController::kOtherPlayer);
  ASSERT_TRUE(pumpUntil([&] { return count(MSG_SHOW_ERROR_TIPS) > 0; }));
  auto tip = std::find_if(heard.rbegin(), heard.rend(), [](const auto& h) { return h.first == MSG_SHOW_ERROR_TIPS; });
  EXPECT_EQ(tip->second, Value(-326));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 0);
  EXPECT_EQ(ctx->player.getBindThirdAccList(), "");
  EXPECT_EQ(ctl().gameDataCtl().getLastAccountData()->account, guest);
  EXPECT_NE(ToolKit::getLoginType(*ctx->userDefault), GlobalDefine::LoginType::wx);
}

TEST_F(UserCenter, AFailedAuthorisationAnswersTwoAndSendsNothing) {
  authOk = false;
  guestInHall();
  std::optional<int> outcome;
  ToolKit::bindingWx(*ctx, [&](int o) { outcome = o; });
  EXPECT_EQ(outcome, UserCenterController::kNoAuthorisation);
  pumpFor(0.5);
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 0u);
}

TEST_F(UserCenter, TheCoolDownDropsASecondBindingAndOnlyTheNewestCallbackIsTold) {
  guestInHall();
  std::vector<std::string> told;
  center().bingdingWx([&](int o) { told.push_back("first " + std::to_string(o)); });
  center().bingdingWx([&](int o) { told.push_back("second " + std::to_string(o)); });
  ASSERT_TRUE(pumpUntil([&] { return !told.empty(); }));
  pumpFor(0.5);
  EXPECT_EQ(told, std::vector<std::string>{"second 0"});
  EXPECT_EQ(authorisations, 1);
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 1u);
}

TEST_F(UserCenter, ThePlatformFlagIsOneOnAndroidZeroOnIosAndADesktopSendsNothing) {
  struct Case {
    int target;
    std::optional<int> flag;
  };
  for (const Case& c : {Case{native::TargetPlatform::IPhone, 0}, Case{native::TargetPlatform::Linux, std::nullopt}}) {
    target = c.target;
    guestInHall();
    auto outcome = bind();
    if (c.flag) {
      EXPECT_EQ(outcome, UserCenterController::kBound) << c.target;
      auto req = server.hall().waitFor("CS_C2H_BindThirdPartyAcc_Req", 2000, received("CS_C2H_BindThirdPartyAcc_Req") - 1);
      ASSERT_TRUE(req);
      EXPECT_EQ(req->msgs["m_nThirdAccType"], Value(*c.flag));
    } else {
      EXPECT_FALSE(outcome) << "nothing is sent, so nothing answers";
    }
    openid = "wxbind0002";  // a new guest per case
  }
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 1u);
}

TEST_F(UserCenter, ABoundPhoneMakesTheAccountRegularAndARefusalChangesNothing) {
  guestInHall();
  center().bindingPhone("13900000021", "000000");
  ASSERT_TRUE(pumpUntil([&] { return phoneAnswers.size() == 1; }));
  EXPECT_EQ(phoneAnswers[0], Value::record({{"m_nRetCode", -203}}));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 0);
  EXPECT_TRUE(ctl().gameDataCtl().getLastAccountData()->tell.empty());

  center().bindingPhone("13900000021", kCode);
  ASSERT_TRUE(pumpUntil([&] { return phoneAnswers.size() == 2; }));
  EXPECT_EQ(phoneAnswers[1], Value::record({{"m_nRetCode", 0}}));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  AccountPtr record = ctl().gameDataCtl().getLastAccountData();
  EXPECT_EQ(record->tell, "13900000021");
  EXPECT_EQ(record->isVisitor, false);
  EXPECT_EQ(world->accountById(ctx->player.getAccountID())->phone, "13900000021");
  auto req = server.hall().waitFor("CS_C2H_BindPhoneNumReq", 2000, 1);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_strPhoneNumber"], Value("13900000021"));
}

}  // namespace
}  // namespace hall
