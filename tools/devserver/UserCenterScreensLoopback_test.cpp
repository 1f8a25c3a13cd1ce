// The user centre's windows in the real client against the local servers:
// the portrait frame's personal window (avatar, nickname, copy, volumes,
// logout), the gift prompt's phone form turning the guest regular, and the
// login screen's reset form.
#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/HallActions.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"
#include "app/hall/main/control/GameDataController.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/childLayer/ChangeNameLayer.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "app/newHall/childLayer/RegisterGoldLayer.h"
#include "app/newHall/childLayer/UserInfoLayer.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "app/newHall/message/UserCenterController.h"
#include "app/StartupServices.h"
#include "engine/audio/SilentAudio.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tools/devserver/UserCenterWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall {
namespace {

using engine::Value;
using rootLayer::QZHallLayer;

constexpr const char* kPhone = "13912345670";
constexpr const char* kPassword = "abc12345";

// Tests here work in game time: taps and frames move the client, while the servers answer on their
// own. After each action a test therefore either pumps until an effect shows or lets a fixed time
// pass before it asserts that nothing happened.
class UserCenterScreens : public testing::HallLoopbackTest<> {
 protected:
  // Brings the client from nothing to a running hall through the login scene. It returns null if
  // the hall layer never appears, so callers wrap it in ASSERT_TRUE, and `silent` is usable only
  // after this has run.
  QZHallLayer* enterHall() {
    makeLoginServices();
    auto audio = std::make_unique<engine::SilentAudio>();
    // The raw pointer is taken before the move, because `audio` is null afterwards. From then on
    // `silent` merely observes an object owned elsewhere.
    silent = audio.get();
    StartupServices::beforeUtilityInit(*ctx, std::move(audio));
    // gameMusicUtil is dereferenced here, so it has to exist before the sound adapter is set.
    fw().setSound(std::make_unique<MusicUtilSound>(*ctx->gameMusicUtil));
    fw().adapter().replaceScene(LoginScene::kModule);
    driver.advance(0.02, 0.01);
    if (!untilHall([&] { return hallLayer() != nullptr; })) return nullptr;
    frame(0.5);
    return hallLayer();
  }
  // Looks at direct children only and returns the first whose dynamic type is T. A match deeper in
  // the tree gives null, and the pointer still belongs to the parent.
  template <typename T>
  T* child(engine::Node& parent) const {
    for (const auto& c : parent.getChildren())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Puts the text straight into the field, without a tap or key events. ASSERT_TRUE returns from
  // this helper alone: if the field is missing, the test is marked failed but its body goes on.
  void type(engine::Node* root, std::string_view field, std::string_view text) {
    auto* f = root ? dynamic_cast<engine::TextField*>(root->findDescendant(field)) : nullptr;
    ASSERT_TRUE(f) << field;
    f->setString(std::string(text));
  }
  // The name is searched below `root`, but the tap itself is a screen position at the node's
  // centre, so a node lying on top would get it instead. True means that the tap was sent, not
  // that a handler reacted.
  bool tapIn(engine::Node* root, std::string_view name) {
    engine::Node* n = root ? root->findDescendant(name) : nullptr;
    EXPECT_TRUE(n) << name;
    if (!n) return false;
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    frame(0.1);
    return true;
  }
  // Null covers every way of failing: no hall, no portrait, or no window of this type under the
  // tag once half a second has passed.
  UserInfoLayer* openUserInfo() {
    QZHallLayer* hall = hallLayer();
    if (!hall || !tapIn(hall, "image_portraitFrame")) return nullptr;
    frame(0.5);
    return dynamic_cast<UserInfoLayer*>(hall->getChildByTag(QZHallLayer::kTagUserInfo));
  }

  // Built after the inherited server, whose hall endpoint the constructor needs, and before the
  // test body, so its answers are in place when the client connects.
  devserver::UserCenterWorld userCenter{server};
  engine::SilentAudio* silent = nullptr;
};

TEST_F(UserCenterScreens, ThePortraitOpensTheWindowAndTheMaleFourthAvatarComesBackFromTheServer) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->getLocalZOrder(), QZHallLayer::kUserInfoZ);
  auto* id = dynamic_cast<engine::Text*>(info->node("text_roleIDtxt"));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->getString(), std::to_string(ctx->player.getAccountID()));

  ASSERT_TRUE(tapIn(info, "button_headBtn"));
  // Either container being visible counts as an open picker.
  ASSERT_TRUE(info->pickerNode("bg1")->isVisible() || info->pickerNode("center")->getParent()->isVisible());
  ASSERT_TRUE(tapIn(info->pickerNode("bg1"), "checkBox_nanBtn"));
  ASSERT_TRUE(tapIn(info->pickerNode("Image_7"), "image_newIcon_4"));
  // With the male box ticked, the fourth icon stands for id 14, an offset of ten from its
  // position.
  EXPECT_EQ(info->selection(), 14);
  ASSERT_TRUE(tapIn(info->pickerNode("bg1"), "button_btnOk"));
  auto req = server.hall().waitFor("CS_C2H_ChangeAvatar_Req");
  ASSERT_TRUE(req);
  // The local hall takes option type 0 with an id from 1 to 20, so 14 is accepted and comes back
  // twice: as face row of the attribute sync, then in the ack.
  EXPECT_EQ(req->msgs["m_nNewAvatarID"], Value(14));
  EXPECT_EQ(req->msgs["m_nOptType"], Value(0));
  // The sync frame is queued ahead of the ack, so once the portrait has changed the player's face
  // id is expected to be 14 already and needs no wait of its own.
  ASSERT_TRUE(pumpUntil([&] { return info->portraitFrame() == "head_mman_04.png"; }));
  EXPECT_EQ(ctx->player.getFaceID(), 14) << "the attribute sync came first";
}

