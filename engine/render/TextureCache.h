#pragma once
// Images by file name, loaded once. Names resolve through the search paths
// at every lookup and the cache is keyed by the resolved path, so a file
// that an update placed ahead of the packaged one is the one shown.
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
 public:
  explicit TextureCache(const FileUtils& files) : files_(files) {}

  // When a new texture decodes its pixels: at once, or on their first use
  // (Texture::fromEncodedOnUse), for images that may never be shown.
  enum class Decode { Now, OnUse };
  // The texture of a PNG or JPG file; null with a log line when the file is
  // missing or not an image (callers keep what they showed before). A
  // texture already cached is returned as it is.
  TexturePtr addImage(std::string_view name, Decode decode = Decode::Now);
  // Reads the file again (it was rewritten, e.g. a fresh download) and
  // replaces the cached texture; on failure the old one stays cached.
  TexturePtr reloadImage(std::string_view name);
  // Only what is already loaded; never reads a file.
  TexturePtr find(std::string_view name) const;
  // Registers a texture made elsewhere (a label, a downloaded image) under a key.
  void add(const std::string& key, TexturePtr texture);

  void removeTexture(std::string_view name);
  void removeAllTextures() { textures_.clear(); }
  // Drops the textures that nothing outside the cache holds any more.
  void removeUnusedTextures();
  std::size_t size() const { return textures_.size(); }

 private:
  std::string keyFor(std::string_view name) const;
  TexturePtr load(std::string_view name, bool useCached, Decode decode);
  const FileUtils& files_;
  std::map<std::string, TexturePtr, std::less<>> textures_;
};

}  // namespace engine
