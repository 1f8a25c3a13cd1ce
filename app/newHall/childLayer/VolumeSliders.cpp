/*
 * Links two sliders to the stored volumes and to the live sound. bindVolumeSliders sets the
 * starting percents and then attaches the listeners; storeVolumeSliders later writes the final
 * percents back under the same keys. Dragging alone changes only what is heard, so a window must
 * call the store function before its sliders go.
 */
#include "app/newHall/childLayer/VolumeSliders.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Slider.h"

namespace hall {

void bindVolumeSliders(UiFramework& fw, const UserCenterServices& services, engine::Slider* music,
                       engine::Slider* sound) {
  for (auto [slider, key] : {std::pair{music, "music"}, std::pair{sound, "sound"}}) {
    if (!slider) continue;
    const std::int64_t stored = services.prefs ? services.prefs->getInteger(key, 0) : 0;
    // Without a store or a stored value the slider starts at 0, and a stored 150 is shown as 100.
    // This happens before the listeners are attached, so setting the start does not reach them.
    slider->setPercent(static_cast<int>(std::clamp<std::int64_t>(stored, 0, 100)));
  }
  if (music)
    music->addEventListener([&fw](engine::Slider& s, engine::SliderEventType type) {
      if (type != engine::SliderEventType::PercentChanged) return;
      const int percent = s.getPercent();
      // At 0 the music is stopped, not just silenced, so any other percent has to ask for it to
      // play again before the volume is set; 45 percent becomes 0.45.
      if (percent == 0) fw.sound().stopBGMusic();
      else fw.sound().playBGMusic(GAME_BACKGROUND_MUSIC, true);
      fw.sound().setMusicVolume(static_cast<float>(percent) / 100.0f);
    });
  if (sound)
    sound->addEventListener([&services](engine::Slider& s, engine::SliderEventType type) {
      if (type == engine::SliderEventType::PercentChanged && services.setSoundsVolume)
        services.setSoundsVolume(static_cast<float>(s.getPercent()) / 100.0f);
    });
}

void storeVolumeSliders(const UserCenterServices& services, const engine::Slider* music, const engine::Slider* sound,
                        std::string_view who) {
  // Without a store nothing is kept. A missing slider leaves its own key untouched, and a failed
  // flush is only logged, so closing the window is not held up.
  if (!services.prefs) return;
  if (sound) services.prefs->setInteger("sound", sound->getPercent());
  if (music) services.prefs->setInteger("music", music->getPercent());
  if (!services.prefs->flush()) engine::log::warn(std::string(who) + ": the volumes are not stored yet");
}

}  // namespace hall
