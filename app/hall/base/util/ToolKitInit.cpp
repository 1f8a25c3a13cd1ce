/*
 * Fills the service slots of the context that are still empty, so a repeated call changes nothing.
 * The store and the audio come first because the music and switch helpers are built from them.
 */
#include "app/hall/base/util/ToolKitInit.h"

#include "app/AppContext.h"
#include "engine/audio/MixerAudio.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {

void toolKitInit(AppContext& ctx) {
  if (!ctx.userDefault)
    ctx.userDefault = std::make_unique<engine::Preferences>(engine::Preferences::defaultPath(ctx.files.writablePath()));
  if (!ctx.audio) ctx.audio = std::make_unique<engine::MixerAudio>(ctx.files);
  if (!ctx.gameMusicUtil) {
    // The pointer is copied now: with no director set at this point, the music callback keeps
    // answering nullopt.
    engine::Director* director = ctx.director;
    // Every scene plays the hall music until scenes name their own.
    ctx.gameMusicUtil = std::make_unique<GameMusicUtil>(
        *ctx.userDefault, *ctx.audio, [director]() -> std::optional<std::string> {
          if (!director || !director->getRunningScene()) return std::nullopt;
          return std::string(GameMusicUtil::kDefaultMusic);
        });
  }
  if (!ctx.gameSwitchUtil) ctx.gameSwitchUtil = std::make_unique<GameSwitchUtil>(*ctx.userDefault);
}

}  // namespace hall
