#pragma once
// FreezeTipsDialog ("app.hall.login.view.AccFrozenView"): the notice of a
// temporarily frozen account on "csb/common/freeze_tips_layer". With a bound
// phone it offers the unfreeze by SMS (item 2) above the call to customer
// service (item 3); without one the call moves up into item 2's place.
// MSG_FREEZE_CLOSE closes it; its close button ends the application.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"

namespace hall {

struct AppContext;

class FreezeTipsDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(FreezeTipsDialog)
  static constexpr std::string_view kModule = "app.hall.login.view.AccFrozenView";
  static constexpr std::string_view kLayout = "csb/common/freeze_tips_layer";
  static constexpr float kCallWithPhoneY = 108, kCallWithoutPhoneY = 155;
  static constexpr std::string_view kCallText = "致电客服：";

  FreezeTipsDialog(AppContext& ctx, std::string phone);
  static std::shared_ptr<FreezeTipsDialog> create(AppContext& ctx, std::string phone) {
    return std::make_shared<FreezeTipsDialog>(ctx, std::move(phone));
  }

  // The items as the phone decides them (also the gallery's).
  static void arrange(engine::Node& layout, bool hasPhone, const std::string& serviceNumber);

  bool hasPhone() const { return !phone_.empty(); }
  engine::Node* node(std::string_view name) const;
  // Opens the unfreeze by SMS above the notice.
  void onVerifyByPhone();

 protected:
  void onCleanup() override;

 private:
  void onTouch(engine::Widget& sender);

  AppContext& ctx_;
  std::string phone_;
  std::shared_ptr<engine::Node> layout_;
  // Last: its registrations go first.
  MsgOwner busOwner_;
};

}  // namespace hall
