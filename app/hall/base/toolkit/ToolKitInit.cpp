#include "app/hall/base/toolkit/ToolKitInit.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "engine/audio/MixerAudio.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {

void toolKitInit(AppContext& ctx) {
  if (!ctx.userDefault)
    ctx.userDefault = std::make_unique<engine::Preferences>(engine::Preferences::defaultPath(ctx.files.writablePath()));
  if (!ctx.audio) ctx.audio = std::make_unique<engine::MixerAudio>(ctx.files);
  if (!ctx.gameMusicUtil) {
    engine::Director* director = ctx.director;
    // A scene base names its own music; other scenes play the hall's.
    ctx.gameMusicUtil = std::make_unique<GameMusicUtil>(
        *ctx.userDefault, *ctx.audio, [director]() -> std::optional<std::string> {
          if (!director || !director->getRunningScene()) return std::nullopt;
          if (auto* scene = dynamic_cast<SceneBase*>(director->getRunningScene())) return scene->getMusicPath();
          return std::string(GameMusicUtil::kDefaultMusic);
        });
  }
  // Clicks, scene music and window sounds follow the player's switches.
  if (ctx.uiFramework) ctx.uiFramework->setSound(std::make_unique<MusicUtilSound>(*ctx.gameMusicUtil));
  ToolKitStartup::addSearchPath(ctx, ToolKitStartup::kConfigCodePath);
}

}  // namespace hall
