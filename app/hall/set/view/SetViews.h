#pragma once
// The settings dialog, registered by its module path when the hall core
// loads, and its gallery states.
namespace hall {

struct AppContext;
class ViewRegistry;
namespace gallery {
class Registry;
}

void registerSetViews(ViewRegistry& registry, AppContext& ctx);
void addSetGallery(gallery::Registry& r);

}  // namespace hall
