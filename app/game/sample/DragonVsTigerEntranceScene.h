#pragma once
// The sample's entry scene: the table, waiting, that asks the scene server
// for the sample's room as it opens. The table scene takes its place once
// the room controller hears the yes.
#include <functional>
#include <string>
#include <string_view>

#include "app/game/sample/DragonVsTigerScene.h"

namespace hall {

class DragonVsTigerEntranceScene final : public DragonVsTigerScene {
 public:
  HALL_CLASS_NAME(DragonVsTigerEntranceScene)
  static constexpr std::string_view kEntering = "正在进入房间…";
  DragonVsTigerEntranceScene(UiFramework& fw, std::function<void()> onLeave, std::function<void()> enterRoom);
  std::string getSceneName() const override { return "DragonVsTigerEntranceScene"; }
  void onEnter() override;
  // The table as this scene shows it: no seat, the room being entered.
  static void showEntering(engine::Node& table);

 private:
  std::function<void()> enterRoom_;
  bool asked_ = false;
};

}  // namespace hall
