#pragma once
// The hall screen's four information windows by module path, and their
// gallery states.
namespace hall {
namespace gallery {
class Registry;
}
class UiFramework;
class ViewRegistry;
}  // namespace hall

namespace hall::childLayer {

void registerInfoWindowViews(ViewRegistry& registry, UiFramework& fw);
void addInfoWindowGallery(gallery::Registry& r);

}  // namespace hall::childLayer
