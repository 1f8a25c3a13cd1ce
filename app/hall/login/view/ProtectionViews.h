#pragma once
// The account protection dialogs, registered by their identifiers when the
// hall core loads, where the scene base's protection table finds them.
namespace hall {

struct AppContext;
class ViewRegistry;

void registerProtectionViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
