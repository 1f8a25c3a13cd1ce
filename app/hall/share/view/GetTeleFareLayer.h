#pragma once
// GetTeleFareLayer ("app.hall.share.view.GetTeleFareLayer"): the gift for
// sharing (share id 7) on "csb/share/make_tele_fare_layer": the number 18
// in large digits in "Node_3", a share to a WeChat friend ("share_btn_f",
// share way 1) and to the moments ("share_btn_c", share way 2).
#include <memory>
#include <string_view>

#include "app/hall/share/view/ShareDialog.h"

namespace engine {
class UiContext;
}  // namespace engine

namespace hall {

class GetTeleFareLayer : public ShareDialog {
 public:
  HALL_CLASS_NAME(GetTeleFareLayer)
  static constexpr std::string_view kModule = "app.hall.share.view.GetTeleFareLayer";
  static constexpr std::string_view kLayout = "csb/share/make_tele_fare_layer";
  static constexpr std::string_view kDigits = "ui/bankruptcy_shuzi_lse.png";
  static constexpr float kGlyph = 102;

  explicit GetTeleFareLayer(AppContext& ctx);
  static std::shared_ptr<GetTeleFareLayer> create(AppContext& ctx);

  // The two digits in "Node_3" (also the gallery's).
  static void drawAmount(engine::UiContext& ui, engine::Node& layout);

 protected:
  void fillContent(engine::Node& layout) override;
  std::int64_t shareIndexOf(std::string_view widget) const override;
};

}  // namespace hall
