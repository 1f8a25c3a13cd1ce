/*
 * Fills the empty controller slots and counts the filled ones. createMissing() tests each slot
 * before making its object, so a second call keeps the existing controllers and a slot the caller
 * filled beforehand stays as it is. Both methods also look to the context, which holds the
 * clipboard controller.
 */
#include "app/newHall/message/GlobalControllers.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/clipboardText/ClipboardTextController.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/rebate/control/RebateController.h"
#include "app/hall/share/control/ShareQRcodeController.h"
#include "app/newHall/message/BankController.h"
#include "app/newHall/message/RankController.h"
#include "app/newHall/message/UserCenterController.h"

namespace hall {
GlobalControllers::GlobalControllers() = default;
GlobalControllers::~GlobalControllers() = default;

void GlobalControllers::createMissing(AppContext& ctx) {
  if (!GlobalBulletinController) GlobalBulletinController = std::make_shared<BulletinController>(ctx);
  if (!GlobalRankController) GlobalRankController = std::make_shared<message::RankController>(ctx);
  // The login controller fills this slot itself, with the network and the bus, before it calls
  // createMissing(); the plain construction here applies only when nobody did so.
  if (!GlobalVerifyController) GlobalVerifyController = std::make_shared<FreezeVerifyController>();
  if (!GlobalBankController) GlobalBankController = std::make_shared<BankController>(ctx);
  if (!g_UserCenterController) g_UserCenterController = std::make_shared<UserCenterController>(ctx);
  if (!GlobalRebateController) GlobalRebateController = std::make_shared<rebate::RebateController>(ctx);
  ClipboardTextController::getInstance(ctx);
  // The share settings are read from the files only when the controller is really made, not on
  // repeated calls.
  if (!g_ShareQRcodeController)
    g_ShareQRcodeController =
        std::make_shared<ShareQRcodeController>(ctx, ShareQRcodeController::loadSettings(ctx.files));
  if (!g_ExchangeRmbController) g_ExchangeRmbController = std::make_shared<ExchangeRmbController>(ctx);
  if (!GlobalMailController) GlobalMailController = std::make_shared<mail::MailController>(ctx);
}

std::size_t GlobalControllers::filled(const AppContext& ctx) const {
  std::size_t n = 0;
  // Each bool adds 0 or 1, so the result runs from 0 to 10. GlobalPlayerDataController is left
  // out, since createMissing() does not make it.
  for (bool set : {static_cast<bool>(GlobalBulletinController), static_cast<bool>(GlobalRankController),
                   static_cast<bool>(GlobalVerifyController), static_cast<bool>(GlobalBankController),
                   static_cast<bool>(g_UserCenterController), static_cast<bool>(GlobalRebateController),
                   static_cast<bool>(ctx.clipboardText), static_cast<bool>(g_ShareQRcodeController),
                   static_cast<bool>(g_ExchangeRmbController), static_cast<bool>(GlobalMailController)})
    n += set;
  return n;
}

}  // namespace hall