TEST_F(UserCenterScreens, ANicknameChangeClosesTheFormWithTheServersNameAndARefusalKeepsIt) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  ASSERT_TRUE(tapIn(info, "button_changeName"));
  // The handle is kept across the close: a form that has left the tree is recognised below by its
  // null parent.
  auto form = info->nameForm();
  ASSERT_TRUE(form);

  // The hall refuses the first try (a newer rule wins), then takes the name.
  server.hall().on("CS_C2H_ModifyNickName_Req").once().reply("CS_H2C_ModifyNickName_Ack", Value::record({{"m_nRetCode", -211}}));
  type(form.get(), "textField_name", "新名字abc");
  ASSERT_TRUE(tapIn(form.get(), "button_btnOk"));
  ASSERT_TRUE(pumpUntil([&] { return received("CS_C2H_ModifyNickName_Req") == 1; }));
  // The request counter only shows that the server got the message. The refusal still has to
  // travel back, and a missing toast cannot be waited for, so a fixed time passes before the form
  // is checked.
  frame(0.5);
  EXPECT_TRUE(form->getParent()) << "a refusal keeps the form";
  EXPECT_FALSE(toasted(UserInfoLayer::kRenamed));

  // The text is left as typed, and the one-time refusal is used up, so the same name now reaches
  // the hall's lasting answer.
  ASSERT_TRUE(tapIn(form.get(), "button_btnOk"));
  ASSERT_TRUE(pumpUntil([&] { return toasted(UserInfoLayer::kRenamed); }));
  frame(0.2);
  EXPECT_FALSE(form->getParent());
  EXPECT_EQ(ctx->player.getNickName(), "新名字abc");
  EXPECT_EQ(dynamic_cast<engine::Text*>(info->node("text_roleNametxt"))->getString(), "新名字abc");
  auto req = server.hall().waitFor("CS_C2H_ModifyNickName_Req", 0, 1);
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_CostPid"], Value(0));
}

TEST_F(UserCenterScreens, TheBindButtonOpensThePhoneFormInRegisterModeAboveTheWindow) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  ASSERT_TRUE(tapIn(info, "button_bindAccountBtn"));
  // This form is a direct child of the window, while the gift prompt's form hangs on the hall
  // under a tag. Its z-order therefore ranks it among the window's own children.
  auto* form = child<PhoneRegisterLayer>(*info);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->openType(), PhoneRegisterLayer::OpenType::Register);
  EXPECT_EQ(form->getLocalZOrder(), UserInfoLayer::kPhoneFormZ);
  // Type 2 is also what the gift prompt's form sends as m_nReqType; the reset form sends 3.
  EXPECT_EQ(form->noticeType(), 2);
}

