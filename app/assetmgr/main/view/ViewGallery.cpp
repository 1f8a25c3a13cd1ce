/*
 * Registers the gallery states of both update screens by calling each one's own function.
 */
#include "app/assetmgr/main/view/ViewGallery.h"

namespace hall {

void addAssetViewGallery(gallery::Registry& r) {
  addUpdateLayerGallery(r);
  addPackageProgressGallery(r);
}

}  // namespace hall
