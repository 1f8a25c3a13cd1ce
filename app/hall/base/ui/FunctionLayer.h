#pragma once
// FunctionLayer ("app.hall.base.ui.FunctionLayer", layout
// "csb/common/layer_function"): the function popup. It slides up from the
// bottom edge and shows the children of one function node as icon cells:
// up to eight in one row, the rest in a narrower row above. A cell opens
// its node's screen and closes the popup; every way of closing slides it
// out first.
//
// MSG_SHOW_HIDE_LOBBY goes out once when the popup is made and once when it
// is gone, so the listeners that toggle on it end in their first state.
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"

namespace engine {
class Button;
class Layout;
class ListView;
}  // namespace engine

namespace hall {

class ConfigUtil;
class MsgEvent;

class FunctionLayer : public ZxrDialog {
 public:
  HALL_CLASS_NAME(FunctionLayer)
  static constexpr std::string_view kModule = "app.hall.base.ui.FunctionLayer";
  static constexpr std::string_view kLayout = "csb/common/layer_function";
  static constexpr int kRowMax = 8;
  static constexpr float kOneRowHeight = 262;
  static constexpr float kTwoRowHeight = 368;
  static constexpr float kDesignMiddle = 640;
  static constexpr double kSlideSeconds = 0.1;
  static constexpr std::string_view kNoScreen = "稍等,功能未开通,功能id:";

  // slot: where the opener keeps the one open popup; emptied when this one
  // is gone (left alone when it holds another).
  FunctionLayer(UiFramework& fw, MsgEvent* bus, ConfigUtil* design, std::int64_t parentId,
                std::weak_ptr<ZxrDialog>* slot = nullptr);

  void showEffect() override;
  // Slides out, then closes as every dialog does; later calls do nothing.
  void closeDialog() override;
  bool isSlidingOut() const { return slidingOut_; }

  void updataView();
  std::int64_t parentId() const { return parentId_; }
  float popupHeight() const { return height_; }
  engine::Node* root() const { return root_.get(); }
  engine::Node* node(std::string_view name) const;
  engine::ListView* upperRow() const;
  engine::ListView* lowerRow() const;

 private:
  void addCellToListview(engine::ListView& row, int count, const engine::Value& node);
  void btnRegistClick(engine::Button& button, std::int64_t id);
  void LayoutRegistClick(engine::Layout& cell, engine::Button& button, std::int64_t id);
  void activate(std::int64_t id);

  MsgEvent* bus_;
  ConfigUtil* design_;
  std::int64_t parentId_;
  std::shared_ptr<engine::Node> root_;
  float height_ = kOneRowHeight;
  bool slidingOut_ = false;
};

}  // namespace hall
