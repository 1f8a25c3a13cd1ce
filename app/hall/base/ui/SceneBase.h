#pragma once
// SceneBase: the base of the hall's scenes (login, hall). It owns a page
// stack (StackLayerManager), the list of its open dialogs with an optional
// top dialog (kept last while open), its music and click sound, the back
// key and the hook for the device's network changes.
//
// Back key (Escape, KeyCode::Back), acted on at release while the back key
// is on: with a live dialog or more than two pages the base step runs (the
// newest entry of the global view stack is closed or popped, unless it
// refuses the key, a loading dialog or the blocker is up, or a transition
// runs); otherwise the scene's own handler, or the log line
// "error: 没有注册返回键方法!!!" when it has none.
//
// Make scenes with SceneBase::create<T>(...): the back key and the network
// hook need the scene's own shared pointer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/StackLayerManager.h"
#include "app/hall/base/ui/WeakList.h"
#include "app/hall/base/util/NamedClass.h"
#include "engine/base/Value.h"
#include "engine/scene/Scene.h"

namespace engine {
class KeyboardListener;
}

namespace hall {

class UiFramework;
class ZxrDialog;

class SceneBase : public engine::Scene, public NamedClass {
 public:
  HALL_CLASS_NAME(SceneBase)
  static constexpr std::string_view kNoBackHandler = "error: 没有注册返回键方法!!!";

  explicit SceneBase(UiFramework& fw);
  ~SceneBase() override;

  template <typename T, typename... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    auto scene = std::make_shared<T>(std::forward<Args>(args)...);
    scene->attach();
    return scene;
  }

  virtual std::string getSceneName() const { return "SceneBase"; }
  std::string_view getType() const { return "scene"; }
  UiFramework& framework() const { return fw_; }
  StackLayerManager& getStackLayerManager() { return stackLayerManager_; }

  void setMusicPath(std::string path) { sceneMusicPath_ = std::move(path); }
  const std::string& getMusicPath() const { return sceneMusicPath_; }
  void setSoundPath(std::string path) { sceneSoundPath_ = std::move(path); }
  const std::string& getSoundPath() const { return sceneSoundPath_; }
  // Music on: volume 1 and the scene's music, looped; off: music stops.
  void onMusicStatusChanged();

  void registBackClickHandler(std::function<void()> fn) { backClickHandler_ = std::move(fn); }
  void setBackEventFlag(bool on) { backEvent_ = on; }
  bool getBackEventFlag() const { return backEvent_; }
  void onSceneBaseBackButtonClicked();

  // --- dialogs ----------------------------------------------------------
  // Live dialogs, oldest first.
  std::vector<std::shared_ptr<ZxrDialog>> getDialogs() const;
  // Just before the top dialog while it is the last live entry, else last.
  void pushDialog(const std::shared_ptr<ZxrDialog>& dlg);
  // Takes the newest live dialog off and closes it.
  void popDialog();
  // Removes that very dialog from the list; false when absent.
  bool removeDialog(const ZxrDialog& dlg);
  void addTopDialog(const std::shared_ptr<ZxrDialog>& dlg) { topDialog_ = dlg; }
  std::shared_ptr<ZxrDialog> getTopDialog() const { return topDialog_.lock(); }
  // The oldest live dialog with that node tag.
  std::shared_ptr<ZxrDialog> getDialogByTag(int tag) const;
  // Newest first.
  void closeAllDialog();

  void setSceneDirection(int direction) { direction_ = direction; }
  int getSceneDirection() const { return direction_; }
  void setIsGameScene(bool v) { isGameScene_ = v; }
  bool getIsGameScene() const { return isGameScene_; }

  // Opens the protection dialog that the login server's answer asks for.
  void accountUnnormalCallback(std::string_view name, const engine::Value& record);
  // The device's network changes ("NETWORK_CONNECTED_EVENT" or
  // "NETWORK_DISCONNECTED_EVENT"), for scenes that want them.
  virtual void onConnectUtilCallback(std::string_view /*state*/) {}
  // Points the network watcher's one callback at this scene (weakly).
  void takeNetworkCallback();

 protected:
  UiFramework& fw_;

 private:
  void attach();
  void onBackKey();

  WeakList<ZxrDialog> dialogList_;
  std::weak_ptr<ZxrDialog> topDialog_;
  bool backEvent_ = true;
  std::function<void()> backClickHandler_;
  std::string sceneMusicPath_ = "audio/hall_bg.mp3";
  std::string sceneSoundPath_ = "audio/click_audio.mp3";
  int direction_ = DIRECTION::HORIZONTAL;
  bool isGameScene_ = false;
  std::shared_ptr<engine::KeyboardListener> keyListener_;
  StackLayerManager stackLayerManager_;
};

}  // namespace hall
