/*
 * Fills the context in three steps whose order matters: the preferences made in the first are
 * dereferenced by the second for the music and game switches, and the third needs the context's
 * director for its scheduler.
 */
#include "app/StartupServices.h"

#include <memory>

#include "app/MyApp.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/third/OutsideServices.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {

void StartupServices::beforeStart(AppContext& ctx) {
  ctx.userDefault = std::make_unique<engine::Preferences>(engine::Preferences::defaultPath(ctx.files.writablePath()));
  ctx.enter_game = std::make_unique<EnterGame>(ctx);
}

void StartupServices::beforeUtilityInit(AppContext& ctx, std::unique_ptr<engine::Audio> sound) {
  ctx.audio = std::move(sound);
  // The lambda copies this pointer, so a director set on the context later would not be seen by
  // the music lookup.
  engine::Director* director = ctx.director;
  // A scene base names its own music; other scenes play the hall's.
  ctx.gameMusicUtil = std::make_unique<GameMusicUtil>(
      *ctx.userDefault, *ctx.audio, [director]() -> std::optional<std::string> {
        // No value means that no scene is running, which differs from a running scene without
        // music of its own.
        if (!director || !director->getRunningScene()) return std::nullopt;
        if (auto* scene = dynamic_cast<SceneBase*>(director->getRunningScene())) return scene->getMusicPath();
        return std::string(GameMusicUtil::kDefaultMusic);
      });
  ctx.gameSwitchUtil = std::make_unique<GameSwitchUtil>(*ctx.userDefault);
}

void StartupServices::beforeLoginScene(AppContext& ctx) {
  ctx.smsCoolTimeList = std::make_unique<SmsCoolTimeList>(ctx.director->scheduler());
  createOutsideServices(ctx);
}

}  // namespace hall
