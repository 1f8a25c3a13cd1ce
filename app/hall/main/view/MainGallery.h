#pragma once
// The hall scene's gallery states.
namespace hall {
namespace gallery {
class Registry;
}
void addMainViewGallery(gallery::Registry& r);
}  // namespace hall
