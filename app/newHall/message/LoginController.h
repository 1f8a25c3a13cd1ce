#pragma once
// LoginController: the client's way in. It owns the login connection,
// chooses how to log in (stored login type, channel), runs the login kinds
// against the login server (SRP-6 account login, guest creation, the older
// platform's import, external login), hands over to the hall connection and
// tears both down to log in again.
//
// Requests and what each waits for:
//   CS_C2L_LoginReq                  -> CS_L2C_SRP6_1_Ack, or a refusing CS_L2C_LoginAck
//   CS_C2L_SRP6_2_Req                -> CS_L2C_SRP6_3_Ack (server proof M2)
//   (M2 verified)                    -> CS_L2C_LoginAck
//   CS_C2L_CreateVisitorAccountReq   -> CS_L2C_CreateVisitorAccountAck
//   CS_C2L_RegisteOldPlatformAccountReq -> CS_L2C_RegisteOldPlatformAccountAck
//   CS_C2L_ThirdPartyAccLogin_Req    -> CS_L2C_ThirdPartyAccLogin_Ack
//   CS_C2H_LoginReq (hall)           -> CS_H2C_LoginAck
//
// One attempt at a time. A step unanswered for the settings' time, a server
// proof that does not verify, a login answer 0 without a verified proof and
// a malformed answer all end the attempt like a lost login connection: the
// connection is closed, the loading dialog removed, serverConnectFailed set
// and the scene's failure alert asked for; frames of that attempt still
// arriving (in the same read too) are dropped.
//
// Nothing secret is logged: steps and message names only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/LoginSettings.h"
#include "app/hall/main/control/GameDataController.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"
#include "native/SRP6Util.h"

namespace hall {

struct AppContext;
class HttpUtil;

// What the controller expects of the login scene.
class LoginSceneHooks {
 public:
  virtual ~LoginSceneHooks() = default;
  // Shows the login-failure alert (at most once per scene).
  virtual void onLoginFail() = 0;
  virtual void loginSuccess() = 0;
};

class LoginController final : public ServerStatusCheck {
 public:
  // Login modes and verification reasons of the login answer.
  static constexpr int kLoginModePassword = 1, kLoginModeSms = 2;
  static constexpr int kVerifyNone = 0, kVerifyFreeze = 1, kVerifyDevice = 2;
  static constexpr std::string_view kLoadingText = "加载中，请稍等…";
  static constexpr double kLoadingSeconds = 10;
  static constexpr double kVisitorRetrySeconds = 10;
  static constexpr double kTeardownCheckSeconds = 1;
  static constexpr int kMaxCloseTimes = 5;
  static constexpr double kHallLoginTimeoutSeconds = 10;
  // Refused hall logins in a row after which the login is given up.
  static constexpr int kMaxHallRefusals = 3;
  static constexpr double kKickTipDelaySeconds = 2;
  static constexpr std::int64_t kTipSameAccount = 1109;
  static constexpr std::int64_t kTokenService = 1;

  // Runs myInit; the scene may be empty (tests, a third channel's relogin).
  LoginController(AppContext& ctx, std::weak_ptr<LoginSceneHooks> scene);
  ~LoginController() override;
  LoginController(const LoginController&) = delete;
  LoginController& operator=(const LoginController&) = delete;

  // ---- connecting, the choice of login kind, teardown ----
  void login();
  void start();
  void checkLocalLoginInfor();
  void onSocketEventMsgRecived(const engine::Value& tag, std::string_view event);
  void onCallbackReConnect();
  void ThirdChangeAccount();
  void loginByWx(std::function<void(int result)> callback);
  void checkServerStatus(std::int64_t gameId) override;
  void clearRollNotice();
  void showCreateVisitorAccountDlg();
  void onDestory();

  // ---- the login server's kinds of login ----
  void loginAccount(const std::string& accountName);
  void registVisitorAccount();
  void registOldPlatformAccount();
  void loginByThirdParty(const std::string& thirdAccount, std::int64_t accountType, std::int64_t loginMode,
                         const std::string& token, const std::string& extension);
  void loginNetMsgHandler(const std::string& name, const engine::Value& msg);
  static std::string addZero(std::string m1);

