#pragma once
// Loads images and atlases ahead of use, at once or one item per frame:
// the frame loop calls tick() and each tick loads a single item, so a long
// list never stalls a frame and no thread is needed. The progress callback
// runs after each item.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/ArmatureDataCache.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

struct PreloadItem {
  enum class Kind { Image, Atlas, Armature };
  Kind kind = Kind::Image;
  std::string name;
  static PreloadItem image(std::string n) { return {Kind::Image, std::move(n)}; }
  static PreloadItem atlas(std::string n) { return {Kind::Atlas, std::move(n)}; }
  static PreloadItem armature(std::string n) { return {Kind::Armature, std::move(n)}; }
};

// done counts the items handled so far (1 after the first), ok tells
// whether this one loaded.
using PreloadProgress = std::function<void(std::size_t done, std::size_t total, const PreloadItem& item, bool ok)>;

class ResourcePreloader {
 public:
  // Without an armature cache, armature items fail (and are still counted).
  ResourcePreloader(TextureCache& textures, SpriteFrameCache& frames, ArmatureDataCache* armatures = nullptr)
      : textures_(textures), frames_(frames), armatures_(armatures) {}

  // Loads everything now; returns how many items failed.
  std::size_t loadAll(const std::vector<PreloadItem>& items, const PreloadProgress& progress = {});

  // Queues a list for tick(). A list started while another runs replaces it.
  void start(std::vector<PreloadItem> items, PreloadProgress progress);
  // Loads the next item, if any.
  void tick();
  bool busy() const { return next_ < items_.size(); }
  void cancel();

 private:
  bool load(const PreloadItem& item);
  TextureCache& textures_;
  SpriteFrameCache& frames_;
  ArmatureDataCache* armatures_;
  std::vector<PreloadItem> items_;
  std::size_t next_ = 0;
  PreloadProgress progress_;
};

}  // namespace engine
