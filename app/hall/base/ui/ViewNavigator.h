#pragma once
// The navigation broadcasts' way onto the screens: views by module path from
// the registry, onto the running scene base. A request arriving while that
// scene's page stack is in a transition waits for its end and then applies,
// in order; it is dropped (logged) if its scene is gone by then. "root"
// goes to the hall scene's stack, not the running scene's.
#include <string_view>

#include "app/hall/base/network/TotalController.h"

namespace hall {

class SceneBase;
class UiFramework;

class ViewNavigator final : public Navigator {
 public:
  explicit ViewNavigator(UiFramework& fw) : fw_(fw) {}

  void openView(std::string_view modulePath, const engine::Value& params) override;
  void pushLayer(std::string_view modulePath, const engine::Value& params) override;
  void popLayer() override;
  void popToRoot() override;

 private:
  // The running scene base, or null (logged with what was asked).
  SceneBase* target(std::string_view what) const;
  void whenIdle(SceneBase& scene, std::string description, std::function<void(SceneBase&)> fn);

  UiFramework& fw_;
};

}  // namespace hall