  // ---- the hall login and the hall's messages ----
  void loginLobby(std::int64_t accountId, std::int64_t loginKey, bool reconnecting);
  const engine::Value& getDeviceInfo();
  void lobbyNetMsgHandler(const std::string& name, const engine::Value& msg);
  void kickMsgHandler(const std::string& name, const engine::Value& msg);
  // The application token, asked through the hall's service relay.
  void requestApplyToken();
  // Between the hand-over and the first accepted hall login of an attempt.
  bool hallLoginPending() const { return hallPending_; }

  // ---- account services ----
  // server: nothing or 1 the hall, anything else the login server.
  void requestRegisterVerifyCode(std::int64_t purpose, const std::string& phoneNumber,
                                 std::optional<std::int64_t> server = std::nullopt);
  void getSmsNotice(std::int64_t purpose, const std::string& phoneNumber);
  void registPhoneAccount(const std::string& phoneNumber, const std::string& pwd, const std::string& nickname,
                          const std::string& code);
  void registAccount(const std::string& accountName, const std::string& nickname, const std::string& pwd);
  void becomeRegularAccountReq(int type, const std::string& accountName, const std::string& phoneNumber,
                               const std::string& pwd, const std::string& code, const std::string& nickname);
  void findPwdCheckPhone(const std::string& phoneNumber);
  void findPwdResetPwd(const std::string& phoneNumber, const std::string& newPwd, const std::string& code);
  void saveAccountForResetPwd(const std::string& accountName, const std::string& pwd);
  // A new login of the current account and password on a fresh login
  // connection, as a stored account.
  void loginWithCurrentCredentials();
  void switchAccount(const std::string& accountName, const std::string& pwd);
  // The deferred senders, run when the login connection reports connected.
  void getSmsNoticeCallback();
  void registPhoneAccountCallback();
  void registAccountCallback();
  void onFindPwdCheckPhone();
  void onFindpwdResetPwd();

  // State read or written from outside: the network layer's two flags, the
  // account store, and the two failure flags the login scene reads and writes.
  GameDataController& gameDataCtl() { return *gameDataCtl_; }
  bool isReconnect() const;
  bool isChangeAccount() const;
  void setChangeAccount(bool changing);
  bool attemptRunning() const { return attempt_.has_value(); }
  std::weak_ptr<LoginSceneHooks>& scene() { return scene_; }
  // From the maintenance answer: true failed or maintenance, false normal.
  void setWebConnectFailed(std::optional<bool> failed) { webConnectFailed_ = failed; }
  std::optional<bool> webConnectFailed() const { return webConnectFailed_; }
  bool serverConnectFailed() const { return serverConnectFailed_; }

  // Runs once, instead of the choice of login kind, when the login
  // connection next reports connected.
  void onNextLoginConnect(std::function<void()> run) { accountCallBack_ = std::move(run); }
  // The password the next account login proves (as typed, or a digest).
  void setPassword(std::string password) { password_ = std::move(password); }
  // The older platform's account text (JSON), from the platform calls
  // (Android only; the desktop has none).
  void setUserLoginInfor(std::function<std::optional<std::string>()> source) { userLoginInfor_ = std::move(source); }

  // What the last login answer and the attempt under way hold.
  const std::string& account() const { return account_; }
  const std::string& password() const { return password_; }
  const std::string& token() const { return token_; }
  const std::string& domainName() const { return domainName_; }
  std::optional<std::uint16_t> port() const { return port_; }
  bool creatingAccount() const { return iscreatAccount_; }
  int closeTimes() const { return closeTimes_; }

 private:
  enum class Step { Srp1, Srp3, LoginAnswer, Visitor, OldPlatform, ThirdParty };
  struct Attempt {
    Step step;
    bool proofVerified = false;
  };

