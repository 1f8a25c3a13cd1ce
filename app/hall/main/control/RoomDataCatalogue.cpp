/*
 * Answers the scene-entry service's questions from RoomData, passing each on unchanged except the
 * portal lookup, which reads the id out of a catalogue node.
 */
#include "app/hall/main/control/RoomDataCatalogue.h"

#include "app/hall/main/model/RoomData.h"

namespace hall {

std::optional<std::int64_t> RoomDataCatalogue::portalOfRoom(std::int64_t atomTypeId) {
  const engine::Value* node = rooms_.getPortalDataByAtomId(atomTypeId);
  // An unknown room and a node without an integer id both give nullopt.
  if (!node || !(*node)["id"].isInt()) return std::nullopt;
  return (*node)["id"].asInt();
}

bool RoomDataCatalogue::isGameUp2Date(std::int64_t portalId) { return rooms_.isGameUp2Date(portalId); }

std::optional<std::int64_t> RoomDataCatalogue::packageIdOf(std::int64_t portalId) {
  return rooms_.getPackageIdByPortalId(portalId);
}

std::optional<engine::Value> RoomDataCatalogue::sceneTip(const engine::Value& notice) {
  return rooms_.getTipsMessageForShow(notice);
}

}  // namespace hall
