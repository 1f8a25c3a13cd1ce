#pragma once
// ItemGameIcon ("app.hall.main.view.GameIcon"): one game tile of the earlier
// home page, small ("csb/gameMenu/item_game_small") or large
// ("csb/gameMenu/item_game_big"). It keeps its game's download state
// (idle, downloading, current), has the updater fetch the game's package
// with a bar on the tile, answers the home page's fast entries and asks
// the hall to enter the game ("enterGame") or a room of it.
//
// ItemGameIconTwo ("app.hall.main.view.GameSubIcon",
// "csb/gameMenu/item_game_two"): the plain tile of the second-level grid,
// icon and name only; every tap toasts that the game is not out yet.
//
// Every broadcast addressed to a game is filtered by the tile itself: a
// progress for its package reaches all tiles of that package, and the
// context's g_entry lets one completion enter one game only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace engine {
class Button;
class Text;
class TouchListener;
}  // namespace engine

namespace hall {

struct AppContext;
class PackageProgressView;
class UiFramework;
class ViewRegistry;

// What a tile asks of the hall; from(ctx) joins the program's services,
// tests put fakes in.
struct GameIconServices {
  MsgEvent* bus = nullptr;
  UiFramework* fw = nullptr;
  bool* entryFlag = nullptr;  // the context's g_entry
  bool updateGameOn = true;   // UPDATE_GAME of the build configuration
  std::function<void(std::string_view text)> toast;
  std::function<bool(std::int64_t portalId)> hasEntryPath;
  std::function<std::optional<std::int64_t>(std::int64_t portalId)> packageOf;
  std::function<bool(std::int64_t portalId)> isGameExist;
  std::function<bool(std::int64_t portalId)> isGameUp2Date;
  // The set's children that are not hidden, by setSort.
  std::function<std::vector<const engine::Value*>(std::int64_t nodeId)> childrenOf;
  std::function<const engine::Value*(std::int64_t nodeId)> nodeOf;
  std::function<std::optional<std::int64_t>(std::int64_t nodeId)> rootOf;
  std::function<std::optional<std::int64_t>(std::int64_t atomTypeId)> roomTypeOf;
  std::function<void(std::int64_t atomTypeId)> reqEnterScene;
  // A forced update of the package; false when there is nothing to fetch.
  std::function<bool(std::int64_t packageId)> startUpdate;
  // 0 no connection, 1 Wi-Fi, anything else mobile data.
  std::function<int()> networkStatus;

  static GameIconServices from(AppContext& ctx);
};

class ItemGameIcon : public engine::Node {
 public:
  static constexpr std::string_view kModule = "app.hall.main.view.GameIcon";
  static constexpr std::string_view kSmallLayout = "csb/gameMenu/item_game_small";
  static constexpr std::string_view kBigLayout = "csb/gameMenu/item_game_big";
  static constexpr int kSmall = 1, kBig = 2;
  enum Status { kIdle = 0, kDownloading = 1, kCurrent = 2 };
  static constexpr std::int64_t kGameSet = 11;
  // A touch that moved this far from where it began is a drag.
  static constexpr float kTapSlack = 5;
  static constexpr double kFadeSeconds = 0.2;
  static constexpr std::string_view kUpdateFailed = "游戏更新失败！";
  static constexpr std::string_view kComingSoon = "敬请期待！";
  static constexpr std::string_view kBusyDownloading = "正在下载，请稍后！";
  static constexpr std::string_view kNoNetwork = "您的手机现在没有连上网络，请连上网络后重试！";
  static constexpr std::string_view kNoGameInfo = "获取游戏信息失败！";
  static constexpr std::string_view kNotInstalled = "尚未安装，是否下载安装游戏？";

  // record: the game's function-node row; one without "id" is a placeholder.
  ItemGameIcon(GameIconServices services, engine::Value record, int type);
  ~ItemGameIcon() override;

  int downloadStatus() const { return status_; }
  bool updateAndEntryRoom() const { return updateAndEntryRoom_; }
  std::int64_t gameKindType() const { return gameKindType_; }
  std::optional<std::int64_t> quickNodeId() const { return quickNodeId_; }
  bool isFade() const { return isFade_; }
  int type() const { return type_; }
  engine::Node* node(std::string_view name) const { return layout_ ? layout_->findDescendant(name) : nullptr; }
  // Null until the first download shows it.
  PackageProgressView* progress() const { return progress_.get(); }
  // " 7%", "42%", "100%": the whole part right-aligned in two characters.
  static std::string percentLabel(double value);

  void onTouchCallback();
  void enterGame();
  void doDownLoad();
  void onStartUpdate();
  void createProgress();
  void onEntryRoom();
  int getNetworkStatus() const;

  void onGameUpdateProgress(std::int64_t packageId, double value);
  void onUpdateOrDownLoadGame(const engine::Value& request);
  void onLobbyReconnectStart();
  void getDownloadStatus(std::int64_t gameId);
  void onShowOrHideLobby();

  // A tile in a list that takes no touches yet ignores them.
  void setTouchable(bool on);

  void onCleanup() override;

 protected:
  // The sub-tile's construction: no listeners, no download state.
  struct SubTile {};
  ItemGameIcon(GameIconServices services, SubTile);

  GameIconServices s_;
  std::shared_ptr<engine::Node> layout_;
  engine::Button* icon_ = nullptr;
  engine::Text* name_ = nullptr;
  engine::Node* main_ = nullptr;

 private:
  void setupViews(int type);
  void updateViews(int type);
  void installTouch();
  bool hallSceneWithOneView() const;
  bool hallSceneRunning() const;
  std::optional<std::int64_t> packageId() const;
  // Starts the forced update; false when the updater had nothing to fetch.
  bool startForcedUpdate();
  void downloadAndEnterRoom();
  void toast(std::string_view text) const;
  std::string str(std::int64_t id, std::string_view fallback) const;

  engine::Value record_;
  std::int64_t gameKindType_ = 0;
  int type_ = kSmall;
  int status_ = kIdle;
  bool updateAndEntryRoom_ = false;
  std::optional<std::int64_t> quickNodeId_;
  bool isFade_ = false;
  std::shared_ptr<PackageProgressView> progress_;
  std::shared_ptr<engine::TouchListener> touch_;
  engine::Vec2 touchStart_;
  float touchDistance_ = 0;
  bool listening_ = false;
  MsgOwner owner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ItemGameIconTwo : public ItemGameIcon {
 public:
  static constexpr std::string_view kModule = "app.hall.main.view.GameSubIcon";
  static constexpr std::string_view kLayout = "csb/gameMenu/item_game_two";
  static constexpr std::string_view kNotReleased = "尚未发布, 敬请期待";

  ItemGameIconTwo(GameIconServices services, std::int64_t portalId);
  std::int64_t portalId() const { return portalId_; }

 private:
  std::int64_t portalId_;
};

// The tiles by their module paths: {record, type} and {portalId}.
void registerGameIconViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
