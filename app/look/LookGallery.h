#pragma once
// The look's own gallery states: the sample dialog, the widget fixture and
// the game tiles.
namespace hall::gallery {
class Registry;
}

namespace hall::look {

void addLookGallery(gallery::Registry& r);

}  // namespace hall::look
