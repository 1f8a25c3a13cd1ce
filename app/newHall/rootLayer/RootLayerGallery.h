#pragma once
// The root layers' gallery states (the login layer's).
namespace hall::gallery {
class Registry;
}

namespace hall::rootLayer {

void addRootLayerGallery(gallery::Registry& r);

}  // namespace hall::rootLayer
