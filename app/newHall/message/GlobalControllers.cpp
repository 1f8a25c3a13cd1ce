#include "app/newHall/message/GlobalControllers.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/clipboardText/ClipboardTextController.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/BankController.h"
#include "app/newHall/message/RankController.h"
#include "app/newHall/message/UserCenterController.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

template <typename T>
void fill(std::shared_ptr<T>& slot, const char* name) {
  if (!slot) slot = std::make_shared<T>(name);
}

}  // namespace

StandInController::StandInController(std::string slot) : slot_(std::move(slot)) {
  engine::log::print("global controller", slot_, "is a stand-in in this build");
}

GlobalControllers::GlobalControllers() = default;
GlobalControllers::~GlobalControllers() = default;

void GlobalControllers::createMissing(AppContext& ctx) {
  if (!GlobalBulletinController) GlobalBulletinController = std::make_shared<BulletinController>(ctx);
  if (!GlobalRankController) GlobalRankController = std::make_shared<message::RankController>(ctx);
  if (!GlobalVerifyController) GlobalVerifyController = std::make_shared<FreezeVerifyController>();
  if (!GlobalBankController) GlobalBankController = std::make_shared<BankController>(ctx);
  if (!g_UserCenterController) g_UserCenterController = std::make_shared<UserCenterController>(ctx);
  fill(GlobalRebateController, "GlobalRebateController");
  ClipboardTextController::getInstance(ctx);
  if (!g_ShareQRcodeController)
    g_ShareQRcodeController =
        std::make_shared<ShareQRcodeController>(ctx, ShareQRcodeController::loadSettings(ctx.files));
  if (!g_ExchangeRmbController) g_ExchangeRmbController = std::make_shared<ExchangeRmbController>(ctx);
}

std::size_t GlobalControllers::filled(const AppContext& ctx) const {
  std::size_t n = 0;
  for (bool set : {static_cast<bool>(GlobalBulletinController), static_cast<bool>(GlobalRankController),
                   static_cast<bool>(GlobalVerifyController), static_cast<bool>(GlobalBankController),
                   static_cast<bool>(g_UserCenterController), static_cast<bool>(GlobalRebateController),
                   static_cast<bool>(ctx.clipboardText), static_cast<bool>(g_ShareQRcodeController),
                   static_cast<bool>(g_ExchangeRmbController)})
    n += set;
  return n;
}

}  // namespace hall
