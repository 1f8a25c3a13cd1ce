#pragma once
// Gallery states of the earlier home page and its games panel. Both views
// read the whole application context, so each state draws them over a
// look-only context of its own made on the stage's director.
namespace hall {
namespace gallery {
class Registry;
}

void addHomeGallery(gallery::Registry& r);

}  // namespace hall
