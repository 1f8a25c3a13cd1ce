#pragma once
// The bag's gallery states (the goods dialog's).
namespace hall::gallery {
class Registry;
}

namespace hall::bag {
void addBagGallery(gallery::Registry& r);
}
