#pragma once
// The earlier home page's game views by their module paths (the tiles and
// the game-list panel) and their gallery states. The running hall opens
// none of them.
namespace hall {
namespace gallery {
class Registry;
}
struct AppContext;
class ViewRegistry;

void registerGameMenuViews(ViewRegistry& registry, AppContext& ctx);
void addGameMenuGallery(gallery::Registry& r);

}  // namespace hall
