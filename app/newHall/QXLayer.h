#pragma once
// QXLayer (module "app.newHall.QXLayer"): the base of the second-generation
// hall's windows. open() adds the window to a parent with one of the
// ACTION_TYPE_LAYER entries over an optional black shade (a touch-swallowing
// panel one z-order below it, on the parent); close() plays the close
// sound, takes the shade away, plays the exit, runs closeFunc() and removes
// the window. Such windows are plain children of their parent: neither the
// page stack nor the back key knows them.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/hall/base/util/NamedClass.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace engine {
class Layout;
}

namespace hall {

class UiFramework;

namespace ACTION_TYPE_LAYER {
inline constexpr int SCALE = 0, FADE = 1, TOP = 2, LEFT = 3, RIGHT = 4, NONE = 5;
}

class QXLayer : public engine::Layer, public NamedClass {
 public:
  HALL_CLASS_NAME(QXLayer)
  static constexpr double kMoveSeconds = 0.2;
  static constexpr double kShrinkSeconds = 0.1;
  static constexpr double kShadeSeconds = 0.2;
  static constexpr int kShadeOpacity = 150;
  static constexpr std::string_view kBackGroundName = "BackGround";
  using ShadeTouch = engine::Widget::TouchCallback;

  explicit QXLayer(UiFramework& fw);
  ~QXLayer() override;
  static std::shared_ptr<QXLayer> create(UiFramework& fw) { return std::make_shared<QXLayer>(fw); }

  void open(int kind, engine::Node& parent, engine::Vec2 pos = {}, int zOrder = 0, int tag = engine::kInvalidTag,
            bool showShade = false, ShadeTouch touchCallback = {});
  // Without a kind there is no exit animation and the removal follows on
  // the next frame.
  void close(std::optional<int> kind = std::nullopt);
  // After the exit animation, before the removal.
  virtual void closeFunc() {}

  void startShade(engine::Node& parent, int zOrder, int opacity, ShadeTouch touchCallback = {});
  void quicklyShade(engine::Node& parent, int zOrder, int opacity, std::function<void()> clickCallback = {});
  void removeShade(bool animated = false);
  engine::Layout* getShade() const { return colorLayer_.lock().get(); }
  // The shade at once, then the window, with clean-up.
  void removeFromParent();

  void setBackGroundImage(std::string_view file);
  void modifyBackGroundImage(std::string_view file);
  float getRealScaleX(float designWidth) const;
  float getRealScaleY(float designHeight) const;
  // Puts newControl where the widget named `name` under root is (position,
  // tag, z, scales, anchor) and adds it to root; false when there is none.
  bool switchToLayoutControl(engine::Node& root, std::string_view name, const std::shared_ptr<engine::Node>& newControl);
  // One release pass of unused textures and frames on the next frame.
  void releaseUnusedRes();
  void releaseGameRes(float elapsed);
  // A key-release listener tied to the window; the build gives the key no
  // meaning on such windows, so it only logs.
  void enableKeyboard();

  engine::Size winSize() const { return winSize_; }

 protected:
  UiFramework& fw_;
  engine::Size winSize_;

 private:
  std::shared_ptr<engine::Layout> makeShade(int opacity);
  void coverParent(engine::Node& shade, const engine::Node& parent) const;
  void finishClose();

  std::weak_ptr<engine::Layout> colorLayer_;
  engine::TimerHandle releaseSchedule_;
};

}  // namespace hall
