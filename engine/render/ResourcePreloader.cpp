/*
 * Works through a list of load requests against the texture, sprite frame and armature caches,
 * either in one call or one item per tick. Both routes go through load(), which picks the cache by
 * the item's kind and reduces the answer to a bool. A failed item is reported and the list goes
 * on.
 */
#include "engine/render/ResourcePreloader.h"

namespace engine {

bool ResourcePreloader::load(const PreloadItem& item) {
  switch (item.kind) {
    case PreloadItem::Kind::Image:
      return textures_.addImage(item.name) != nullptr;
    case PreloadItem::Kind::Atlas:
      return frames_.addSpriteFramesWithFile(item.name);
    case PreloadItem::Kind::Armature:
      return armatures_ && armatures_->addArmatureFileInfo(item.name);
  }
  return false;
}

std::size_t ResourcePreloader::loadAll(const std::vector<PreloadItem>& items, const PreloadProgress& progress) {
  std::size_t failed = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    bool ok = load(items[i]);
    failed += !ok;
    if (progress) progress(i + 1, items.size(), items[i], ok);
  }
  return failed;
}

void ResourcePreloader::start(std::vector<PreloadItem> items, PreloadProgress progress) {
  items_ = std::move(items);
  next_ = 0;
  progress_ = std::move(progress);
}

void ResourcePreloader::tick() {
  if (!busy()) return;
  // Copies: the callback may start another list, which replaces these.
  PreloadItem item = items_[next_++];
  std::size_t done = next_, total = items_.size();
  PreloadProgress progress = progress_;
  bool ok = load(item);
  if (progress) progress(done, total, item, ok);
}

void ResourcePreloader::cancel() {
  // With no items and next_ at 0, busy() is false and a later tick() returns at once.
  items_.clear();
  next_ = 0;
  progress_ = nullptr;
}

}  // namespace engine
