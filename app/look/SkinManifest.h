#pragma once
// Whether the committed skins match their sources. `make skins` records in
// res/ui/skins.manifest.json the SHA-256 of every source and of every file
// made from it; a checkout does not keep file times, so freshness is judged
// by content: a source whose hash differs from the recorded one has changed
// since its PNGs were made (they are older than it), an output whose hash
// differs was edited or damaged by hand, and a missing or unlisted file is
// reported by name.
#include <string>
#include <vector>

namespace hall::look {

// root: the source tree (holding res-src/skins and res/ui). Empty when all
// is in step.
std::vector<std::string> checkSkinManifest(const std::string& root);
// The same for the sub-game packages' art: res-src/games/<package>/*.svg,
// made into games/src/app/game/<package>/res/ and recorded in
// games/art.manifest.json.
std::vector<std::string> checkGameArtManifest(const std::string& root);

std::string sha256OfFile(const std::string& path);  // "" when unreadable

}  // namespace hall::look
