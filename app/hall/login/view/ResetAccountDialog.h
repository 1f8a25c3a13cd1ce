#pragma once
// ResetAccountDialog ("app.hall.login.view.ModifyLoginInfo"): a new login
// password after a passed unfreeze, on "csb/dlg_reset_account". Two fields
// of at most 18 characters that must match and pass the password rules;
// the login server stores it, and the account with it becomes the newest
// local record. No tap outside and no close button: it ends with a reset
// or the back key.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace engine {
class TextField;
}

namespace hall {

struct AppContext;

class ResetAccountDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ResetAccountDialog)
  static constexpr std::string_view kModule = "app.hall.login.view.ModifyLoginInfo";
  static constexpr std::string_view kLayout = "csb/dlg_reset_account";
  static constexpr std::size_t kMaxLength = 18;
  static constexpr std::string_view kMismatch = "2次输入的密码不一致";
  static constexpr std::string_view kDone = "重置密码成功！";
  static constexpr std::string_view kShowTitle = "显示", kHideTitle = "隐藏";

  // Without an account: the newest local record's.
  explicit ResetAccountDialog(AppContext& ctx, std::optional<std::string> account = std::nullopt);
  static std::shared_ptr<ResetAccountDialog> create(AppContext& ctx,
                                                    std::optional<std::string> account = std::nullopt) {
    return std::make_shared<ResetAccountDialog>(ctx, std::move(account));
  }

  // Masked fields and the account shown (also the gallery's).
  static void arrange(engine::Node& layout, const std::string& account);

  const std::string& account() const { return account_; }
  bool passwordsShown() const { return shown_; }
  engine::Node* node(std::string_view name) const;
  // "img_bar" (1) or "img_bar1" (2).
  engine::TextField* field(int which) const;

  void onShow();
  void onConfirm();
  void onResetNotice(const engine::Value& msg);

 protected:
  void onCleanup() override;

 private:
  void onTouch(engine::Widget& sender);

  AppContext& ctx_;
  std::string account_;
  std::string password_;
  bool shown_ = false;
  std::shared_ptr<engine::Node> layout_;
  // Last: its registrations go first.
  MsgOwner busOwner_;
};

}  // namespace hall
