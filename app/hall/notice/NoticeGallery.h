#pragma once
// Gallery states of the bulletins: the pop-up, the bulletin list and its
// empty board.
namespace hall::gallery {
class Registry;
}

namespace hall {

void addNoticeGallery(gallery::Registry& r);

}  // namespace hall
