/*
 * Connects the protection dialogs' module names to factories that turn loosely typed parameters
 * into create calls.
 */
#include "app/hall/login/view/ProtectionViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/login/view/FreezeTipsDialog.h"
#include "app/hall/login/view/PhoneVerifyDialog.h"
#include "app/hall/login/view/QuestionVerifyDialog.h"
#include "app/hall/login/view/ResetAccountDialog.h"

namespace hall {

void registerProtectionViews(ViewRegistry& registry, AppContext& ctx) {
  // The factories keep this pointer and use it whenever a view is opened, so ctx must outlive the
  // registrations.
  AppContext* c = &ctx;
  registry.registerView(FreezeTipsDialog::kModule, [c](const engine::Value& params) {
    // Accepts the phone either as a bare string or as a field of a record.
    return FreezeTipsDialog::create(*c, params.isString() ? params.asString() : params.getString("phone"));
  });
  registry.registerView(PhoneVerifyDialog::kModule,
                        [c](const engine::Value& params) { return PhoneVerifyDialog::create(*c, params); });
  registry.registerView(ResetAccountDialog::kModule, [c](const engine::Value& params) {
    // Stays unset unless a string was given, which keeps "no account" apart from an empty one.
    std::optional<std::string> account;
    if (params.isString()) account = params.asString();
    return ResetAccountDialog::create(*c, account);
  });
  registerQuestionViews(registry, ctx);
}

}  // namespace hall
