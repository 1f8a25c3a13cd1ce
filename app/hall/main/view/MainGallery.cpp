/*
 * Forwards the hall scene's gallery registration to hallAlerts, adding nothing itself.
 */
#include "app/hall/main/view/MainGallery.h"

#include "app/hall/main/view/HallAlerts.h"

namespace hall {

void addMainViewGallery(gallery::Registry& r) { hallAlerts::addGallery(r); }

}  // namespace hall
