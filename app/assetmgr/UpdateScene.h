#pragma once
// The hot-update scene, until the updater exists: it reports the update as
// done on its first frame and starts the application, exactly once.
#include <memory>

#include "app/assetmgr/util/NamedClass.h"
#include "engine/scene/Scene.h"

namespace hall {

struct AppContext;

class UpdateScene : public engine::Scene, public NamedClass {
 public:
  HALL_CLASS_NAME(UpdateScene)

  explicit UpdateScene(AppContext& ctx) : ctx_(ctx) {}
  static std::shared_ptr<UpdateScene> create(AppContext& ctx) { return std::make_shared<UpdateScene>(ctx); }

  void onEnter() override;

 private:
  AppContext& ctx_;
  bool done_ = false;
};

}  // namespace hall
