#pragma once
// The hot-update scene, until its screens exist: it starts the start-up
// update run with itself as the run's screen and logs what the run shows.
// The run starts the application when it is done, has failed, or goes on
// behind it.
#include <memory>

#include "app/assetmgr/UpdateScreen.h"
#include "app/assetmgr/util/NamedClass.h"
#include "engine/scene/Scene.h"

namespace hall {

struct AppContext;
class UpdateController;

class UpdateScene : public engine::Scene, public UpdateScreen, public NamedClass {
 public:
  HALL_CLASS_NAME(UpdateScene)

  explicit UpdateScene(AppContext& ctx) : ctx_(ctx) {}
  static std::shared_ptr<UpdateScene> create(AppContext& ctx) { return std::make_shared<UpdateScene>(ctx); }

  void onEnter() override;

  void showAlertDlg(const UpdateAlert& params) override;
  void showLoadingBar(const UpdateLoading& params) override;
  void updateLoadingBar(double percent, const std::optional<std::string>& content) override;
  void showZipContent(const std::string& content) override;
  void showDetail(const UpdateDetail& detail) override;

  const std::shared_ptr<UpdateController>& updateController() const { return updateController_; }
  // The alert now shown (the stand-in has no buttons; tests press them).
  const std::optional<UpdateAlert>& alert() const { return alert_; }

 private:
  AppContext& ctx_;
  std::shared_ptr<UpdateController> updateController_;
  std::optional<UpdateAlert> alert_;
  std::size_t loggedFiles_ = 0;
};

}  // namespace hall
