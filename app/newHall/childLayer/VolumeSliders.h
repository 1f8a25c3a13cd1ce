#pragma once
// The music and sound sliders the user centre's windows share: they start
// at the stored percents ("music", "sound"), move the volumes while the
// player drags them, and are stored when the window goes.
#include <string_view>

#include "app/newHall/childLayer/UserCenterServices.h"

namespace engine {
class Slider;
}

namespace hall {

class UiFramework;

// Either slider may be missing from its layout. The services and the
// screen framework outlive the sliders.
void bindVolumeSliders(UiFramework& fw, const UserCenterServices& services, engine::Slider* music,
                       engine::Slider* sound);
// who names the window in the warning when the store is not written yet.
void storeVolumeSliders(const UserCenterServices& services, const engine::Slider* music, const engine::Slider* sound,
                        std::string_view who);

}  // namespace hall
