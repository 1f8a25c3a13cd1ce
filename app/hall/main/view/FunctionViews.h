#pragma once
// The function bar's button, the function popup and the second-level game
// grid, by their module paths; and their gallery states.
namespace hall {

struct AppContext;
class ViewRegistry;

namespace gallery {
class Registry;
}

void registerFunctionViews(ViewRegistry& registry, AppContext& ctx);
void addFunctionGallery(gallery::Registry& r);

}  // namespace hall
