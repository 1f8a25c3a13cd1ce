#pragma once
// RegisterGoldLayer ("app.newHall.childLayer.RegisterGoldLayer"): the
// registration-gift prompt of the hall on "platform/RegistGlod/RegistGlodUI".
// It shows the gift "0.5" (display text, whatever the account) and its
// register button opens the phone form on the hall screen, then closes.
#include <memory>
#include <string_view>

#include "app/newHall/QXLayer.h"
#include "app/newHall/childLayer/UserCenterServices.h"

namespace hall {

class RegisterGoldLayer : public QXLayer {
 public:
  HALL_CLASS_NAME(RegisterGoldLayer)
  static constexpr std::string_view kModule = "app.newHall.childLayer.RegisterGoldLayer";
  static constexpr std::string_view kLayout = "platform/RegistGlod/RegistGlodUI";
  static constexpr std::string_view kGift = "0.5";
  static constexpr int kLayoutZ = 1000, kFormZ = 3000, kFormTag = 3000;

  RegisterGoldLayer(UiFramework& fw, UserCenterServices services);
  static std::shared_ptr<RegisterGoldLayer> create(UiFramework& fw, UserCenterServices services);

  engine::Node* node(std::string_view name) const;

 private:
  bool build();
  void onTouch(engine::Widget& sender);
  void openForm();

  UserCenterServices services_;
  std::shared_ptr<engine::Node> root_;
  bool closing_ = false;
};

}  // namespace hall