TEST_F(UserCenterScreens, CopyPutsTheAccountIdOnTheClipboardAndSaysSo) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  ASSERT_TRUE(tapIn(info, "button_copy"));
  frame(0.2);
  const std::string id = std::to_string(ctx->player.getAccountID());
  // The clipboard answers through a callback. The optional keeps "no answer yet" apart from an
  // answer with empty text.
  std::optional<std::string> pasted;
  ctx->hallActions->getClipboardText([&](const std::string& t) { pasted = t; });
  ASSERT_TRUE(pumpUntil([&] { return pasted.has_value(); }, 20));
  EXPECT_EQ(*pasted, id);
  EXPECT_TRUE(toasted(UserInfoLayer::kCopied));
}

TEST_F(UserCenterScreens, TheMusicSliderStopsAndLoopsTheMusicAndClosingStoresBothVolumes) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  ASSERT_TRUE(tapIn(info, "button_desBtn"));
  ASSERT_TRUE(info->node("node_setting")->isVisible());
  auto* music = dynamic_cast<engine::Slider*>(info->node("slider_music"));
  ASSERT_TRUE(music);
  const engine::Size size = music->getContentSize();
  // Taps at a fraction of the slider's width and half its height. The point is in the slider's own
  // space and has to be converted, since tapAt takes world coordinates.
  auto slide = [&](float at) {
    driver.tapAt(music->convertToWorldSpace({size.width * at, size.height / 2}));
    frame(0.1);
  };
  // Neither volume was ever stored: both start at 0.
  EXPECT_EQ(music->getPercent(), 0);
  EXPECT_EQ(dynamic_cast<engine::Slider*>(info->node("slider_voice"))->getPercent(), 0);
  // Raised first so that the next tap is a real change: the slider starts at 0, and going from 0
  // to 0 would not show that the music stops.
  slide(0.75f);
  EXPECT_GT(music->getPercent(), 50);
  slide(0);
  EXPECT_EQ(music->getPercent(), 0);
  EXPECT_FALSE(silent->isMusicPlaying());
  silent->clearCalls();
  slide(0.6f);
  EXPECT_TRUE(silent->isMusicPlaying());
  EXPECT_EQ(silent->currentMusic(), "platform/sound/background.mp3");
  EXPECT_TRUE(silent->musicLoops());
  // The volume is the percent over 100, so 60 gives 0.6. It is compared with the percent the
  // slider reports, because a tap at 0.6 of the width need not land on exactly 60.
  EXPECT_NEAR(silent->musicVolume(), music->getPercent() / 100.0f, 1e-4);

  // Read before the close, after which the window and its slider must not be touched.
  const int percent = music->getPercent();
  ASSERT_TRUE(tapIn(info, "button_closeBtn"));
  frame(0.5);
  // The default of -1 tells "never stored" from a stored 0. That matters for the sound volume,
  // whose slider was not moved and which must still be written as 0.
  EXPECT_EQ(ctx->userDefault->getInteger("music", -1), percent);
  EXPECT_EQ(ctx->userDefault->getInteger("sound", -1), 0);
}

