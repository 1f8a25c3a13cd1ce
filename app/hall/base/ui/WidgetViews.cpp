/*
 * Registers factories for the hall background and the two page frames under their module paths.
 * Registering builds no view; each factory makes a new one when the registry is asked.
 */
#include "app/hall/base/ui/WidgetViews.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/PageFrames.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/util/MsgEvent.h"

namespace hall {

void registerWidgetViews(ViewRegistry& registry, AppContext& ctx) {
  // The factories hold ctx by reference and read uiFramework when called, so ctx must outlive the
  // registry and the pointer must be set before the first creation.
  registry.registerView(AutoSwitchBgLayer::kModule,
                        [&ctx](const engine::Value&) { return AutoSwitchBgLayer::create(*ctx.uiFramework); });
  registry.registerView(BaseBgLayer::kModule, [&ctx](const engine::Value& params) {
    return std::make_shared<BaseBgLayer>(*ctx.uiFramework, ctx.bus, params);
  });
  registry.registerView(BaseFunctionLayer::kModule, [&ctx](const engine::Value& params) {
    return std::make_shared<BaseFunctionLayer>(*ctx.uiFramework, ctx.bus, &ctx, params);
  });
}

}  // namespace hall
