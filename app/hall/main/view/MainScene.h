#pragma once
// The hall scene until the hall screens exist: a scene base named
// "TotalScene" (module "app.hall.main.view.MainScene") that the login scene
// moves on to once the hall has sent its function switches. It shows the
// player's nickname and gold and follows MSG_PLAYER_UPDATE_SUCCESS.
#include <memory>
#include <string>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/util/MsgEvent.h"

namespace engine {
class Label;
}

namespace hall {

struct AppContext;
class ViewRegistry;

class TotalScene : public SceneBase {
 public:
  HALL_CLASS_NAME(TotalScene)
  static constexpr std::string_view kModule = "app.hall.main.view.MainScene";

  explicit TotalScene(AppContext& ctx);
  std::string getSceneName() const override { return "TotalScene"; }
  void onEnter() override;

  // What the scene shows: "<nickname>  金币 <gold>".
  std::string playerLine() const;

 private:
  void refresh();

  AppContext& ctx_;
  bool built_ = false;
  std::shared_ptr<engine::Label> line_;
  MsgOwner busOwner_;
};

// The main folder's views, registered when the hall core loads.
void registerMainViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