TEST_F(UserCenterScreens, LogoutReportsFirstStartsNoReconnectAndTheSameClientAnswersOnceAfterANewLogin) {
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  std::vector<std::string> reconnects;
  MsgOwner owner;
  // Records every reconnect request from here on, with its first argument as text, so that a
  // failure shows what was asked for. The list must still be empty after the logout.
  ctx->bus.addMsgCallBack(owner, MSG_RECONNECT_LOBBY_SERVER, [&](std::string_view, const MsgArgs& a) {
    reconnects.push_back(a.empty() ? "" : a[0].dump());
  });
  // A moved slider is kept by the logout as by a close.
  ASSERT_TRUE(tapIn(info, "button_desBtn"));
  auto* voice = dynamic_cast<engine::Slider*>(info->node("slider_voice"));
  ASSERT_TRUE(voice);
  // The middle of the slider gives a percent above 0, so the value checked after the logout cannot
  // be mistaken for the untouched start value.
  driver.tapAt(voice->convertToWorldSpace({voice->getContentSize().width / 2, voice->getContentSize().height / 2}));
  frame(0.1);
  const int sound = voice->getPercent();
  EXPECT_GT(sound, 0);
  ASSERT_TRUE(tapIn(info, "button_cardTypeBtn"));
  ASSERT_TRUE(tapIn(info, "button_exit"));
  ASSERT_TRUE(pumpUntil([&] { return running() == "LoginScene"; }));
  showRunning();
  // The server notes the report when it handles the message, which can be after the client has
  // changed scenes, so this is polled separately.
  ASSERT_TRUE(pumpUntil([&] { return !userCenter.logouts().empty(); }, 50));
  EXPECT_EQ(ctx->userDefault->getInteger("sound", -1), sound);
  // A whole second passes with the login scene running, to give an unwanted reconnect time to show
  // up before its absence is asserted.
  frame(1);
  EXPECT_TRUE(reconnects.empty());
  // A connection the manager knows nothing about counts as not connected.
  EXPECT_FALSE(ctx->network->connections().isConnectSvr("LOBBY_SERVER").value_or(false));
  // Only the voice slider was moved, but the logout stores both volumes, so both keys must exist.
  EXPECT_TRUE(ctx->userDefault->contains("music"));
  EXPECT_TRUE(ctx->userDefault->contains("sound"));
  engine::Node* guest = driver.find("button_loginYouke");
  ASSERT_TRUE(guest);
  EXPECT_TRUE(guest->isVisible()) << "the login scene offers its buttons";

  // A new login: the same user centre, its answers told once.
  driver.tapAt(engine::testing::UiDriver::centreOf(*guest));
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); }));
  showRunning();
  int heard = 0;
  // Subscribed after the second login, so the counter sees this session alone. If the controller
  // had hooked up its answers once per login, one request would be told twice and `heard` would be
  // 2; the half second after the first answer leaves room for that second one.
  ctx->bus.addMsgCallBack(owner, MSG_CHANGE_HEADICON_ASK, [&](std::string_view, const MsgArgs&) { ++heard; });
  ctx->globals.g_UserCenterController->changeHeadIcon(3);
  ASSERT_TRUE(pumpUntil([&] { return heard > 0; }));
  frame(0.5);
  EXPECT_EQ(heard, 1);
}

