/*
 * Passes one registry through the folder's gallery functions, one after another.
 */
#include "app/hall/login/view/LoginGallery.h"

namespace hall {

void addLoginViewGallery(gallery::Registry& r) {
  loginAlerts::addGallery(r);
  addSelectServerGallery(r);
  addProtectionGallery(r);
  addQuestionGallery(r);
}

}  // namespace hall
