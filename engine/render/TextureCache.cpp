/*
 * Turns image names into shared textures, holding one per resolved path. Adding and reloading
 * share one route that resolves the name, may answer from the map, then reads, decodes and stores;
 * a failure on the way logs, returns null and leaves the map as it was. Lookup and removal resolve
 * names the same way, so they meet the entries that loading made.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

std::string TextureCache::keyFor(std::string_view name) const {
  std::string full = files_.fullPathForFilename(name);
  // A name with no file behind it is its own key, which lets a texture registered through add be
  // found again.
  return full.empty() ? std::string(name) : full;
}

TexturePtr TextureCache::addImage(std::string_view name, Decode decode) { return load(name, true, decode); }

TexturePtr TextureCache::reloadImage(std::string_view name) { return load(name, false, Decode::Now); }

TexturePtr TextureCache::load(std::string_view name, bool useCached, Decode decode) {
  std::string full = files_.fullPathForFilename(name);
  if (full.empty()) {
    log::warn("TextureCache: image not found", name);
    return nullptr;
  }
  // A reload skips this return but leaves the old entry in place until its replacement has loaded.
  if (auto it = textures_.find(full); useCached && it != textures_.end()) return it->second;
  std::optional<std::string> bytes = FileUtils::readFile(full);
  std::string why = "cannot read the file";
  TexturePtr texture = !bytes                    ? nullptr
                       : decode == Decode::OnUse ? Texture::fromEncodedOnUse(*bytes, full, &why)
                                                 : Texture::fromEncoded(*bytes, full, &why);
  if (!texture) {
    log::warn("TextureCache: cannot load image", name, why);
    return nullptr;
  }
  textures_[full] = texture;
  return texture;
}

TexturePtr TextureCache::find(std::string_view name) const {
  auto it = textures_.find(keyFor(name));
  return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::add(const std::string& key, TexturePtr texture) {
  if (texture) textures_[key] = std::move(texture);
}

void TextureCache::removeTexture(std::string_view name) {
  if (auto it = textures_.find(keyFor(name)); it != textures_.end()) textures_.erase(it);
}

void TextureCache::removeUnusedTextures() {
  // A count of 1 is the map's own reference.
  std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace engine
