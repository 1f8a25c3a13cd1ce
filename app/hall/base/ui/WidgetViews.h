#pragma once
// The screen framework's own views, by module path: the hall background
// layer and the two page frames.
namespace hall {

struct AppContext;
class ViewRegistry;

void registerWidgetViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
