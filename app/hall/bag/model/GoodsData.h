#pragma once
// GoodsData (GlobalItemInfoMgr, module "app.hall.bag.model.GoodsData"):
// the goods the hall knows by id, with their names and icons, read from
// "app/hall/bag/GoodsData.json" on first use. Gold is -1 and diamonds -2
// where a claim lists them; the bag's own ids 1 and 2 are the same goods.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/FileUtils.h"

namespace engine {
class Node;
class UiContext;
}  // namespace engine

namespace hall::bag {

struct ItemInfo {
  std::int64_t id = 0;
  std::string name;
  std::string icon;  // a picture path through the search paths
  // A new icon node; null without a UI.
  std::shared_ptr<engine::Node> getItemIconSprite(engine::UiContext* ui) const;
};

class GoodsData {
 public:
  static constexpr std::string_view kFile = "app/hall/bag/GoodsData.json";
  static constexpr std::int64_t kGold = -1, kDiamond = -2, kRoomCard = 9999;

  explicit GoodsData(const engine::FileUtils& files) : files_(files) {}
  // Nothing for an id the table does not hold.
  std::optional<ItemInfo> getItemInfoByID(std::int64_t id) const;

 private:
  void load() const;
  const engine::FileUtils& files_;
  mutable std::optional<std::map<std::int64_t, ItemInfo>> items_;
};

}  // namespace hall::bag
