/*
 * Lets RoomTotalController ask about rooms through the RoomCatalogue interface without knowing
 * RoomData.
 */
#pragma once
// The scene-entry service's catalogue: the game catalogue RoomData.
#include "app/hall/main/control/RoomTotalController.h"

namespace hall {

class RoomData;

class RoomDataCatalogue final : public RoomCatalogue {
 public:
  explicit RoomDataCatalogue(RoomData& rooms) : rooms_(rooms) {}

  std::optional<std::int64_t> portalOfRoom(std::int64_t atomTypeId) override;
  bool isGameUp2Date(std::int64_t portalId) override;
  std::optional<std::int64_t> packageIdOf(std::int64_t portalId) override;
  std::optional<engine::Value> sceneTip(const engine::Value& notice) override;

 private:
  // Held by reference and not owned, so the RoomData must outlive this object.
  RoomData& rooms_;
};

}  // namespace hall
