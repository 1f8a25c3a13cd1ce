#pragma once
// The hall's global controllers that the first login controller creates,
// each only while its slot is empty, and that then live for the whole run.
// Their subsystems come later: until then a slot holds a stand-in that says
// so in the log when it is made; a subsystem that arrives replaces its
// stand-in in createMissing(). The clipboard controller has no slot here:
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
class PlayerDataController;
class UserCenterController;
namespace mail {
class MailController;
}
namespace rebate {
class RebateController;
}

// What the login asks of the bulletin controller: its rolling notices,
// emptied in place at a hall close.
class BulletinController {
 public:
  virtual ~BulletinController() = default;
  virtual std::vector<engine::Value>& getRollNoticeList() = 0;
};

// What the login asks of the rank controller: today's lists.
class RankController {
 public:
  virtual ~RankController() = default;
  // rankType: {type, sub-type, page}.
  virtual void reqTdRankList(const engine::Value& rankType, std::int64_t accountId) = 0;
};

// A controller of a later subsystem, by its slot name.
class StandInController {
 public:
  explicit StandInController(std::string slot);
  const std::string& slot() const { return slot_; }

 private:
  std::string slot_;
};

struct GlobalControllers {
  std::shared_ptr<BulletinController> GlobalBulletinController;
  std::shared_ptr<RankController> GlobalRankController;
  std::shared_ptr<FreezeVerifyController> GlobalVerifyController;
  std::shared_ptr<StandInController> GlobalBankController;
  std::shared_ptr<UserCenterController> g_UserCenterController;
  std::shared_ptr<rebate::RebateController> GlobalRebateController;
  std::shared_ptr<StandInController> g_ShareQRcodeController;
  std::shared_ptr<StandInController> g_ExchangeRmbController;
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
