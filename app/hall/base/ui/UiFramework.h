#pragma once
// UiFramework: the screen framework's state, one per AppContext. It keeps
// what every view shares:
//   - the z-order counter (CUR_GLOBAL_ZORDER) and the dialog numbers
//     (CUR_TAG_DIALOG);
//   - the global view stack (GlobalViewBaseStack) of open pages and
//     dialogs, which the back key reads;
//   - the transition blocker (g_TransParentDlg) and the loading dialog slot
//     (g_loadingDialog);
//   - the layout adapter with the scene stack (UIAdapter), the view
//     registry and the navigator that the dispatcher's broadcasts use;
//   - the sound and account-protection services the views call;
//   - the URL images' shared cache state (g_NetSpriteList).
//
// Views are owned by the scene graph. Every list here holds them weakly:
// an entry whose view is gone is skipped and dropped, so a view that left
// with its page or scene never blocks the back key. Order rules hold among
// the live entries.
//
// Everything runs on the frame loop's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/ui/WeakList.h"
#include "engine/base/Geometry.h"
#include "engine/base/Scheduler.h"

namespace engine {
class Director;
class Node;
class Scene;
class SilentAudio;
class UiContext;
}  // namespace engine

namespace hall {

class ConfigUtil;
class ConnectionUtil;
class NetSpriteCache;
class SceneBase;
class SmallTipsDialog;
class StackLayerManager;
class UIAdapter;
class ViewBase;
class ViewNavigator;
class ZxrDialog;

class UiFramework {
 public:
  static constexpr int GLOBAL_ZORDER_START = 100000;
  static constexpr int GLOBAL_DIALOG_TAG = 1;
  // The counter never stays above this after a dialog took its z-order.
  static constexpr int kZOrderClamp = 0x00ffffff;
  // Highest z-order a page or dialog takes: one below the toasts, so equal
  // z-orders past the cap draw in the order added, under the toasts.
  static constexpr int kZOrderCap = kZOrderClamp - 1;
  static constexpr double kDefaultFps = 1.0 / 30;
  static constexpr double kFpsDelay = 2;

  // ui may be null (nothing is drawn): dialogs then have no backdrop and
  // layouts do not load.
  UiFramework(engine::Director& director, engine::UiContext* ui);
  ~UiFramework();
  UiFramework(const UiFramework&) = delete;
  UiFramework& operator=(const UiFramework&) = delete;

  engine::Director& director() const { return director_; }
  engine::UiContext* ui() const { return ui_; }
  engine::Size winSize() const;

  // --- services -------------------------------------------------------
  UiSound& sound() const { return *sound_; }
  // Null restores the stand-in (engine audio without switches).
  void setSound(std::unique_ptr<UiSound> sound);
  // The stand-in sound plays here (records, plays nothing).
  engine::SilentAudio& standInAudio() { return *silentAudio_; }
  VerifyDialogs& verify() const { return *verify_; }
  void setVerify(VerifyDialogs* verify);
  // Shares the service, so dialogs closing late never reach a freed one.
  void setVerify(std::shared_ptr<VerifyDialogs> verify) {
    setVerify(verify.get());
    verifyKeep_ = std::move(verify);
  }
  ConnectionUtil* connection() const { return connection_; }
  void setConnection(ConnectionUtil* connection) { connection_ = connection; }
  // Removes every toast at once; set by the toast service.
  std::function<void()> clearAllToasts;
  // Clears the login controller's reconnect flag after a scene pop.
  std::function<void()> clearReconnectFlag;
  // Shows a short message: a toast (TextTips.h) unless replaced; logged
  // when unset.
  std::function<void(std::string_view text)> toast;
  void showToast(std::string_view text) const;
  // The design tables (UI strings, tip rows, function nodes); null in
  // tests that need none.
  ConfigUtil* design() const { return design_; }
  void setDesign(ConfigUtil* design) { design_ = design; }
  // UI string `id` of table `table`; the fallback when no tables are set or
  // the row is empty.
  std::string STR(std::int64_t id, int table, std::string_view fallback) const;

  // --- toasts (ZXRTipsList and currentScene, TextTips.h) ----------------
  struct Tips {
    std::vector<std::weak_ptr<SmallTipsDialog>> list;
    // Weak: a new scene at a freed one's address is another scene.
    std::weak_ptr<engine::Node> currentScene;
  };
  Tips& tips() { return tips_; }

