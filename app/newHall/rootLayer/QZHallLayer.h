#pragma once
// QZHallLayer (module "app.newHall.rootLayer.QZHallLayer"): the hall screen
// the hall scene hosts for its whole life, on the layout "dt/GameHallScene".
// A top bar with the player's nickname, gold, safe-box gold and portrait,
// the controls that open the wallet, user-centre and hall-feature windows
// (by module path through the view registry, as the screen's own children),
// the day's rank window, an advertising carousel, an animated activity
// badge and the game tiles with their idle animations.
//
// A window whose module is not in this build opens nothing and says so in
// the log once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/control/GameEntry.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/rootLayer/HallWindows.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Node;
class Preferences;
class Text;
class Widget;
}  // namespace engine

namespace hall {
namespace gallery {
class Registry;
}
struct AppContext;
class DlgAlert;
class PackageProgressView;
class Player;
class RankController;
class RankWindow;
class ViewRegistry;
class ZxrPageView;
}  // namespace hall

namespace hall::rootLayer {

class QZHallLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(QZHallLayer)
  static constexpr std::string_view kModule = "app.newHall.rootLayer.QZHallLayer";
  static constexpr std::string_view kLayout = "dt/GameHallScene";
  static constexpr std::string_view kButtonSound = "audio/sound_button.mp3";
  static constexpr std::string_view kMusic = "audio/background.mp3";
  static constexpr std::string_view kHeadSheet = "common/head/head.plist";
  // Shown for a face id the sheet has no picture of.
  static constexpr std::string_view kDefaultHead = "head_default.png";
  static constexpr float kHeadScale = 0.6f;
  static constexpr float kWideAspect = 1.78f;
  static constexpr float kDesignWidth = 1280, kDesignHeight = 720;
  static constexpr int kWindowZ = 999;
  static constexpr int kUserInfoZ = 104;
  static constexpr int kRankZ = 999;
  static constexpr int kRankShadeZ = 998;
  static constexpr int kShadeOpacity = 150;
  static constexpr double kFadeSeconds = 0.2;

  // Window tags.
  static constexpr int kTagUserInfo = 1001, kTagCharge = 1002, kTagBank = 1004, kTagVipExchange = 103,
                       kTagRegisterGold = 1013, kTagInfoWindow = 1015;

  // Windows by module path.
  static constexpr std::string_view kRankLayer = "app.newHall.childLayer.RankLayer";
  static constexpr std::string_view kUserInfoLayer = "app.newHall.childLayer.UserInfoLayer";
  static constexpr std::string_view kBankLayer = "app.newHall.childLayer.BankLayer";
  static constexpr std::string_view kVipShop = "app.newHall.childLayer.VipShopLayer";
  static constexpr std::string_view kExchangeLayer = "app.newHall.childLayer.ExchangeLayer";
  static constexpr std::string_view kRegisterGoldLayer = "app.newHall.childLayer.RegisterGoldLayer";
  static constexpr std::string_view kChargeLayer = "app.hall.charge.ChargeLayer";
  static constexpr std::string_view kAgentLayer = "app.newHall.childLayer.AgentLayer";
  static constexpr std::string_view kMailLayer = "app.newHall.childLayer.MailLayer";
  static constexpr std::string_view kShareLayer = "app.newHall.childLayer.ShareLayer";
  static constexpr std::string_view kNoticeLayer = "app.newHall.childLayer.NoticeLayer";

  // Carousel.
  static constexpr std::string_view kBanner1 = "dt/image/AdView/ad_banner1.png";
  static constexpr std::string_view kBanner2 = "dt/image/AdView/ad_banner2.png";
  static constexpr std::string_view kDotSelected = "dt/image/AdView/hall_ad_mark_selected.png";
  static constexpr std::string_view kDotUnselected = "dt/image/AdView/hall_ad_mark_unselected.png";
  static constexpr float kPageWidth = 301, kPageHeight = 480;
  static constexpr float kDotSpace = 40;
  static constexpr float kTurnDrag = 10;
  static constexpr double kCarouselSeconds = 4.0;

  // Activity badge.
  static constexpr std::string_view kBadgeEffect = "dt/image/xydb/ssc_effect.plist";
  static constexpr int kBadgeEffectFrames = 8;
  static constexpr double kBadgeEffectDelay = 0.08;
  static constexpr double kBadgeSeconds = 5.0;
  static constexpr int kBadgeEffectZ = 10;

  // What the screen reads and asks of the hall: the player, the bus, the
  // rank controller (none: no requests) and the preferences (none: no
  // music).
  struct Services {
    MsgEvent& bus;
    const Player& player;
    RankController* ranks = nullptr;
    engine::Preferences* prefs = nullptr;
    // The catalogue, the updater, the game controllers and the scene relay
    // the tiles use; none: the tiles do nothing.
    AppContext* ctx = nullptr;
  };

  // Game tiles.
  static constexpr int kTileCount = 8;
  static constexpr int kFirstKind = 10;
  static constexpr float kTapSlack = 25;
  static constexpr float kTileBarY = 76;
  static constexpr double kEnterLoadingSeconds = GameEntry::kLoadingSeconds;
  static constexpr std::string_view kEnterLoadingText = GameEntry::kLoadingText;
  static constexpr std::string_view kComingSoon = GameEntry::kComingSoon;
  static constexpr std::string_view kComingSoonNode = "敬请期待！";
  static constexpr std::string_view kUpdateFailed = "游戏更新失败！";
  static constexpr std::string_view kDownloading = "正在下载，请稍后！";
  static constexpr std::string_view kNoNetwork = "您的手机现在没有连上网络，请连上网络后重试！";
  static constexpr std::string_view kNoGameInfo = "获取游戏信息失败！";
  static constexpr std::string_view kNotInstalled = "尚未安装，是否下载安装游戏？";
  static constexpr std::string_view kRoomLayer = "app.newHall.rootLayer.RoomLayer";
  static constexpr int kRoomLayerZ = 1000;
  static constexpr std::string_view kHallSceneName = "TotalScene";

