#pragma once
// What the start-up update run shows: the start-up layout (bar, percentage,
// tip and the files-and-bytes line) and one modal alert at a time. Built
// from engine nodes and the build configuration only: the application's
// modules are not loaded yet.
#include <memory>
#include <optional>
#include <string>

#include "app/assetmgr/UpdateScreen.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

namespace engine {
class UiContext;
}

namespace hall {

struct AppContext;
struct GlobalConf;
namespace login {
class LoginLayer;
}

class UpdateLayer : public engine::Layer {
 public:
  static constexpr std::string_view kAlertLayout = "csb/common/update_tips_layer";
  // The hall's version file: a run fetching only it shows no progress.
  static constexpr std::string_view kHallVersionFile = "src/app/hall/version.json";

  // ctx: what the view's login part reaches once the hall core is loaded.
  static std::shared_ptr<UpdateLayer> create(engine::UiContext& ui, engine::Size win, const GlobalConf& conf,
                                             AppContext* ctx = nullptr);
  UpdateLayer(engine::UiContext& ui, engine::Size win) : ui_(ui), win_(win) {}

  void showLoading(const UpdateLoading& params);
  void updateLoadingBar(double percent, const std::optional<std::string>& content);
  void showZipContent(const std::string& content);
  void showDetail(const UpdateDetail& detail);
  void closeAlerDlg();
  void showAlertDlg(const UpdateAlert& params);

  // Null when the start-up layout did not load.
  [[nodiscard]] login::LoginLayer* loginLayer() const { return loginLayer_.get(); }
  // The alert now shown, or null.
  [[nodiscard]] engine::Node* alert() const { return alert_.get(); }

  // " 5" for 5.7, "100" for 100: truncated, at least two wide.
  [[nodiscard]] static std::string percentText(double percent);
  // "3/12 个文件  1.5/4.0 MB"
  [[nodiscard]] static std::string detailText(const UpdateDetail& detail);

 private:
  void onButton(const std::string& name);

  engine::UiContext& ui_;
  engine::Size win_;
  std::shared_ptr<login::LoginLayer> loginLayer_;
  std::shared_ptr<engine::Node> alert_;
  std::function<void()> callback1_, callback2_;
};

}  // namespace hall
