/*
 * Fills one registry with dialog, widget and framework states, in that order.
 */
#include "app/hall/base/ui/BaseGallery.h"

namespace hall {

void addBaseUiGallery(gallery::Registry& r) {
  addDialogGallery(r);
  addWidgetGallery(r);
  addFrameworkGallery(r);
}

}  // namespace hall
