#pragma once
// The second-generation window's gallery states: on its shade and as a
// full-screen page, with a plain framed panel for content.
namespace hall {
namespace gallery {
class Registry;
}

void addNewHallGallery(gallery::Registry& r);

}  // namespace hall
