#include "app/newHall/message/CloudKeys.h"

#include "app/AppContext.h"
#include "engine/base/Log.h"

namespace hall {

void askAliyunKey(AppContext&) { engine::log::print("cloud store: no store in this build; no keys asked"); }

void updateAliyunInfo(AppContext&, const engine::Value&) {
  engine::log::print("cloud store: no store in this build; keys dropped");
}

}  // namespace hall
