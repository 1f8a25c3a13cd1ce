/*
 * Gives a new view the framework's window size at construction.
 */
#include "app/hall/base/ui/ViewBase.h"

#include "app/hall/base/ui/UiFramework.h"

namespace hall {

ViewBase::ViewBase(UiFramework& fw) : fw_(fw) { setContentSize(fw.winSize()); }

}  // namespace hall
