#pragma once
// RoomLayer ("app.newHall.rootLayer.RoomLayer"): the room list of one hall
// tile kind, on "dt/roomlist_Node". The rooms of the kind (GameSwitchData)
// stand in one row on a single page, each a button built from
// "platform/lobbyUi/roomItem_Node" showing the room's plate art
// ("platform/lobbyUi/res/rooms/<gameId>_bg<limit>.png" and "_pass"); the
// player's gold is read once, at construction. A released tap on a room
// shows the loading dialog, plays the button sound, swaps the held game
// controller for the room's own and asks the scene server to enter the room
// through the hall's scene relay. A room whose controller path is not
// registered toasts "敬请期待" instead, takes the loading dialog down and
// sends nothing.
//
// A plain window on the hall scene (QXLayer, z-order 1000), outside the page
// stack: the back key never closes it, and it survives a game entered from
// it. "Button_return" closes it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/newHall/QXLayer.h"
#include "app/newHall/data/GameSwitchData.h"
#include "engine/ui/Widget.h"

namespace hall {
class GameControllerRegistry;
class GameControllerSlot;
class Player;
class ViewRegistry;
struct AppContext;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::rootLayer {

class RoomLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(RoomLayer)
  static constexpr std::string_view kModule = "app.newHall.rootLayer.RoomLayer";
  static constexpr std::string_view kLayout = "dt/roomlist_Node";
  static constexpr std::string_view kItemLayout = "platform/lobbyUi/roomItem_Node";
  static constexpr std::string_view kHelpLayout = "platform/lobbyUi/bjleHelp_Node";
  static constexpr int kZOrder = 1000;
  static constexpr float kGoldMaxWidth = 189;
  static constexpr float kScrollThreshold = 15;
  static constexpr int kButtonZ = 3;
  static constexpr double kLoadingSeconds = 5;
  static constexpr std::string_view kLoadingText = "正在进入游戏，请稍等......";
  static constexpr std::string_view kComingSoon = "敬请期待";
  static constexpr std::uint8_t kPressedTint = 170;
  // "Button_add" opens the recharge window above the list.
  static constexpr std::string_view kChargeLayer = "app.hall.charge.ChargeLayer";
  static constexpr int kChargeZ = 10, kChargeTag = 1002;

  // What the window reads and changes besides the screen framework.
  struct Services {
    const Player& player;
    const GameControllerRegistry& controllers;
    // g_GameController.
    GameControllerSlot& gameController;
    // CS_C2M_Enter_Req for the room's atom type id through the scene relay.
    std::function<void(std::int64_t atomTypeId)> enterScene;
  };

  // Without a kind id the window stays empty.
  RoomLayer(UiFramework& fw, std::optional<std::int64_t> kindId, std::vector<SwitchRow> rooms, Services services);
  ~RoomLayer() override;

  // The kind's rooms from the context's switch table; null when the hall
  // core is not loaded or the layout does not load.
  static std::shared_ptr<RoomLayer> create(AppContext& ctx, std::optional<std::int64_t> kindId);
  static std::shared_ptr<RoomLayer> create(UiFramework& fw, std::optional<std::int64_t> kindId,
                                           std::vector<SwitchRow> rooms, Services services);
  // The kind id of a window's parameters: a number, or a record's "kindId".
  static std::optional<std::int64_t> kindOf(const engine::Value& params);
  // The art of a row: "<gameId>_bg<limit>" and "<gameId>_pass<limit>".
  static std::string bgArt(const SwitchRow& row);
  static std::string passArt(const SwitchRow& row);

  // Steps, public for the tests that drive them.
  bool setupViews();
  void createRoomPage();
  std::shared_ptr<engine::Widget> createRoomItem(const SwitchRow& row);
  void enterRoomEventCallBack(engine::Widget& button, engine::TouchEventType type);

  engine::Node* node(std::string_view name) const;
  engine::Node* helpNode(std::string_view name) const;
  // The room buttons in row order.
  std::vector<engine::Widget*> roomButtons() const;
  // The row of the button touched last.
  std::optional<SwitchRow> selectedRoom() const { return currentSelectedRoom_; }
  std::optional<std::int64_t> kindId() const { return kindId_; }

 private:
  struct Look;
  friend void addRoomLayerGallery(gallery::Registry& r);
  void onTouch(engine::Widget& sender);
  void place(engine::Node& layout) const;
  void showRule(bool rules);
  void openRecharge();
  void writeGold(std::string_view name);
  void enterRoom(const SwitchRow& row);

  std::optional<std::int64_t> kindId_;
  std::vector<SwitchRow> rooms_;
  Services services_;
  std::unique_ptr<Look> look_;
  std::shared_ptr<engine::Node> root_, help_;
  // Each room button's row, by button.
  std::vector<std::pair<engine::Widget*, SwitchRow>> buttons_;
  std::optional<SwitchRow> currentSelectedRoom_;
  bool closing_ = false;
};

// The room list's window, registered when the hall core loads.
void registerRoomLayerViews(ViewRegistry& registry, AppContext& ctx);
// The room list's gallery states.
void addRoomLayerGallery(gallery::Registry& r);

}  // namespace hall::rootLayer
