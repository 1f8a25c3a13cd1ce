#pragma once
// BindZFBLayer ("app.newHall.childLayer.BindZFBLayer"): the Alipay binding
// form on "dt/BindAlipayView": the account and the holder's legal name,
// both required. Like the bank-card form it tells the result of its own
// request and closes on success.
#include <memory>
#include <string_view>

#include "app/newHall/childLayer/BindForm.h"

namespace hall::gallery {
class Registry;
}

namespace hall::childLayer {

class BindZFBLayer : public BindForm {
 public:
  HALL_CLASS_NAME(BindZFBLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.BindZFBLayer";
  static constexpr std::string_view kLayout = "dt/BindAlipayView";
  static constexpr std::string_view kUnboundTitle = "dt/image/jik_duihuan/jik_dh11.png";
  static constexpr std::string_view kBoundTitle = "dt/image/jik_duihuan/jik_dh16.png";

  BindZFBLayer(UiFramework& fw, WalletServices services);
  ~BindZFBLayer() override;
  static std::shared_ptr<BindZFBLayer> create(UiFramework& fw, WalletServices services);

  void pressBind();

 protected:
  void onTouch(engine::Widget& sender) override;

 private:
  friend void addBindFormsGallery(gallery::Registry& r);
  bool setupViews();
};

// Both forms' gallery states.
void addBindFormsGallery(gallery::Registry& r);

}  // namespace hall::childLayer
