#pragma once
// The sample game's gallery states: its table waiting for the game server,
// and the player seated.
namespace hall::gallery {
class Registry;
}

namespace hall {

void addSampleGameGallery(gallery::Registry& r);

}  // namespace hall