TEST_F(UserCenterScreens, TheGiftPromptsFormTurnsTheGuestIntoThePhoneAccount) {
  QZHallLayer* hall = enterHall();
  ASSERT_TRUE(hall);
  // Goes from the hall's button to the prompt and on to the form, and gives null at the first
  // missing step. The form is looked up on the hall, not below the prompt, because the prompt
  // closes as the form opens.
  auto openForm = [&]() -> PhoneRegisterLayer* {
    if (!tapIn(hall, "Button_register")) return nullptr;
    frame(0.5);
    auto* prompt = dynamic_cast<RegisterGoldLayer*>(hall->getChildByTag(QZHallLayer::kTagRegisterGold));
    if (!prompt) return nullptr;
    EXPECT_EQ(dynamic_cast<engine::Text*>(prompt->node("AtlasLabel_Money"))->getString(), "0.5");
    tapIn(prompt, "Button_regist");
    frame(0.5);
    return dynamic_cast<PhoneRegisterLayer*>(hall->getChildByTag(RegisterGoldLayer::kFormTag));
  };
  PhoneRegisterLayer* form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->getLocalZOrder(), RegisterGoldLayer::kFormZ);
  EXPECT_FALSE(hall->getChildByTag(QZHallLayer::kTagRegisterGold)) << "the prompt closed itself";

  type(form, "textField_phoneField", kPhone);
  ASSERT_TRUE(tapIn(form, "button_getVerificatBtn"));
  auto sms = server.hall().waitFor("CS_GetNoticeSMSReq");
  ASSERT_TRUE(sms);
  EXPECT_EQ(sms->msgs["m_nReqType"], Value(2));
  auto* button = dynamic_cast<engine::Button*>(form->node("button_getVerificatBtn"));
  EXPECT_FALSE(button->isEnabled());
  // The count sits in slot 1 although the request type is 2; the reset form uses 3 for both. The
  // list belongs to the context and not to the form, which is why a reopened form can carry on
  // with the remaining seconds.
  EXPECT_EQ(ctx->smsCoolTimeList->get(1), 60);
  ASSERT_TRUE(pumpUntil([&] { return toasted(PhoneRegisterLayer::kCodeSent); }));

  // Reopened mid-count: the rest, the button still disabled.
  tapIn(form, "button_closeBtn");
  frame(3);
  // `form`, and `button` below, are fetched again, since the old pointers belong to the form that
  // was closed. The typed phone number is gone with it too.
  form = openForm();
  ASSERT_TRUE(form);
  frame(1.1);
  button = dynamic_cast<engine::Button*>(form->node("button_getVerificatBtn"));
  EXPECT_FALSE(button->isEnabled());
  auto* left = dynamic_cast<engine::Text*>(form->node("text_missTimeLable"));
  EXPECT_TRUE(left->isVisible());
  // The close, the 3 s, the reopening and the last wait add up to at least 0.1 + 3 + 1.2 + 1.1 =
  // 5.4 s, so the label should be near 54. The bounds leave about four seconds for the earlier
  // wait for the toast; a count that had restarted would show about 59 and pass, so the enabled
  // state is checked as well.
  EXPECT_LT(std::stoi(left->getString()), 60);
  EXPECT_GT(std::stoi(left->getString()), 50);

  type(form, "textField_phoneField", kPhone);
  type(form, "textField_verificatField", devserver::LoginWorld::kDevSmsCode);
  type(form, "textField_passwordField", kPassword);
  type(form, "textField_rePasswordField", kPassword);
  ASSERT_TRUE(tapIn(form, "button_registerBtn"));
  ASSERT_TRUE(pumpUntil([&] { return toasted("转正成功！"); }));
  frame(0.2);
  EXPECT_FALSE(hall->getChildByTag(RegisterGoldLayer::kFormTag));
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  // The stored login has to change along with the player: the phone number replaces the guest's
  // account, the visitor flag goes, and the password is kept as its digest.
  AccountPtr record = ctx->loginController->gameDataCtl().getLastAccountData();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->account, kPhone);
  EXPECT_EQ(record->password, GameDataController::loginDigest(kPassword));
  EXPECT_EQ(record->isVisitor, false);
}

TEST_F(UserCenterScreens, TheLoginScreensResetFormSetsANewPasswordThatTheNextLoginUses) {
  // This is a different account from the one that enters the hall below, so the account name at
  // the end shows that the login really switched.
  world->addAccount("13900000071", "oldpw071");
  ASSERT_TRUE(enterHall());
  UserInfoLayer* info = openUserInfo();
  ASSERT_TRUE(info);
  ASSERT_TRUE(tapIn(info, "button_exit"));
  ASSERT_TRUE(pumpUntil([&] { return running() == "LoginScene"; }));
  showRunning();
  ASSERT_TRUE(pumpUntil([&] { return driver.find("button_loginAccount") != nullptr; }));
  frame(0.5);
  ASSERT_TRUE(driver.tap("button_loginAccount"));
  frame(0.2);
  ASSERT_TRUE(driver.tap("button_forgetBtn"));
  frame(0.2);
  PhoneRegisterLayer* form = nullptr;
  // The form's parent is not known here, so the whole scene is walked depth first. The walk does
  // not go into a form it has found, and a later match replaces an earlier one. std::function is
  // needed for the lambda to call itself.
  std::function<void(engine::Node&)> findForm = [&](engine::Node& n) {
    for (auto& c : n.getChildren()) {
      if (auto* f = dynamic_cast<PhoneRegisterLayer*>(c.get())) form = f;
      else findForm(*c);
    }
  };
  findForm(*driver.director.getRunningScene());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->openType(), PhoneRegisterLayer::OpenType::Reset);

  type(form, "textField_phoneField", "13900000071");
  ASSERT_TRUE(tapIn(form, "button_getVerificatBtn"));
  ASSERT_TRUE(pumpUntil([&] { return server.login().waitFor("CS_GetNoticeSMSReq", 0).has_value(); }));
  // The client is logged out, so the code is asked of the login server; the gift prompt's form
  // asks the hall.
  EXPECT_EQ(server.login().waitFor("CS_GetNoticeSMSReq", 0)->msgs["m_nReqType"], Value(3));
  EXPECT_EQ(ctx->smsCoolTimeList->get(3), 60);
  EXPECT_FALSE(dynamic_cast<engine::Button*>(form->node("button_getVerificatBtn"))->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return toasted(PhoneRegisterLayer::kCodeSent); }));
  frame(3);  // the toast goes, and with it what it covers
  type(form, "textField_verificatField", devserver::LoginWorld::kDevSmsCode);
  type(form, "textField_passwordField", "newpw0071");
  type(form, "textField_rePasswordField", "newpw0071");
  ASSERT_TRUE(tapIn(form, "button_registerBtn"));
  ASSERT_TRUE(pumpUntil([&] { return toasted(PhoneRegisterLayer::kResetDone); }));
  AccountPtr record = ctx->loginController->gameDataCtl().getLastAccountData();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->account, "13900000071");
  EXPECT_EQ(record->password, GameDataController::loginDigest("newpw0071"));

  // Nothing is typed for this login: it has to succeed with what the reset left behind.
  ctx->loginController->loginWithCurrentCredentials();
  ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hallLayer(); }));
  EXPECT_EQ(ctx->player.getAccountName(), "13900000071");
}