  // Null when the hall core is not loaded or the layout does not load.
  static std::shared_ptr<QZHallLayer> create(AppContext& ctx);
  static std::shared_ptr<QZHallLayer> create(UiFramework& fw, Services services);
  // Drawn without an application (the gallery): a player of its own with
  // that nickname, gold and face.
  static std::shared_ptr<QZHallLayer> createForLook(UiFramework& fw, std::string nickName, std::int64_t goldHundredths,
                                                    std::int64_t boxGoldHundredths, int faceId);

  QZHallLayer(UiFramework& fw, Services services);
  ~QZHallLayer() override;

  void onCleanup() override;

  // The head picture of face id n: "head_mwoman_0n.png" ... "head_mman_10.png".
  static std::string getHead(int faceId);
  // Where the windows open: (W / sx - W) / 2 on a window wider than 1.78:1.
  engine::Vec2 windowPosition() const;
  bool isWide() const { return winSize_.height > 0 && winSize_.width / winSize_.height > kWideAspect; }

  void onPlayerInfoUpdated();
  // A tile's touch: a tap unless the list scrolled it more than 25 points.
  void enterRoomEventCallBack(int tile, engine::Widget& sender, int phase);
  void onGameUpdateProgress(std::int64_t packageId, double value);
  void onUpdateOrDownLoadGame(const engine::Value& request);
  // Asks before a download over mobile data: "取消" closes, "下载" closes
  // and downloads. A tap outside does not close it.
  static std::shared_ptr<DlgAlert> showMobileDownloadConfirm(UiFramework& fw, std::string_view gameName,
                                                             std::function<void()> download);
  // Enters the selected tile's game.
  void enterGame();
  // The tile's bar at that percent, as a download shows it (the gallery).
  void showTileDownload(int tile, double percent);
  void updateTodayRankInfo(const engine::Value& reply);
  // The control dispatcher: by the widget's name.
  void onTouchCallback(engine::Widget& sender);
  void onPortraitTouched();

  // For the hall scene's tests and the gallery.
  engine::Node* root() const { return root_.get(); }
  engine::Node* node(std::string_view name) const;
  RankWindow* rankWindow() const { return windows_.rankWindow(); }
  engine::Node* rankWindowNode() const { return windows_.rankNode(); }
  ZxrPageView* carousel() const { return pageView_.get(); }
  int carouselCounter() const { return gonggaoCounter_; }
  // The carousel's page as the dots show it (0 or 1).
  int selectedDot() const { return selectedDot_; }
  engine::Node* badgeNode() const { return badge_; }
  // The shown head frame's name.
  const std::string& headFrame() const { return headFrame_; }
  std::optional<int> selectedTile() const { return selected_; }
  bool isDownloading(int tile) const { return tiles_[tile].downloading; }
  PackageProgressView* tileBar(int tile) const { return tiles_[tile].bar.get(); }

 private:
  [[nodiscard]] bool setupViews();
  void createGonggaoLan();
  void updateGonggao();
  void selectDot(int page);
  void createXYDB();
  void createParticle();
  void createAnimation(engine::Node& part, int tile);
  void startIdleAnimations();
  void playButtonSound() const;
  // The carousel's and the badge's timers run on the director's scheduler,
  // also while another scene covers the hall, until the screen goes.
  void stopTimers();
  void setupTiles();
  void doDownLoad();
  // The shortcut entry's download: enters at once when there is nothing to
  // fetch, else enters when it ends.
  void downloadAndEnter();
  void onStartUpdate(int tile);
  void createProgress(int tile);
  bool hallSceneRunning() const;
  void toast(std::string_view text) const;

  struct Tile {
    engine::Widget* button = nullptr;  // owned by root_
    std::int64_t kindId = 0;
    std::shared_ptr<PackageProgressView> bar;
    bool downloading = false;
  };
  Tile tiles_[kTileCount];
  std::optional<int> selected_;
  float touchBeganX_ = 0;
  bool updateAndEntryRoom_ = false;

  Services services_;
  // The gallery's own player and bus (services_ refers to them).
  struct Look;
  std::unique_ptr<Look> look_;
  std::shared_ptr<engine::Node> root_;
  engine::Text* userName_ = nullptr;   // owned by root_
  engine::Text* coins_ = nullptr;      // owned by root_
  engine::Text* boxGold_ = nullptr;    // owned by root_
  engine::Node* portrait_ = nullptr;   // owned by root_
  engine::Node* badge_ = nullptr;      // owned by root_
  HallWindows windows_;
  std::shared_ptr<ZxrPageView> pageView_;
  std::string headFrame_;
  int gonggaoCounter_ = 0;
  int selectedDot_ = 0;
  engine::TimerHandle gonggaoTimer_, particleTimer_;
  bool timersOn_ = false;
  MsgOwner busOwner_;
};

// The hall screen's gallery states.
void addHallLayerGallery(gallery::Registry& r);

// The root layers' windows by module path (the hall screen).
void registerRootLayerViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall::rootLayer
