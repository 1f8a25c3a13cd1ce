// The scene stack half of UIAdapter.
#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewBase.h"
#include "app/hall/base/util/CCAsyncData.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Director.h"

namespace hall {

// The pointers returned are shared, so the list keeps its scenes alive as long as the caller holds
// it.
std::vector<std::shared_ptr<SceneBase>> UIAdapter::sceneStack() const { return sceneStack_.live(); }

std::shared_ptr<SceneBase> UIAdapter::makeScene(std::string_view path, const engine::Value& params) const {
  auto scene = fw_.registry().createScene(path, params);
  // Both callers return on null before touching the Director or the list, which keeps the two in
  // step.
  if (!scene) engine::reportError("scene", "no scene registered as " + std::string(path));
  return scene;
}

std::shared_ptr<SceneBase> UIAdapter::pushScene(std::string_view path, int /*direction*/,
                                                const engine::Value& params) {
  auto scene = makeScene(path, params);
  if (!scene) return nullptr;
  fw_.director().pushScene(scene);
  sceneStack_.append(scene);
  // The pushed scene's music starts here; replaceScene has no such call and leaves the music to
  // others.
  scene->onMusicStatusChanged();
  if (fw_.clearAllToasts) fw_.clearAllToasts();
  return scene;
}

std::shared_ptr<SceneBase> UIAdapter::replaceScene(std::string_view path, int /*direction*/,
                                                   const engine::Value& params) {
  auto scene = makeScene(path, params);
  if (!scene) return nullptr;
  // The list first: the replaced scene is gone once the Director lets go.
  sceneStack_.popNewest();
  sceneStack_.append(scene);
  fw_.director().replaceScene(scene);
  if (fw_.clearAllToasts) fw_.clearAllToasts();
  return scene;
}

// Looks one below the top, so it has to be asked before the top is popped. TotalScene, GameA gives
// true; TotalScene, GameA, GameB gives false.
bool UIAdapter::belowTopIsTotal() const {
  auto live = sceneStack();
  return live.size() >= 2 && live[live.size() - 2]->getSceneName() == kTotalScene;
}

void UIAdapter::popScene() {
  auto live = sceneStack();
  if (live.size() <= 1) {
    engine::log::error("[ERROR] Scene stack size minus when attempt to pop scene!");
    return;
  }
  // This only schedules the reload; the pop below happens first.
  if (belowTopIsTotal()) reloadAllResources();
  sceneStack_.popNewest();
  fw_.director().popScene();
  // The snapshot is shortened by hand to match the list, so its back is the scene now on top, kept
  // alive by the snapshot.
  live.pop_back();
  auto& top = live.back();
  auto& pages = top->getStackLayerManager().layers();
  // A scene left only for its exit-remove page goes too, unless it is the
  // bottom scene.
  if (pages.size() == 1 && pages.front()->getExitRemove() && live.size() > 1) {
    // With TotalScene, GameA, GameB and a single exit-remove page on GameA, popping GameB drops
    // GameA as well and leaves TotalScene. The early return skips the music restart and the
    // reconnect flag.
    sceneStack_.popNewest();
    fw_.director().popScene();
    return;
  }
  top->onMusicStatusChanged();
  if (fw_.clearReconnectFlag) fw_.clearReconnectFlag();
}

void UIAdapter::pop2RootScene() {
  auto live = sceneStack();
  if (live.size() <= 1) {
    engine::log::print("pop2RootScene already rootScene");
    return;
  }
  // The stack is read anew on each pass. From TotalScene, GameA, GameB the first pass schedules
  // nothing and the second, with TotalScene next below, schedules one reload.
  while (sceneStack().size() > 1) {
    if (belowTopIsTotal()) reloadAllResources();
    sceneStack_.popNewest();
  }
  live.front()->onMusicStatusChanged();
  fw_.director().popToRootScene();
}

void UIAdapter::reloadAllResources() {
  // The closure uses this, so the adapter must still exist when the delay ends. The top scene is
  // checked then, not now, since another scene may have been pushed meanwhile.
  fw_.delayDoSomething(
      [this] {
        auto live = sceneStack();
        if (live.empty() || live.back()->getSceneName() != kTotalScene) return;
        // Counted before the UI check, so a pass with nothing drawn counts too.
        ++reloads_;
        engine::log::print("UIAdapter: reloading the hall resources");
        engine::UiContext* ui = fw_.ui();
        if (!ui) return;
        ui->frames.removeSpriteFrames();
        ui->textures.removeAllTextures();
        ui->armatures.removeAll();
        auto list = ResourceList::load(ui->files, kPreloadResConfig);
        if (!list) return;
        CCAsyncData loader({ui->textures, ui->frames, nullptr, fw_.director().scheduler(), &ui->armatures});
        loader.blockLoadResources(*list);
      },
      kReloadDelay);
}

std::shared_ptr<SceneBase> UIAdapter::getPreScene() const {
  auto live = sceneStack();
  if (live.size() < 2) {
    engine::log::error("[ERROR]: Get nil when attempt to get pre scene!");
    return nullptr;
  }
  return live[live.size() - 2];
}

std::shared_ptr<SceneBase> UIAdapter::getTotalScene() const {
  // The search runs from the bottom, so the lowest match is returned.
  for (auto& s : sceneStack())
    if (s->getSceneName() == kTotalScene) return s;
  return nullptr;
}

}  // namespace hall
