#pragma once
// AutoSwitchBgLayer (module "app.hall.base.ui.ThemeLayer"): the hall's
// background picture behind a first-generation screen. It is built for a
// background that switches by itself (a picture table, the index shown,
// two timers cancelled at clean-up); this build has one picture and
// nothing starts a switch. The picture is stretched by visible size over
// design size on each axis, so it fills a window of any aspect.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Sprite;
}

namespace hall {

class AutoSwitchBgLayer : public ViewBase {
 public:
  HALL_CLASS_NAME(AutoSwitchBgLayer)
  static constexpr std::string_view kModule = "app.hall.base.ui.ThemeLayer";
  static constexpr int kBgZOrder = -10;
  static const std::map<int, std::string>& lobbyBgImg();

  static std::shared_ptr<AutoSwitchBgLayer> create(UiFramework& fw) { return std::make_shared<AutoSwitchBgLayer>(fw); }
  explicit AutoSwitchBgLayer(UiFramework& fw);
  ~AutoSwitchBgLayer() override;
  void onCleanup() override;

  void setupBg();
  // Creates the background once; later calls change nothing.
  void setLobbyBg(int index);
  // Null when nothing is drawn or the index has no picture.
  std::shared_ptr<engine::Sprite> getBgByIndex(int index);

  engine::Sprite* lobbyBg() const { return lobbyBg_; }
  int currentBgIndex() const { return currentBgIndex_; }
  engine::TimerHandle _sch_changeLB, _sch_setupBg;

 private:
  void cancelTimers();
  engine::Sprite* lobbyBg_ = nullptr;
  int currentBgIndex_ = 0;
};

}  // namespace hall
