#pragma once
// The dragon-tiger sample, compiled into the client (a downloaded package
// carries only its data: table layout and art, the room controller's marker
// and the game's protocol file). It fills the dragon-tiger rows of the
// catalogue: portal 900000, hall tile 14, room 151001.
//
// registerSampleGame puts its game controller, room controller and scenes
// into the context's registries under the tables' exact paths; the
// controllers are made by their loaders on first use, as a game module's
// getInstance does, and a released one gives way to a fresh one.
#include <cstdint>
#include <memory>
#include <string_view>

namespace hall {

struct AppContext;
class DVTGameController;
class DragonVsTigerRoomController;
class DragonVsTigerScene;
class SceneBase;

class SampleGame {
 public:
  static constexpr std::string_view kGameController = "src.app.game.common.DVTGameController";
  static constexpr std::string_view kRoomController =
      "src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController";
  static constexpr std::string_view kEntranceScene =
      "src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerEntranceScene";
  // The package's protocol file: the seat message's descriptor and its id.
  static constexpr std::string_view kProtocolFile = "app/game/DragonVsTiger/src/dragonVsTigerGame/DragonVsTigerProtocol";
  static constexpr std::string_view kSeatMsg = "CS_G2C_DVT_Seat_Nty";
  static constexpr std::int64_t kPortal = 900000;
  static constexpr std::int64_t kRoom = 151001;
  // The game's own family of descriptors.
  static int protocolFamily();

  explicit SampleGame(AppContext& ctx);
  ~SampleGame();
  SampleGame(const SampleGame&) = delete;
  SampleGame& operator=(const SampleGame&) = delete;

  AppContext& context() const { return ctx_; }
  // The current instances, made on first use (their getInstance).
  DVTGameController* gameController();
  DragonVsTigerRoomController* roomController();
  // Called by an instance that ends; it stays alive until the next one of
  // its kind ends, so a caller still inside it is safe.
  void retire(DVTGameController* game);
  void retire(DragonVsTigerRoomController* room);

  // The table scene on the scene stack, if any.
  std::shared_ptr<DragonVsTigerScene> scene() const { return scene_.lock(); }
  void adoptScene(const std::shared_ptr<DragonVsTigerScene>& scene) { scene_ = scene; }
  // What the leave button and the back key do: leave through the game
  // server when a game controller plays, else straight back to the hall.
  void leave();
  // Takes the table scene off the top of the scene stack.
  void backToHall();

 private:
  AppContext& ctx_;
  std::unique_ptr<DVTGameController> game_, retiredGame_;
  std::unique_ptr<DragonVsTigerRoomController> room_, retiredRoom_;
  std::weak_ptr<DragonVsTigerScene> scene_;
};

// The sample's controllers and scenes into the context's registries; the
// app's root calls it when the hall core loads.
void registerSampleGame(AppContext& ctx);

}  // namespace hall
