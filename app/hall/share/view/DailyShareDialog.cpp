/*
 * Fills the daily share layout with the reward count from the share utility's record and maps its
 * one button to a share way. create() constructs the dialog and calls setupViews(), which loads
 * the layout and comes back through fillContent(); that looks up the record and passes it, or
 * null, to showReward().
 */
#include "app/hall/share/view/DailyShareDialog.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "engine/ui/Text.h"

namespace hall {

namespace {

std::string countText(const engine::Value& count) {
  if (count.isInt()) return std::to_string(count.asInt());
  if (count.isString()) return count.asString();
  return count.dump();
}

}  // namespace

DailyShareDialog::DailyShareDialog(AppContext& ctx)
    : ShareDialog(ctx, ZxrShareUtil::gameType::daily_share, kLayout, "exitBtn") {}

std::shared_ptr<DailyShareDialog> DailyShareDialog::create(AppContext& ctx) {
  auto d = std::make_shared<DailyShareDialog>(ctx);
  d->setupViews();
  return d;
}

void DailyShareDialog::showReward(engine::Node& layout, const engine::Value* record) {
  if (!record) return;
  auto* num = dynamic_cast<engine::Text*>(layout.findDescendant("num_txt"));
  if (!num) return;
  const engine::Value& rewards = (*record)["m_shareRewardList"];
  if (rewards.isList() && !rewards.asList().empty())
    num->setString(countText(rewards.asList().front()["m_count"]));
  // Must follow setString(), because the text's width depends on the count: with num_txt at x 100
  // and 40 wide, the icon goes to 144. Its y stays as the layout has it.
  if (engine::Node* icon = layout.findDescendant("icon"))
    icon->setPosition({num->getPosition().x + num->getContentSize().width + kIconGap, icon->getPosition().y});
}

void DailyShareDialog::fillContent(engine::Node& layout) {
  if (!ctx_.shareUtil) return;
  auto it = ctx_.shareUtil->shareInfo().find(ZxrShareUtil::gameType::daily_share);
  showReward(layout, it == ctx_.shareUtil->shareInfo().end() ? nullptr : &it->second);
}

std::int64_t DailyShareDialog::shareIndexOf(std::string_view widget) const { return widget == "share_btn" ? 1 : 0; }

}  // namespace hall
