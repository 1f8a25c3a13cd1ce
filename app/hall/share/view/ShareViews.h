#pragma once
// The share dialogs, registered by their module paths when the hall core
// loads, and their gallery states.
namespace hall {

struct AppContext;
class ViewRegistry;
namespace gallery {
class Registry;
}

void registerShareViews(ViewRegistry& registry, AppContext& ctx);
void addShareGallery(gallery::Registry& r);

}  // namespace hall
