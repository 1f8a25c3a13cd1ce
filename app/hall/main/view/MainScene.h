#pragma once
// TotalScene (module "app.hall.main.view.MainScene"): the hall scene. The
// login scene replaces itself with it once the hall has sent its function
// switches; sub-games push their scenes above it and pop back to it; a
// logout replaces it with the login scene. It hosts the hall screen
// (found in the view registry by its module path) as a plain child and,
// for as long as it exists, shows the hall's notices on the running scene:
// kick-outs, time-out and maintenance, account verification, the
// installer offer, bulletin pop-ups, match-start notices, loading and
// error tips and run-time errors.
//
// While it is the running scene it also shows the state of the hall
// connection (reconnect states, the device's network loss), and it owns
// the back key at the root of the hall and the exit flows of the official
// and partner channels.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"

namespace hall {

struct AppContext;
class DlgAlert;
class ViewRegistry;

class TotalScene : public SceneBase {
 public:
  HALL_CLASS_NAME(TotalScene)
  static constexpr std::string_view kModule = "app.hall.main.view.MainScene";
  static constexpr std::string_view kHallScreenModule = "app.newHall.rootLayer.QZHallLayer";
  static constexpr std::string_view kBulletinModule = "app.hall.notice.view.PopNoticeView";
  static constexpr std::string_view kMusic = "audio/hall_bg.mp3";
  static constexpr double kDefaultLoadingSeconds = 15;
  static constexpr std::string_view kDefaultLoadingText = "加载中...";
  static constexpr double kStateDelay = 0.1;
  static constexpr double kReconnectLoadingSeconds = 10;
  static constexpr std::string_view kReconnectLoadingText = "正在连接服务器, 请稍后";
  static constexpr std::string_view kReconnectedToast = "连接服务器成功";
  static constexpr double kBeginNoticeSeconds = 5;
  static constexpr std::int64_t kPortraitTip = 503;
  static constexpr std::int64_t kFrozenReason = -305;

  // ctx.uiFramework must exist (the hall core is loaded). Use create().
  explicit TotalScene(AppContext& ctx);
  ~TotalScene() override;
  static std::shared_ptr<TotalScene> create(AppContext& ctx);

  std::string getSceneName() const override { return "TotalScene"; }
  void onEnter() override;
  void onExit() override;

  void updateTotalMusic();
  void checkRollNotice();

  // ---- the listeners of the broadcast table ----
  void onAddLoading(const MsgArgs& args);
  void onRemoveLoading();
  void onReceiveErrorTips(const MsgArgs& args);
  void unnormalCallback(const MsgArgs& args);
  void onShowLobbyBulletin(const MsgArgs& args);
  void onStartGame(const MsgArgs& args);
  void onApkFinished(const MsgArgs& args);
  void onRuntimeError(const engine::Value& record);
  void kickMsgCallback(const engine::Value& notice);
  void onTimeOutCallback();
  void kickOtherTips(std::int64_t terminalType);
  void showMaintanence(const engine::Value& period);
  void onKickNotice(const engine::Value& kick);

  // The reminder to make a guest account regular; nothing opens it yet.
  void showRegularTipsDlg();

  // ---- the hall connection, the back key and the exits ----
  void onLobbyReconnect(std::string_view state);
  void onConnectUtilCallback(std::string_view event) override;
  void reconnect();
  void exit();
  void onBackButtonClicked();
  std::shared_ptr<DlgAlert> ZxrExitGame();
  std::shared_ptr<DlgAlert> ThirdpartyExitGame();
  void reqThirdExitGame();
  void exitGame();

  const std::string& lobbyReconnectStatue() const { return lobbyReconnectStatue_; }
  std::shared_ptr<DlgAlert> reconnectDlg() const { return reconnectDlg_.lock(); }
  engine::Node* hallScreen() const { return hallScreen_.get(); }

 private:
  void init();
  void registerListeners();
  void showReconnectDlg();
  void closeReconnectDlg();
  // The watcher's callback goes quiet: no reconnect dialog after a kick.
  void silenceNetworkWatcher();
  void stopHeartbeat();

  AppContext& ctx_;
  std::shared_ptr<engine::Node> hallScreen_;
  std::string lobbyReconnectStatue_;
  std::weak_ptr<DlgAlert> reconnectDlg_;
  engine::TimerHandle regularTimer_;
  MsgOwner reconnectOwner_;
  MsgOwner busOwner_;
};

// The main folder's views, registered when the hall core loads.
void registerMainViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
