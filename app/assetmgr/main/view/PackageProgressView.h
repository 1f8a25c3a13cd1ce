#pragma once
// The download bar a game tile shows while its package is fetched: frame,
// bar filling left to right, white percentage, and the files-and-bytes
// line under it. The hall places it at the bottom of the tile.
#include <memory>
#include <string>

#include "app/assetmgr/UpdateScreen.h"
#include "engine/scene/Node.h"

namespace engine {
class LoadingBar;
class Text;
class UiContext;
}  // namespace engine

namespace hall {

class PackageProgressView : public engine::Node {
 public:
  static constexpr std::string_view kBackground = "dt_download_slider_bg.png";
  static constexpr std::string_view kBar = "dt_download_slider.png";

  // The frames come from the skins atlas, already in the frame cache.
  static std::shared_ptr<PackageProgressView> create(engine::UiContext& ui);

  // 0 to 100; the label shows the whole part.
  void setPercent(double percent);
  void showDetail(const UpdateDetail& detail);

  [[nodiscard]] float percent() const;
  [[nodiscard]] const std::string& label() const;
  [[nodiscard]] const std::string& detail() const;

 private:
  engine::LoadingBar* bar_ = nullptr;
  engine::Text* label_ = nullptr;
  engine::Text* detail_ = nullptr;
};

}  // namespace hall
