#pragma once
// Named rectangles of atlas textures.
//
// Atlas files are JSON, read through the search paths:
//   {
//     "image": "common.png",
//     "frames": {
//       "btn_ok.png": {"x": 0, "y": 0, "w": 120, "h": 48},
//       "icon.png": {"x": 120, "y": 0, "w": 30, "h": 30,
//                    "sourceW": 32, "sourceH": 32, "offsetX": 1, "offsetY": -1}
//     }
//   }
// "image" is relative to the atlas file's folder. x, y, w, h are texels from
// the image's top-left corner. A packer that trimmed transparent borders
// gives the untrimmed size (sourceW, sourceH, default w and h) and the offset
// of the trimmed rectangle's centre from the untrimmed centre (offsetX,
// offsetY in design units, y up, default 0).
//
// A catalogue of separate pictures is an atlas too: a frame may name its own
// "image" (then the top-level one may be left out), and a nine-slice skin
// records its "capInsets" [left, right, top, bottom] in texels.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

struct SpriteFrame {
  TexturePtr texture;
  Rect rect;          // texels, top-left origin
  Size originalSize;  // before trimming
  Vec2 offset;        // trimmed centre minus untrimmed centre, y up
  std::string atlas;  // the atlas file it came from, "" when added by hand
  CapInsets capInsets;  // zero when the atlas records none
};

using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

class SpriteFrameCache {
 public:
  explicit SpriteFrameCache(TextureCache& textures, const FileUtils& files) : textures_(textures), files_(files) {}

  // Loads every frame of an atlas; frames already known by name are
  // replaced. False with a log line when the file, its JSON or its image's
  // header is bad; nothing is added then. The image's pixels are decoded on
  // their first use.
  bool addSpriteFramesWithFile(std::string_view atlas);
  void addSpriteFrame(const std::string& name, SpriteFrame frame);
  // Null when unknown (logged: a missing frame is a missing picture).
  SpriteFramePtr spriteFrame(std::string_view name) const;
  bool contains(std::string_view name) const { return frames_.find(name) != frames_.end(); }

  void removeSpriteFramesFromFile(std::string_view atlas);
  void removeSpriteFrames() { frames_.clear(); }
  // Drops the frames nothing outside the cache holds.
  void removeUnusedSpriteFrames();
  std::size_t size() const { return frames_.size(); }

 private:
  TextureCache& textures_;
  const FileUtils& files_;
  std::map<std::string, SpriteFramePtr, std::less<>> frames_;
};

}  // namespace engine
