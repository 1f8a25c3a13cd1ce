#include "app/newHall/message/GlobalControllers.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/clipboardText/ClipboardTextController.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/rebate/control/RebateController.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

class StandInBulletins final : public BulletinController {
 public:
  std::vector<engine::Value>& getRollNoticeList() override { return rollNotices_; }

 private:
  std::vector<engine::Value> rollNotices_;
};

class StandInRanks final : public RankController {
 public:
  void reqTdRankList(const engine::Value& rankType, std::int64_t) override {
    // The hall features bring the rank lists; nothing is asked yet.
    engine::log::print("RankController stand-in: rank list", rankType.dump(), "not requested");
  }
};

template <typename T>
void fill(std::shared_ptr<T>& slot, const char* name) {
  if (!slot) slot = std::make_shared<T>(name);
}

}  // namespace

StandInController::StandInController(std::string slot) : slot_(std::move(slot)) {
  engine::log::print("global controller", slot_, "is a stand-in in this build");
}

void GlobalControllers::createMissing(AppContext& ctx) {
  if (!GlobalBulletinController) GlobalBulletinController = std::make_shared<StandInBulletins>();
  if (!GlobalRankController) GlobalRankController = std::make_shared<StandInRanks>();
  if (!GlobalVerifyController) GlobalVerifyController = std::make_shared<FreezeVerifyController>();
  fill(GlobalBankController, "GlobalBankController");
  if (!g_UserCenterController) g_UserCenterController = std::make_shared<UserCenterController>(ctx);
  if (!GlobalRebateController) GlobalRebateController = std::make_shared<rebate::RebateController>(ctx);
  ClipboardTextController::getInstance(ctx);
  fill(g_ShareQRcodeController, "g_ShareQRcodeController");
  fill(g_ExchangeRmbController, "g_ExchangeRmbController");
  if (!GlobalMailController) GlobalMailController = std::make_shared<mail::MailController>(ctx);
}

std::size_t GlobalControllers::filled(const AppContext& ctx) const {
  std::size_t n = 0;
  for (bool set : {static_cast<bool>(GlobalBulletinController), static_cast<bool>(GlobalRankController),
                   static_cast<bool>(GlobalVerifyController), static_cast<bool>(GlobalBankController),
                   static_cast<bool>(g_UserCenterController), static_cast<bool>(GlobalRebateController),
                   static_cast<bool>(ctx.clipboardText), static_cast<bool>(g_ShareQRcodeController),
                   static_cast<bool>(g_ExchangeRmbController), static_cast<bool>(GlobalMailController)})
    n += set;
  return n;
}

}  // namespace hall
