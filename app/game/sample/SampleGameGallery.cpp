/*
 * Registers three still views of the table, entering, waiting and seated, built by the scenes'
 * static functions without a scene or a game server.
 */
#include "app/game/sample/SampleGameGallery.h"

#include "app/game/sample/DragonVsTigerEntranceScene.h"
#include "app/game/sample/DragonVsTigerScene.h"
#include "app/hall/base/ui/Gallery.h"

namespace hall {

void addSampleGameGallery(gallery::Registry& r) {
  r.add("DragonVsTigerEntranceScene", "entering the room", [](gallery::Stage& s) {
    // The leave callback is empty, so the button does nothing here.
    auto table = DragonVsTigerScene::buildTable(s.fw, {});
    if (table) DragonVsTigerEntranceScene::showEntering(*table);
    return table;
  });
  r.add("DragonVsTigerScene", "waiting for a seat", [](gallery::Stage& s) {
    auto table = DragonVsTigerScene::buildTable(s.fw, {});
    if (table) DragonVsTigerScene::showSeat(*table, std::nullopt);
    return table;
  });
  r.add("DragonVsTigerScene", "seated, long name and large gold", [](gallery::Stage& s) {
    auto table = DragonVsTigerScene::buildTable(s.fw, {});
    // 987654321012 hundredths are 9876543210.12 gold, a value beyond 32 bits that tests the
    // label's width.
    if (table) DragonVsTigerScene::showSeat(*table, DragonVsTigerSeat{3, s.samples.longName, 987654321012});
    return table;
  });
}

}  // namespace hall
