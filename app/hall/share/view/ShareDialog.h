#pragma once
// ShareDialog: what the two share dialogs have in common. A share button
// shares through the share utility; 0.5 s after the share's outcome
// (an action on the dialog, so a closed dialog does nothing) "1" asks the
// hall for the reward and anything else shows the utility's toast. The
// reward's result is answered only for this dialog's own share id and only
// after this dialog asked for it, so a dialog never shows a reward that was
// earned elsewhere.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class ShareDialog : public ZxrDialog {
 public:
  HALL_CLASS_NAME(ShareDialog)
  static constexpr double kOutcomeDelay = 0.5;

  ShareDialog(AppContext& ctx, std::int64_t shareId, std::string_view layout, std::string_view closeButton);

  std::int64_t shareId() const { return shareId_; }
  engine::Node* node(std::string_view name) const;
  bool awaitingReward() const { return awaitingReward_; }

  void onShareResultCallback(const std::string& result);
  void showSuccessTips(std::string_view name, const MsgArgs& args);
  void showDropGoldAminataion();

 protected:
  // Loads the layout and fills the dialog's own content; call once the
  // object is owned by a shared pointer.
  void setupViews();
  virtual void fillContent(engine::Node& layout) = 0;
  // The share-way index of a share button; 0 for any other widget.
  virtual std::int64_t shareIndexOf(std::string_view widget) const = 0;
  void onCleanup() override;
  AppContext& ctx_;

 private:
  void onTouchCallback(engine::Widget& sender);
  void share(std::int64_t index);
  void onDestory();

  std::int64_t shareId_;
  std::string layout_, closeButton_;
  std::shared_ptr<engine::Node> root_;
  bool awaitingReward_ = false;
  MsgOwner busOwner_;  // last: its registrations go first
};

}  // namespace hall
