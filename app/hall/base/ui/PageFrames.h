#pragma once
// Two ready-made page frames (StackLayer):
//   BaseBgLayer        a background, a content area and one button
//                      ("layout_content", "btn", "layout_bg") on
//                      "csb/vertical/base_bg_layer" or
//                      "csb/horizontal/base_bg_layer" by the record's
//                      "_direction" (horizontal by default);
//   BaseFunctionLayer  a function screen with a top bar on
//                      "csb/lobby_function/layer_base_function" ("layout_main",
//                      "btn_back", "txt_layer_name", "img_topbar", "bg"), the
//                      hall background in "bg".
// Their back buttons broadcast MSG_ENTER_SOME_LAYER {name = "back"}, which
// the dispatcher answers by popping the running scene's page stack.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ViewBase.h"
#include "app/hall/base/util/MsgEvent.h"

namespace engine {
class Button;
class Layout;
class Text;
class Widget;
}  // namespace engine

namespace hall {

struct AppContext;

class BaseBgLayer : public StackLayer {
 public:
  HALL_CLASS_NAME(BaseBgLayer)
  static constexpr std::string_view kModule = "app.hall.base.ui.BaseBgLayer";
  static constexpr std::string_view kVertical = "csb/vertical/base_bg_layer";
  static constexpr std::string_view kHorizontal = "csb/horizontal/base_bg_layer";

  BaseBgLayer(UiFramework& fw, MsgEvent& bus, engine::Value params = {});

  int direction() const { return direction_; }
  // Null does nothing; centred: anchor and position at the area's middle.
  void setContentView(const std::shared_ptr<engine::Node>& layer, bool centre = false);
  // Horizontal pages read top to bottom, one character per line.
  void setButtonText(std::string_view text);
  void setBG(std::string_view imageName);
  void onBaseTouchCallback(engine::Widget& sender);

  engine::Node* content() const { return content_; }
  engine::Button* button() const { return btn_; }
  engine::Layout* background() const { return bg_; }

 private:
  MsgEvent& bus_;
  int direction_;
  engine::Node* content_ = nullptr;
  engine::Button* btn_ = nullptr;
  engine::Layout* bg_ = nullptr;
};

class BaseFunctionLayer : public StackLayer {
 public:
  HALL_CLASS_NAME(BaseFunctionLayer)
  static constexpr std::string_view kModule = "app.hall.base.ui.BaseFunctionLayer";
  static constexpr std::string_view kLayout = "csb/lobby_function/layer_base_function";

  // ctx gives the gold and diamond bars their player and switches; the
  // bars are unavailable without it.
  BaseFunctionLayer(UiFramework& fw, MsgEvent& bus, AppContext* ctx, engine::Value params = {});

  void setConTentLayer(const std::shared_ptr<engine::Node>& layer);
  void addGoldBar();
  void addDiamondBar();
  // Only a string changes the title.
  void setTopbarText(const engine::Value& text);
  void onBaseTouchCallback(engine::Widget& sender);

  engine::Node* content() const { return main_; }
  engine::Text* title() const { return title_; }
  engine::Node* topbar() const { return topbar_; }
  engine::Node* bg() const { return bgNode_; }

 private:
  void placeBar(const std::shared_ptr<engine::Node>& bar, float xFraction);
  MsgEvent& bus_;
  AppContext* ctx_;
  engine::Node* main_ = nullptr;
  engine::Node* back_ = nullptr;
  engine::Text* title_ = nullptr;
  engine::Node* topbar_ = nullptr;
  engine::Node* bgNode_ = nullptr;
};

}  // namespace hall
