#include "app/hall/base/third/OutsideIPUtil.h"

#include "engine/base/Log.h"

namespace hall {

void OutsideIPUtil::load(AppContext&) { engine::log::print("OutsideIPUtil: public IP lookup not available yet"); }

}  // namespace hall
