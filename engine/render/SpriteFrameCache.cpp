/*
 * Turns atlas files into named, shared, immutable frames and hands them out by name. Loading
 * parses the JSON, gets textures from the texture cache with decoding put off, and checks each
 * rectangle against the image size before storing it. Frames are shared pointers, so one already
 * handed out outlives its removal or replacement here.
 */
#include "engine/render/SpriteFrameCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

bool SpriteFrameCache::addSpriteFramesWithFile(std::string_view atlas) {
  auto text = files_.readText(atlas);
  if (!text) {
    log::warn("SpriteFrameCache: atlas not found", atlas);
    return false;
  }
  // With exceptions switched off, bad JSON comes back as a discarded value, which the next line
  // tests first.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object() || (json.contains("image") && !json["image"].is_string()) ||
      !json.contains("frames") || !json["frames"].is_object()) {
    log::warn("SpriteFrameCache: not an atlas", atlas);
    return false;
  }
  std::string folder;
  // The slash is kept, so "ui/common.json" gives "ui/" to put before image names.
  if (auto slash = atlas.rfind('/'); slash != std::string_view::npos) folder = std::string(atlas.substr(0, slash + 1));
  TexturePtr shared;
  if (json.contains("image")) {
    // An atlas is read whole, but its picture decoded when a frame of it is
    // first drawn: most frames of a skin are never on screen.
    shared = textures_.addImage(folder + json["image"].get<std::string>(), TextureCache::Decode::OnUse);
    if (!shared) {
      log::warn("SpriteFrameCache: atlas image missing", atlas);
      return false;
    }
  }
  // Frames gather here first, so an error in a late one returns with frames_ untouched.
  std::vector<std::pair<std::string, SpriteFrame>> parsed;
  for (const auto& item : json["frames"].items()) {
    const std::string& name = item.key();
    const auto& f = item.value();
    auto num = [&](const char* key, double fallback) {
      auto it = f.find(key);
      return it != f.end() && it->is_number() ? float(it->get<double>()) : float(fallback);
    };
    if (!f.is_object()) {
      log::warn("SpriteFrameCache: bad frame", atlas, name);
      return false;
    }
    TexturePtr texture = shared;
    // A frame's own image takes precedence over the shared one.
    if (auto own = f.find("image"); own != f.end() && own->is_string()) texture = textures_.addImage(folder + own->get<std::string>(), TextureCache::Decode::OnUse);
    if (!texture) {
      log::warn("SpriteFrameCache: frame image missing", atlas, name);
      return false;
    }
    // Without x, y, w and h the frame is the whole picture: a 64x32 image gives 0, 0, 64, 32.
    Rect r{{num("x", 0), num("y", 0)}, {num("w", float(texture->pixelWidth())), num("h", float(texture->pixelHeight()))}};
    if (r.empty() || r.minX() < 0 || r.minY() < 0 || r.maxX() > float(texture->pixelWidth()) ||
        r.maxY() > float(texture->pixelHeight())) {
      log::warn("SpriteFrameCache: frame outside its image", atlas, name);
      return false;
    }
    SpriteFrame frame{texture, r, {num("sourceW", r.size.width), num("sourceH", r.size.height)},
                      {num("offsetX", 0), num("offsetY", 0)}, std::string(atlas), {}};
    if (auto caps = f.find("capInsets"); caps != f.end()) {
      if (!caps->is_array() || caps->size() != 4 || !std::all_of(caps->begin(), caps->end(), [](const auto& v) { return v.is_number(); })) {
        log::warn("SpriteFrameCache: bad capInsets", atlas, name);
        return false;
      }
      frame.capInsets = {(*caps)[0].get<float>(), (*caps)[1].get<float>(), (*caps)[2].get<float>(), (*caps)[3].get<float>()};
    }
    parsed.emplace_back(name, std::move(frame));
  }
  // Replacing makes a new object, so holders of the old frame keep the old data.
  for (auto& [name, frame] : parsed) frames_[name] = std::make_shared<const SpriteFrame>(std::move(frame));
  return true;
}

void SpriteFrameCache::addSpriteFrame(const std::string& name, SpriteFrame frame) {
  frames_[name] = std::make_shared<const SpriteFrame>(std::move(frame));
}

SpriteFramePtr SpriteFrameCache::spriteFrame(std::string_view name) const {
  auto it = frames_.find(name);
  if (it == frames_.end()) {
    log::warn("SpriteFrameCache: no frame", name);
    return nullptr;
  }
  return it->second;
}

void SpriteFrameCache::removeSpriteFramesFromFile(std::string_view atlas) {
  // The match is on the exact string passed when loading, so another spelling of the same path
  // removes nothing.
  std::erase_if(frames_, [&](const auto& e) { return e.second->atlas == atlas; });
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  // A count of 1 is the map's own reference. Dropping the frame also lets go of its texture.
  std::erase_if(frames_, [](const auto& e) { return e.second.use_count() == 1; });
}

}  // namespace engine
