/*
 * Gives the screen framework a sound object built on the music utility, then adds the settings
 * path.
 */
#include "app/hall/base/toolkit/ToolKitInit.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/toolkit/ToolKitStartup.h"
#include "engine/audio/MixerAudio.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {

// ctx.gameMusicUtil must already be set when the context has a screen framework, because it is
// dereferenced here.
void toolKitInit(AppContext& ctx) {
  // Clicks, scene music and window sounds follow the player's switches.
  if (ctx.uiFramework) ctx.uiFramework->setSound(std::make_unique<MusicUtilSound>(*ctx.gameMusicUtil));
  ToolKitStartup::addSearchPath(ctx, ToolKitStartup::kConfigCodePath);
}

}  // namespace hall