  void myInit();
  void registerHandlers();
  void onHallLoginAck(const engine::Value& msg);
  void storeLoginRecord();
  void onFuncSwitch(const engine::Value& msg);
  // Ends an attempt whose hall login cannot succeed like a lost login
  // connection: nothing left running, the scene told.
  void hallLoginFailed(std::string_view why);
  void hallLoginDone();
  void answerWxLogin(int result);
  // Sends now when the login connection is up; else keeps the sender for
  // the next connection and logs in.
  void deferToLogin(void (LoginController::*sender)());
  void sendOnLogin(std::string_view name, const engine::Value::List& values);
  void logoutAndLogInAgain();
  void onCreatePhoneAccountAck(const engine::Value& msg);
  void onCreateAccountAck(const engine::Value& msg);
  void onBecomeRegularAck(const engine::Value& msg);

  bool officialChannel() const;
  int storedLoginType() const;
  void setStoredLoginType(int type);
  void loginNewestRecord();
  void loginWithWechat();
  void thirdChannelStart();
  std::optional<std::int64_t> thirdLoginType() const;
  void teardown();

  // Sends on the login connection and waits for the step; a send that
  // cannot go out ends the attempt.
  void sendStep(std::string_view name, const engine::Value::List& values, Step step);
  void armStepTimer();
  void abandonAttempt(std::string_view why);
  bool takes(std::initializer_list<Step> steps, const std::string& name);
  void reportLoginConnectionFailed();
  // Hall host and port of an accepted answer; false when unusable.
  // keep runs once the address is known to be usable, before connecting.
  bool handOver(const engine::Value& msg, const std::function<void()>& keep);

  void onSrp1(const engine::Value& msg);
  void onSrp3(const engine::Value& msg);
  void onLoginAck(const engine::Value& msg);
  void onVisitorAck(const engine::Value& msg);
  void onOldPlatformAck(const engine::Value& msg);
  void onThirdPartyAck(const engine::Value& msg);

  void toast(std::string_view text);
  engine::TimerHandle later(double seconds, std::function<void()> fn);

  AppContext& ctx_;
  std::weak_ptr<LoginSceneHooks> scene_;
  // The login under way and the last login answer.
  std::string account_, password_, nick_, phone_;
  std::int64_t accountID_ = 0, loginKey_ = 0;
  std::string domainName_;
  std::optional<std::uint16_t> port_;
  std::string token_, headiconURL_;
  std::function<void()> accountCallBack_;
  int regularType_ = 1;
  bool iscreatAccount_ = false;
  bool loginVisitor_ = false;
  bool changeWxAcc_ = false;
  std::function<void(int)> wxLoginCallback_;
  int closeTimes_ = 0;
  std::optional<bool> webConnectFailed_;
  bool serverConnectFailed_ = false;
  std::function<std::optional<std::string>()> userLoginInfor_;
  LoginSettings settings_;
  std::unique_ptr<GameDataController> gameDataCtl_;
  std::unique_ptr<native::SRP6Util> srp_;
  std::optional<Attempt> attempt_;
  engine::TimerHandle stepTimer_;
  // A login answer asked for verification after a verified server proof:
  // the login server may send the real answer once the player passed.
  bool awaitingVerifiedLogin_ = false;
  std::optional<engine::Value> deviceInfo_;
  bool hallPending_ = false;
  int hallRefusals_ = 0;
  engine::TimerHandle hallTimer_;
  // The login scene is handed the success once per controller.
  bool sceneHandedOver_ = false;
  // Values of the deferred login-server requests.
  struct Pending {
    std::int64_t smsType = 0;
    std::string smsPhone, createCode, findPhone, resetPhone, resetPwd, resetCode;
  } pending_;
  std::unique_ptr<HttpUtil> statusCheck_;
  engine::Scheduler& scheduler_;
  // Callbacks of services that outlive the controller check it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last: their registrations go first.
  MsgOwner busOwner_;
  NetMsgOwner netOwner_;
};

// The host's entry points: the channel SDK finished its login, or switched
// accounts.
void g_ENTER_GAME(AppContext& ctx);
void g_ThirdSwitchAccount(AppContext& ctx);

}  // namespace hall
