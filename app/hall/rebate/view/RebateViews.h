#pragma once
// The rebate window, registered by its module path when the hall core
// loads, and its gallery states.
namespace hall {
struct AppContext;
class ViewRegistry;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::rebate {

// Null while the login has not made the rebate controller.
void registerRebateViews(ViewRegistry& registry, AppContext& ctx);
void addRebateGallery(gallery::Registry& r);

}  // namespace hall::rebate