// The binding through the host's authorisation and the local OAuth pair, as
// an Android phone: bound, bound elsewhere (-326), a failed authorisation,
// the hall's own code; and on the desktop, where there is no binding, 2.
TEST_F(UserCenterScreens, TheWechatBindingEndsInEveryOutcomeThroughTheLocalOAuth) {
  ASSERT_TRUE(enterHall());
  // Switched after entering the hall, so start-up and login ran under the fixture's own platform.
  bridge->setTargetPlatform(native::TargetPlatform::Android);
  // The host takes the code request and answers later.
  bridge->answerValue(native::host::android::WXPay, native::host::method::wechatLogin, Value());
  // Runs one binding to its end and returns its outcome, or nullopt if none arrived in time.
  // Passing nullopt leaves the host silent, as on the desktop, where no callback is waiting to be
  // answered.
  auto bindWith = [&](std::optional<std::string_view> hostResult) -> std::optional<int> {
    std::optional<int> outcome;
    ToolKit::bindingWx(*ctx, [&outcome](int o) { outcome = o; });
    frame(0.1);
    if (hostResult) {
      EXPECT_TRUE(bridge->answerCallback(native::host::android::WXPay, native::host::method::wechatLogin,
                                         Value(Value::record({{"result", *hostResult}}).dump())));
    }
    pumpUntil([&] { return outcome.has_value(); }, 200);
    frame(6);  // past the authorisation's cool-down
    return outcome;
  };
  EXPECT_EQ(bindWith("CODE-bind-0"), UserCenterController::kBound);
  EXPECT_EQ(ctx->player.getIsRegularAccount(), 1);
  // The local OAuth pair hands out this openid, which the first binding could still claim. Giving
  // it to another account makes the next binding clash, so the two steps cannot change places.
  world->addExternal("dev-openid", "someone-else");
  EXPECT_EQ(bindWith("CODE-bind-1"), UserCenterController::kOtherPlayer);
  EXPECT_EQ(bindWith("1"), UserCenterController::kNoAuthorisation);
  // A code of the hall's own has to reach the caller unchanged.
  server.hall().on("CS_C2H_BindThirdPartyAcc_Req").once().reply(
      "CS_H2C_BindThirdPartyAcc_Ack", Value::record({{"m_nResult", -17}, {"m_strToken", ""}, {"m_strAvatarURL", ""}}));
  EXPECT_EQ(bindWith("CODE-bind-2"), -17);
  bridge->setTargetPlatform(native::TargetPlatform::Linux);
  EXPECT_EQ(bindWith(std::nullopt), UserCenterController::kNoAuthorisation);
  // Of the five attempts, the three with a CODE value reach the hall. The host's "1" and the
  // desktop run end before any bind request is sent.
  EXPECT_EQ(received("CS_C2H_BindThirdPartyAcc_Req"), 3u);
}

}  // namespace
}  // namespace hall