  ViewRegistry& registry() { return registry_; }
  const ViewRegistry& registry() const { return registry_; }
  UIAdapter& adapter() { return *adapter_; }
  ViewNavigator& navigator() { return *navigator_; }
  // URL images: g_NetSpriteList and the downloads running.
  NetSpriteCache& netSprites() { return *netSprites_; }

  // --- counters -------------------------------------------------------
  int curGlobalZOrder() const { return curGlobalZOrder_; }
  void setCurGlobalZOrder(int z) { curGlobalZOrder_ = z; }
  // A page's z-order: counter + 1, no clamp of the counter.
  int takePageZOrder();
  // A dialog's counted z-order: counter + 1, then the counter is clamped.
  int takeDialogZOrder();
  int curTagDialog() const { return curTagDialog_; }
  int takeDialogTag() { return curTagDialog_++; }

  // --- the global view stack -------------------------------------------
  void appendView(const std::shared_ptr<ViewBase>& view);
  // Just before `before` when it is the newest live entry, else appended.
  void insertViewBeforeNewest(const std::shared_ptr<ViewBase>& view, const ViewBase* before);
  // The first entry that is that very view; false when absent.
  bool removeView(const ViewBase& view);
  // Live entries, oldest first.
  std::vector<std::shared_ptr<ViewBase>> views() const;
  std::size_t viewCount() const { return views().size(); }
  std::shared_ptr<ViewBase> newestView() const;

  // --- blocker and loading dialog ---------------------------------------
  // The single transparent, touch-swallowing dialog shown during page
  // transitions; nothing while it is up.
  void showTransParentDlg();
  void hideTransParentDlg();
  std::shared_ptr<ZxrDialog> transParentDlg() const { return transParentDlg_.lock(); }
  // The loading dialog's slot (the loading dialog service fills it).
  void setLoadingDialog(const std::shared_ptr<ZxrDialog>& dialog) { loadingDialog_ = dialog; }
  std::shared_ptr<ZxrDialog> loadingDialog() const { return loadingDialog_.lock(); }
  bool hasLoadingDialog() const { return !loadingDialog_.expired(); }
  // Closes the recorded dialog if it still exists; empties the slot.
  void removeLoadingDialog();

  // --- scenes and timing ----------------------------------------------
  engine::Scene* getCurrentScene() const;
  // The running scene when it is a scene base, else null.
  std::shared_ptr<SceneBase> getCurrentSceneBase() const;
  // The running scene base's page stack, or null (logged) when the running
  // scene is not one.
  StackLayerManager* getCurStackManager() const;
  // Runs fn once after the delay on the global scheduler (0: next frame);
  // the handle cancels it (Scheduler::unschedule).
  engine::TimerHandle delayDoSomething(std::function<void()> fn, double seconds);
  bool cancelDelay(engine::TimerHandle handle);
  // The frame interval becomes `interval` (default 1/30 s) two seconds later;
  // an interval equal to the current one is logged and changes nothing.
  void setGameFPS(std::optional<double> interval = std::nullopt);

 private:
  engine::Director& director_;
  engine::UiContext* ui_;
  // Held apart so that this header, which every screen includes, does not
  // pull the audio headers in.
  std::unique_ptr<engine::SilentAudio> silentAudio_;
  AudioUiSound standInSound_;
  std::unique_ptr<UiSound> ownSound_;
  UiSound* sound_ = &standInSound_;
  StandInVerifyDialogs standInVerify_;
  VerifyDialogs* verify_ = &standInVerify_;
  std::shared_ptr<VerifyDialogs> verifyKeep_;
  ConnectionUtil* connection_ = nullptr;
  ConfigUtil* design_ = nullptr;
  Tips tips_;

  int curGlobalZOrder_ = GLOBAL_ZORDER_START;
  int curTagDialog_ = GLOBAL_DIALOG_TAG;
  WeakList<ViewBase> viewStack_;
  std::weak_ptr<ZxrDialog> transParentDlg_;
  std::weak_ptr<ZxrDialog> loadingDialog_;

  ViewRegistry registry_;
  std::unique_ptr<UIAdapter> adapter_;
  std::unique_ptr<ViewNavigator> navigator_;
  std::unique_ptr<NetSpriteCache> netSprites_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace hall
