#pragma once
// DailyShareDialog ("app.hall.share.view.ShareLayer"): the daily share
// (share id 1) on "csb/share/sharelayer": the reward of one share in
// "num_txt" with its icon "icon" right after it, and one share button
// ("share_btn", share way 1). The reward comes from the share utility's
// record of share id 1 as it is when the dialog is built.
#include <memory>
#include <string_view>

#include "app/hall/share/view/ShareDialog.h"

namespace hall {

class DailyShareDialog : public ShareDialog {
 public:
  HALL_CLASS_NAME(DailyShareDialog)
  static constexpr std::string_view kModule = "app.hall.share.view.ShareLayer";
  static constexpr std::string_view kLayout = "csb/share/sharelayer";
  static constexpr float kIconGap = 4;

  explicit DailyShareDialog(AppContext& ctx);
  static std::shared_ptr<DailyShareDialog> create(AppContext& ctx);

  // The reward of a daily-share record (null: none yet) in the layout
  // (also the gallery's).
  static void showReward(engine::Node& layout, const engine::Value* record);
  void updateViews() {}

 protected:
  void fillContent(engine::Node& layout) override;
  std::int64_t shareIndexOf(std::string_view widget) const override;
};

}  // namespace hall
