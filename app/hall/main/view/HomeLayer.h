#pragma once
// HomeLayer (module "app.hall.main.view.MainLayer"): the earlier home page,
// a full-screen page on "csb/lobby/layer_lobby". A player bar (head,
// nickname, id, gold, room cards), the game list, the picture carousel,
// three bars of function buttons built from the function-node table, four
// bottom controls, red dots for waiting mail and an unrewarded daily
// share, a crab walking across the background and, off production, a label
// naming the server kind. No screen of the running hall opens it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/view/HomeNoticeCarousel.h"
#include "engine/base/Geometry.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Armature;
class ListView;
class Node;
class Text;
class Widget;
}  // namespace engine

namespace hall {

struct AppContext;
class AutoSwitchBgLayer;
class ViewRegistry;
class UserCenterHeadIcon;
namespace gallery {
class Registry;
}

class HomeLayer : public StackLayer {
 public:
  HALL_CLASS_NAME(HomeLayer)
  static constexpr std::string_view kModule = "app.hall.main.view.MainLayer";
  static constexpr std::string_view kLayout = "csb/lobby/layer_lobby";
  static constexpr int kButtonFunIds[] = {5, 6, 7, 2};
  static constexpr int kGoldBarNode = 67, kRoomCardBarNode = 68;
  static constexpr int kMailNode = 9, kDailyShareNode = 55;
  static constexpr std::int64_t kRoomCardItem = 9999;
  static constexpr std::string_view kRedDot = "email_tubiao_hongdian.png";
  static constexpr std::string_view kRedDotName = "redSprite";
  static constexpr engine::Vec2 kMailDotOffset{13, 13}, kShareDotOffset{28, -26};
  static constexpr std::string_view kCrabPath = "res/tx/", kCrab = "hall_px";
  static constexpr double kCrabTick = 0.1;
  static constexpr float kCrabStep = 5, kCrabMargin = 50;
  static constexpr int kNickLength = 7;
  static constexpr std::string_view kServerLabelName = "server_label";
  static constexpr std::string_view kSheets[] = {"ui/p_lobby.plist", "ui/lobby/lobby_red_dot.plist",
                                                 "ui/lobby/lobby_buttons.plist", "ui/lobby/lobby_coin.plist"};
  static constexpr int kCoinFrames = 6;
  static constexpr double kCoinDelay = 0.12;

  // Null when the hall core is not loaded or the layout does not load.
  static std::shared_ptr<HomeLayer> create(AppContext& ctx);
  explicit HomeLayer(AppContext& ctx);
  ~HomeLayer() override;

  void onEnter() override;
  void onCleanup() override;

  void onPlayerInfoUpdated();
  void onReceiveFunctionUpdate();
  void setMenuList();
  void setBottomBar();
  void setBottomMenu();
  void setRightBar();
  void onTouchCallback(engine::Widget& sender);
  void onShowOrHideLobby();
  void onShowMailRed(const engine::Value& notice);
  void onShowShareRed();
  void onGameListUpdated();
  // Cell index (from 1) of the game list for the show type; null when the
  // cell has no game.
  std::shared_ptr<engine::Widget> getListCell(int index);
  std::int64_t showType() const { return showType_; }
  void playGrbEffect();

  engine::Node* root() const { return root_.get(); }
  engine::Node* node(std::string_view name) const;
  engine::Node* titleBar() const { return titleBar_; }
  engine::Node* bottomBar() const { return bottomBar_; }
  engine::Node* rightBar() const { return rightBar_; }
  engine::ListView* gameListView() const { return gameListView_; }
  engine::Node* crab() const { return crab_; }
  int crabDirection() const { return heightIndex_; }
  HomeNoticeCarousel& carousel() { return carousel_; }
  UserCenterHeadIcon* headIcon() const { return head_.get(); }
  bool timersRunning() const { return crabTimerOn_; }

 private:
  [[nodiscard]] bool setupViews();
  void bindNodes();
  void placeNodes();
  void addServerLabel();
  void addCrabAnimation();
  void addCoinAnimation();
  void stopTimers();
  void clearMenus(engine::Node& bar);
  void createReaIcon(engine::Node& button, engine::Vec2 offset);
  void openFunction(int id, bool fromButton);
  std::shared_ptr<engine::Node> makeTile(int game, int type, engine::Vec2 at, bool narrow);

  AppContext& ctx_;
  MsgOwner busOwner_;
  std::shared_ptr<engine::Node> root_;
  std::shared_ptr<AutoSwitchBgLayer> background_;
  std::shared_ptr<UserCenterHeadIcon> head_;
  engine::ListView* gameListView_ = nullptr;
  engine::Node *titleBar_ = nullptr, *bottomBar_ = nullptr, *rightBar_ = nullptr, *left_ = nullptr,
               *shop_ = nullptr;
  engine::Text *nickName_ = nullptr, *id_ = nullptr, *gold_ = nullptr, *fangka_ = nullptr;
  HomeNoticeCarousel carousel_;
  engine::Node* crab_ = nullptr;
  int heightIndex_ = 1;
  engine::TimerHandle crabTimer_{};
  bool crabTimerOn_ = false;
  engine::Size win_;
  std::int64_t showType_ = 2;
};

void registerHomeViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
