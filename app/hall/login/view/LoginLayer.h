#pragma once
// The start-up layout "csb/login/layer_login" adapted to the window: the
// background stretched to fill it, the small elements scaled uniformly, the
// progress group with bar, percentage, tip and detail line. The update screen
// uses it before the application's modules are loaded, so it needs nothing
// but the engine and the build configuration.
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class UiContext;
}  // namespace engine

namespace hall {
struct GlobalConf;
}

namespace hall::login {

class LoginLayer : public engine::Layer {
 public:
  static constexpr std::string_view kLayout = "csb/login/layer_login";
  static constexpr std::string_view kOtherLogo = "res/ui/di_varnok.png";

  // win: the window in design units. Null when the layout does not load
  // (logged with its path).
  static std::shared_ptr<LoginLayer> create(engine::UiContext& ui, engine::Size win, const GlobalConf& conf,
                                            engine::Scene* scene = nullptr);
  LoginLayer(engine::UiContext& ui, engine::Scene* scene) : ui_(ui), scene_(scene) {}

  [[nodiscard]] float getSizeScale() const { return scale_; }
  [[nodiscard]] float rx() const { return rx_; }
  [[nodiscard]] float ry() const { return ry_; }

  // p: percent; the bar takes it, the label shows it with "%".
  void showProgress(double p);
  // The text of a whole number, already formatted (" 5").
  void showProgress(std::string_view text);
  // Sets the tip and shows the progress group.
  void showTipsStr(std::string_view text);
  void showBigTipsStr(std::string_view text);
  void setProgressLayoutVisible(bool visible);
  void setBottomVisible(bool visible);
  void setDetail(std::string_view text);

  // Products 103 and 248 carry another publisher logo.
  [[nodiscard]] bool showsOtherLogo() const { return otherLogo_; }
  [[nodiscard]] bool checkSelect() const { return checkSelect_; }
  [[nodiscard]] bool isClickLogin() const { return isClickLogin_; }
  [[nodiscard]] engine::Node* root() const { return root_.get(); }
  [[nodiscard]] engine::Node* node(std::string_view name) const;
  [[nodiscard]] engine::Scene* scene() const { return scene_; }

 private:
  bool setup(engine::Size win, const GlobalConf& conf);
  void adapt(engine::Size win, const GlobalConf& conf);

  engine::UiContext& ui_;
  engine::Scene* scene_;
  std::shared_ptr<engine::Node> root_;
  float rx_ = 1, ry_ = 1, scale_ = 1;
  bool checkSelect_ = true;
  bool isClickLogin_ = false;
  bool otherLogo_ = false;
};

}  // namespace hall::login
