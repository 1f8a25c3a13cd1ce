#pragma once
// NewHallLayer (module "app.newHall.rootLayer.NewHallLayer"): the earlier
// hall screen on "platform/lobbyUi/lobbyUi_Node". A top bar with the
// player's portrait, nickname, id, VIP level and gold, a bottom bar whose
// buttons open the wallet, user-centre, agent and rank windows as the
// screen's own children, and a games area the game-list panel fills. It
// asks for the day's rank lists when built and keeps the player panel up to
// date. The running hall opens none: only the view registry makes one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/rootLayer/HallWindows.h"

namespace engine {
class Node;
class Preferences;
class Sprite;
class Text;
class Widget;
}  // namespace engine

namespace hall {
namespace gallery {
class Registry;
}
struct AppContext;
class Player;
class RankController;
class RankWindow;
class ViewRegistry;
}  // namespace hall

namespace hall::rootLayer {

class GameUserHead;

class NewHallLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(NewHallLayer)
  static constexpr std::string_view kModule = "app.newHall.rootLayer.NewHallLayer";
  static constexpr std::string_view kLayout = "platform/lobbyUi/lobbyUi_Node";
  static constexpr std::string_view kButtonSound = "audio/sound_button.mp3";
  static constexpr std::string_view kMusic = "audio/background.mp3";
  static constexpr std::string_view kStencil = "platform/common/touxiangdi.png";
  static constexpr std::string_view kCoinAnimation = "platform/animation/coin/default";
  static constexpr float kWideAspect = 1.78f;
  static constexpr float kDesignWidth = 1280, kDesignHeight = 720;
  // Heads above 5 share the last picture.
  static constexpr int kHeadCap = 5;
  static constexpr float kFrameScale = 0.9f;
  static constexpr int kFrameZ = 20;
  static constexpr int kGoldZ = 200000;
  static constexpr int kBarButtonZ = 1000;
  static constexpr int kPortraitZ = 1000;
  static constexpr double kScrollSecondsPerPixel = 0.01;

  static constexpr int kWindowZ = 999;
  static constexpr int kUserInfoZ = 104;  // CHILD_LAYER_ZORDER
  static constexpr int kRankShadeZ = 997;
  static constexpr int kShadeOpacity = 150;
  static constexpr double kFadeSeconds = 0.2;
  static constexpr int kTagUserInfo = 1001, kTagCharge = 1002, kTagBank = 1004, kTagGift = 103, kTagSign = 1013,
                       kTagGames = 1007, kTagSpread = 1015;

  static constexpr std::string_view kRankLayer = "app.newHall.childLayer.RankLayer";
  static constexpr std::string_view kUserInfoLayer = "app.newHall.childLayer.UserInfoLayer";
  static constexpr std::string_view kBankLayer = "app.newHall.childLayer.BankLayer";
  static constexpr std::string_view kVipShop = "app.newHall.childLayer.VipShopLayer";
  static constexpr std::string_view kExchangeLayer = "app.newHall.childLayer.ExchangeLayer";
  static constexpr std::string_view kRegisterGoldLayer = "app.newHall.childLayer.RegisterGoldLayer";
  static constexpr std::string_view kChargeLayer = "app.hall.charge.ChargeLayer";
  static constexpr std::string_view kAgentLayer = "app.newHall.childLayer.AgentLayer";

  // The game-list panel as the screen uses it: made with the games panel,
  // and told to take touches once it is added.
  struct GameList {
    std::shared_ptr<engine::Node> node;
    std::function<void(bool)> setCanTouch;
  };
  using GameListFactory = std::function<GameList(engine::Node& gamesPanel)>;

  // What the screen reads and asks of the hall: the player, the bus, the
  // rank controller (none: no requests), the preferences (none: no music)
  // and the game list (none: the games area stays empty).
  struct Services {
    MsgEvent& bus;
    const Player& player;
    RankController* ranks = nullptr;
    engine::Preferences* prefs = nullptr;
    GameListFactory gameList;
  };

  // Null when the hall core is not loaded or the layout does not load.
  // Without a factory the games are the catalogue's GameListLayer.
  static std::shared_ptr<NewHallLayer> create(AppContext& ctx, GameListFactory gameList = {});
  static std::shared_ptr<NewHallLayer> create(UiFramework& fw, Services services);
  // Drawn without an application (the gallery): a player of its own.
  static std::shared_ptr<NewHallLayer> createForLook(UiFramework& fw, std::string nickName, std::int64_t accountId,
                                                     std::int64_t gold, int vip, int faceId, int frameId);

  NewHallLayer(UiFramework& fw, Services services);
  ~NewHallLayer() override;
  void onCleanup() override;

  // "platform/userData/res/head/icon_<face, at most 5>.png".
  static std::string headPicture(std::int64_t faceId);
  static std::string framePicture(std::int64_t frameId);
  bool isWide() const { return winSize_.height > 0 && winSize_.width / winSize_.height > kWideAspect; }
  // The display's scale against the design (x, y).
  engine::Vec2 displayScale() const;
  // Where the windows open: (W / sx - W) / 2 on a wide window, else 0.
  engine::Vec2 windowPosition() const;

  void onTouchCallback(engine::Widget& sender);
  void onPortraitTouched();
  void updateTodayRankInfo(const engine::Value& reply);
  void onPlayerInfoUpdated();
  void onGameListUpdated() {}
  // Replaces the gold icon by the coin animation; nothing calls it.
  void addSpine();

  engine::Node* root() const { return root_.get(); }
  engine::Node* node(std::string_view name) const;
  RankWindow* rankWindow() const { return windows_.rankWindow(); }
  engine::Node* rankWindowNode() const { return windows_.rankNode(); }
  GameUserHead* portrait() const { return portrait_.get(); }
  engine::Sprite* frameSprite() const { return frame_; }
  engine::Node* gameList() const { return gameList_.get(); }
  engine::Node* coinAnimation() const { return coin_; }
  const std::string& headShown() const { return headShown_; }

 private:
  [[nodiscard]] bool setupViews();
  void adaptToWindow();
  void placeRoot(engine::Vec2 centre);
  void setupPortrait();
  void onUserPanelTouched(engine::Widget& panel, int phase);
  void createGameListLayer();
  void playButtonSound() const;

  Services services_;
  struct Look;
  std::unique_ptr<Look> look_;
  std::shared_ptr<engine::Node> root_;
  engine::Node* top_ = nullptr;       // owned by root_
  engine::Node* bottom_ = nullptr;    // owned by root_
  engine::Node* games_ = nullptr;     // owned by root_
  engine::Text* nickName_ = nullptr;  // owned by root_
  engine::Text* idLabel_ = nullptr;   // owned by root_
  engine::Text* vip_ = nullptr;       // owned by root_
  engine::Text* gold_ = nullptr;      // owned by root_
  engine::Node* goldIcon_ = nullptr;  // owned by root_
  engine::Sprite* frame_ = nullptr;   // owned by root_
  engine::Node* coin_ = nullptr;      // owned by root_
  std::shared_ptr<GameUserHead> portrait_;
  std::shared_ptr<engine::Node> gameList_;
  HallWindows windows_;
  std::string headShown_;
  MsgOwner busOwner_;
};

// The earlier hall screen's gallery states, with the head widgets'.
void addEarlierHallGallery(gallery::Registry& r);

// The earlier hall's views by module path: the screen and both head widgets.
void registerEarlierHallViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall::rootLayer
