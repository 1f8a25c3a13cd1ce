#pragma once
// The login scene, until the login subsystem exists: creating it loads the
// hall configuration again (so the debug server picker's changes are
// undone), and entering it is logged.
#include <memory>

#include "app/assetmgr/util/NamedClass.h"
#include "engine/scene/Scene.h"

namespace hall {

struct AppContext;

class LoginScene : public engine::Scene, public NamedClass {
 public:
  HALL_CLASS_NAME(LoginScene)

  explicit LoginScene(AppContext& ctx);
  static std::shared_ptr<LoginScene> create(AppContext& ctx) { return std::make_shared<LoginScene>(ctx); }

  void onEnter() override;
  bool entered() const { return entered_; }

 private:
  AppContext& ctx_;
  bool entered_ = false;
};

}  // namespace hall
