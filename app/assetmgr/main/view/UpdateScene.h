#pragma once
// The hot-update scene: a plain scene (no layer stack, no back key) with the
// update screen, and the start-up update run that decides what it shows.
// The run starts the application when it is done, has failed, or goes on
// behind it; the login scene then replaces this one.
#include <memory>

#include "app/assetmgr/UpdateScreen.h"
#include "app/hall/base/util/NamedClass.h"
#include "engine/scene/Scene.h"

namespace hall {

struct AppContext;
class UpdateController;
class UpdateLayer;

class UpdateScene : public engine::Scene, public UpdateScreen, public NamedClass {
 public:
  HALL_CLASS_NAME(UpdateScene)

  explicit UpdateScene(AppContext& ctx) : ctx_(ctx) {}
  // Builds the screen at once, so the layout is up while the check runs.
  static std::shared_ptr<UpdateScene> create(AppContext& ctx);

  void onEnter() override;

  void showAlertDlg(const UpdateAlert& params) override;
  void showLoadingBar(const UpdateLoading& params) override;
  void updateLoadingBar(double percent, const std::optional<std::string>& content) override;
  void showZipContent(const std::string& content) override;
  void showDetail(const UpdateDetail& detail) override;

  // Drops this scene's run and runs the whole start-up sequence again (the
  // configuration read anew, then a new update scene or the application).
  // False when the sequence cannot run, the application runs already, or a
  // step failed.
  bool UpdateSelf();

  const std::shared_ptr<UpdateController>& updateController() const { return updateController_; }
  // Null when the screen could not be built: the run goes on without one.
  const std::shared_ptr<UpdateLayer>& updateLayer() const { return updateLayer_; }

 private:
  AppContext& ctx_;
  std::shared_ptr<UpdateLayer> updateLayer_;
  std::shared_ptr<UpdateController> updateController_;
};

}  // namespace hall
