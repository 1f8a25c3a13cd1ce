#pragma once
// The fourteen values of PstDeviceInfo that every login, creation and
// binding request carries. The desktop takes the Windows answers: the id
// kept in "machineKey.txt", system 0, no Wi-Fi name or model.
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

engine::Value buildDeviceInfo(AppContext& ctx);

}  // namespace hall
