#pragma once
// The wallet's windows in the view registry (by their module paths) and
// their gallery states.
namespace hall {
class ViewRegistry;
struct AppContext;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::childLayer {

void registerWalletViews(ViewRegistry& registry, AppContext& ctx);
void addWalletGallery(gallery::Registry& r);

}  // namespace hall::childLayer
