#pragma once
// The sample game's table: the room's layout, drawn from the files of
// package 900000 (the table) and the public package 99 (seat and leave
// button), the player's seat once the game server has seated them, and the
// leave button. The scene only shows; the game controller decides.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/ui/SceneBase.h"

namespace engine {
class Node;
}

namespace hall {

class UiFramework;

// A seat as the game server announces it.
struct DragonVsTigerSeat {
  int chairId = 0;
  std::string nickName;
  std::int64_t goldHundredths = 0;
};

class DragonVsTigerScene : public SceneBase {
 public:
  HALL_CLASS_NAME(DragonVsTigerScene)
  static constexpr std::string_view kModule =
      "src.app.game.DragonVsTiger.src.dragonVsTigerGame.view.DragonVsTigerScene";
  static constexpr std::string_view kLayout = "app/game/DragonVsTiger/res/dvt_table";
  static constexpr std::string_view kWaiting = "等待入座";

  DragonVsTigerScene(UiFramework& fw, std::function<void()> onLeave);
  std::string getSceneName() const override { return "DragonVsTigerScene"; }
  void onEnter() override;

  // The table from its layout with the leave button wired; null (logged)
  // when the package's layout is not installed.
  static std::shared_ptr<engine::Node> buildTable(UiFramework& fw, std::function<void()> onLeave);
  // Fills the seat of a table that buildTable made; nothing shows a seat.
  static void showSeat(engine::Node& table, const std::optional<DragonVsTigerSeat>& seat);

  void setSeat(std::optional<DragonVsTigerSeat> seat);
  const std::optional<DragonVsTigerSeat>& seat() const { return seat_; }
  engine::Node* table() const { return table_.get(); }

 private:
  std::function<void()> onLeave_;
  std::shared_ptr<engine::Node> table_;
  std::optional<DragonVsTigerSeat> seat_;
};

}  // namespace hall
