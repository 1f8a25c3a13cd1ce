#pragma once
// ItemMenu ("app.hall.main.view.FunctionBar"): one button of the home
// page's function bars, standing for one function node. A tap opens the
// node's screen; node 45 asks, then ends the application; node 4 opens the
// function popup, one at a time.
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "engine/base/Geometry.h"

namespace engine {
class Button;
class Widget;
}  // namespace engine

namespace hall {

struct AppContext;

class ItemMenu : public ViewBase {
 public:
  HALL_CLASS_NAME(ItemMenu)
  static constexpr std::string_view kModule = "app.hall.main.view.FunctionBar";
  static constexpr std::string_view kButtonName = "btn_top_menu";
  static constexpr std::string_view kNoScreen = "敬请期待";

  ItemMenu(AppContext& ctx, std::int64_t funcId);

  std::int64_t funcId() const { return funcId_; }
  engine::Size getMenuSize() const;
  engine::Button* button() const { return button_; }
  void onTouchCallback(engine::Widget& sender);

 private:
  void askSwitchPlatform();
  void openMoreFunctions();

  AppContext& ctx_;
  std::int64_t funcId_;
  engine::Button* button_ = nullptr;  // a child
};

}  // namespace hall
