#pragma once
// Gallery states of the marquee banner and the match-start bars.
namespace hall::gallery {
class Registry;
}

namespace hall {

void addHorseLampGallery(gallery::Registry& r);

}  // namespace hall
