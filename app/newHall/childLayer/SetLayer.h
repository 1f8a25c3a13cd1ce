#pragma once
// GameSetLayer (module "app.newHall.childLayer.SetLayer"): the small
// settings panel on "platform/setting/settingNode", a music and a
// sound-effect slider stored under "music" and "sound" when it closes. The
// running hall opens nothing of it; it stands beside the personal window,
// which carries the same sliders.
#include <memory>
#include <string_view>

#include "app/newHall/QXLayer.h"
#include "app/newHall/childLayer/UserCenterServices.h"

namespace engine {
class Slider;
}

namespace hall {

class GameSetLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(GameSetLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.SetLayer";
  static constexpr std::string_view kLayout = "platform/setting/settingNode";
  static constexpr int kLayoutZ = 10000;

  GameSetLayer(UiFramework& fw, UserCenterServices services);
  static std::shared_ptr<GameSetLayer> create(UiFramework& fw, UserCenterServices services);

  void closeFunc() override;
  engine::Node* node(std::string_view name) const;

 private:
  bool build();
  void onTouch(engine::Widget& sender);

  UserCenterServices services_;
  std::shared_ptr<engine::Node> root_;
  engine::Slider* music_ = nullptr;
  engine::Slider* effect_ = nullptr;
  bool closing_ = false;
};

}  // namespace hall
