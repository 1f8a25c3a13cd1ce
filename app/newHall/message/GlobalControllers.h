#pragma once
// The hall's global controllers that the first login controller creates,
// each only while its slot is empty, and that then live for the whole run.
// The clipboard controller has no slot here:
// the context holds the one instance, which createMissing() makes in its
// turn.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/hall/login/FreezeVerifyController.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;
class BankController;
class BulletinController;
class ExchangeRmbController;
class PlayerDataController;
class ShareQRcodeController;
class UserCenterController;
namespace mail {
class MailController;
}
namespace rebate {
class RebateController;
}

// What the login asks of the rank controller: today's lists.
class RankController {
 public:
  virtual ~RankController() = default;
  // rankType: {type, sub-type, page}.
  virtual void reqTdRankList(const engine::Value& rankType, std::int64_t accountId) = 0;
};


struct GlobalControllers {
  GlobalControllers();
  ~GlobalControllers();
  GlobalControllers(const GlobalControllers&) = delete;
  GlobalControllers& operator=(const GlobalControllers&) = delete;

  std::shared_ptr<BulletinController> GlobalBulletinController;
  std::shared_ptr<RankController> GlobalRankController;
  std::shared_ptr<FreezeVerifyController> GlobalVerifyController;
  std::shared_ptr<BankController> GlobalBankController;
  std::shared_ptr<UserCenterController> g_UserCenterController;
  std::shared_ptr<rebate::RebateController> GlobalRebateController;
  std::shared_ptr<ShareQRcodeController> g_ShareQRcodeController;
  std::shared_ptr<ExchangeRmbController> g_ExchangeRmbController;
  // Made with the others, though only the mail screens read it: the box
  // outlives them.
  std::shared_ptr<mail::MailController> GlobalMailController;
  // Made at the first accepted login answer.
  std::shared_ptr<PlayerDataController> GlobalPlayerDataController;

  // Fills every empty slot of the ten, in the login's order (the
  // clipboard's is the context's).
  void createMissing(AppContext& ctx);
  // Slots filled, the context's clipboard controller counted among them.
  std::size_t filled(const AppContext& ctx) const;
};

}  // namespace hall
