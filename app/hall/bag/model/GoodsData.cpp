/*
 * Looks goods up by id in a map filled from the data file at the first lookup, and hands out
 * copies of the entries. An entry builds a new icon node each time it is asked.
 */
#include "app/hall/bag/model/GoodsData.h"

#include <charconv>

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/DataFile.h"

namespace hall::bag {

std::shared_ptr<engine::Node> ItemInfo::getItemIconSprite(engine::UiContext* ui) const {
  if (!ui) return nullptr;
  return engine::Sprite::create(*ui, icon);
}

void GoodsData::load() const {
  // The empty map is set before reading, so a missing or malformed file counts as loaded and is
  // not read again at each lookup.
  items_.emplace();
  std::optional<engine::Value> table = engine::loadDataFile(files_, kFile);
  if (!table || !table->isRecord()) return;
  for (const auto& [key, row] : table->asRecord()) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (ec != std::errc() || end != key.data() + key.size() || !row.isRecord()) {
      engine::log::warn("GoodsData: a row that is no goods id:", key);
      continue;
    }
    (*items_)[id] = ItemInfo{id, row.getString("name"), row.getString("icon")};
  }
}

std::optional<ItemInfo> GoodsData::getItemInfoByID(std::int64_t id) const {
  if (!items_) load();
  auto it = items_->find(id);
  if (it == items_->end()) return std::nullopt;
  return it->second;
}

}  // namespace hall::bag
