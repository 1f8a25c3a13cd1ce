#include "app/hall/base/ui/UiFramework.h"

#include <algorithm>

#include "app/hall/base/ui/SceneBase.h"
#include "app/hall/base/ui/TextTips.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/ui/ViewNavigator.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {

UiFramework::UiFramework(engine::Director& director, engine::UiContext* ui)
    : director_(director),
      ui_(ui),
      silentAudio_(std::make_unique<engine::SilentAudio>()),
      standInSound_(*silentAudio_),
      adapter_(std::make_unique<UIAdapter>(*this)),
      navigator_(std::make_unique<ViewNavigator>(*this)),
      netSprites_(std::make_unique<NetSpriteCache>(director.scheduler(), ui)) {
  clearAllToasts = [this] { clearAllDlg(*this); };
  // Without a UI context the hook stays unset, and showToast writes the text to the log instead.
  if (ui_) toast = [this](std::string_view text) { ShowSmallMsg(*this, text); };
}

UiFramework::~UiFramework() = default;

engine::Size UiFramework::winSize() const { return director_.getWinSize(); }

void UiFramework::setSound(std::unique_ptr<UiSound> sound) {
  // This assignment destroys the previous service, so a reference taken earlier from sound() must
  // not be kept across the call.
  ownSound_ = std::move(sound);
  sound_ = ownSound_ ? ownSound_.get() : &standInSound_;
}

// The raw pointer is not owned and must outlive its use here; the shared_ptr overload calls this
// one first and then stores its owner.
void UiFramework::setVerify(VerifyDialogs* verify) { verify_ = verify ? verify : &standInVerify_; }

void UiFramework::showToast(std::string_view text) const {
  if (toast)
    toast(text);
  else
    engine::log::print("TOAST", text);
}

std::string UiFramework::STR(std::int64_t id, int table, std::string_view fallback) const {
  if (design_) {
    auto s = design_->uiString(id, table);
    if (s && !s->empty()) return *s;
    // A failed lookup is logged, while a row that exists but is empty falls back silently.
    if (!s) engine::log::error("STR(", id, ", ", table, "): ", s.error());
  }
  return std::string(fallback);
}

// --- counters ----------------------------------------------------------------

int UiFramework::takePageZOrder() {
  // Pages may push the counter up to 1000 past the clamp, but the value handed out stops at the
  // cap. From the start value 100000 the first page gets 100001.
  if (curGlobalZOrder_ < kZOrderClamp + 1000) ++curGlobalZOrder_;  // never wraps
  return std::min(curGlobalZOrder_, kZOrderCap);
}

int UiFramework::takeDialogZOrder() {
  int z = takePageZOrder();
  // With the counter at 16777215, a dialog raises it to 16777216, receives the cap 16777214, and
  // the counter returns to 16777215.
  curGlobalZOrder_ = std::min(curGlobalZOrder_, kZOrderClamp);
  return z;
}

// --- the global view stack -----------------------------------------------------

std::vector<std::shared_ptr<ViewBase>> UiFramework::views() const { return viewStack_.live(); }

std::shared_ptr<ViewBase> UiFramework::newestView() const {
  auto live = views();
  return live.empty() ? nullptr : live.back();
}

void UiFramework::appendView(const std::shared_ptr<ViewBase>& view) { viewStack_.append(view); }

void UiFramework::insertViewBeforeNewest(const std::shared_ptr<ViewBase>& view, const ViewBase* before) {
  viewStack_.insertBeforeNewest(view, before);
}

bool UiFramework::removeView(const ViewBase& view) { return viewStack_.remove(view); }

// --- blocker and loading dialog -------------------------------------------------

void UiFramework::showTransParentDlg() {
  // The slot is weak, so a blocker destroyed along with its scene counts as absent and a new one
  // can be shown.
  if (!transParentDlg_.expired()) return;
  auto dlg = ZxrDialog::create(*this);
  dlg->setColorAndOpacity({0, 0, 0}, 0);
  dlg->setMountMode(DIALOGMOUNT::NONE);
  dlg->showDialog();
  dlg->enableTouch(false);
  transParentDlg_ = dlg;
}

void UiFramework::hideTransParentDlg() {
  // The locked pointer keeps the dialog alive until closeDialog returns, even if closing drops its
  // last other owner.
  if (auto dlg = transParentDlg_.lock()) dlg->closeDialog();
  transParentDlg_.reset();
}

void UiFramework::removeLoadingDialog() {
  if (auto dlg = loadingDialog_.lock()) dlg->closeDialog();
  loadingDialog_.reset();
}

// --- scenes and timing ------------------------------------------------------------

engine::Scene* UiFramework::getCurrentScene() const { return director_.getRunningScene(); }

std::shared_ptr<SceneBase> UiFramework::getCurrentSceneBase() const {
  engine::Scene* running = director_.getRunningScene();
  // The cast also yields null when no scene is running.
  auto* base = dynamic_cast<SceneBase*>(running);
  return base ? std::static_pointer_cast<SceneBase>(base->shared_from_this()) : nullptr;
}

StackLayerManager* UiFramework::getCurStackManager() const {
  auto scene = getCurrentSceneBase();
  if (!scene) {
    engine::log::error("getCurStackManager: the running scene is not a scene base");
    return nullptr;
  }
  // The local shared pointer is released on return, so the result does not keep the scene alive.
  return &scene->getStackLayerManager();
}

engine::TimerHandle UiFramework::delayDoSomething(std::function<void()> fn, double seconds) {
  // Nothing the framework scheduled runs once it is gone.
  std::weak_ptr<const bool> alive = alive_;
  return director_.scheduler().scheduleOnce(
      [alive, fn = std::move(fn)](float) {
        if (!alive.expired()) fn();
      },
      seconds);
}

bool UiFramework::cancelDelay(engine::TimerHandle handle) { return director_.scheduler().unschedule(handle); }

void UiFramework::setGameFPS(std::optional<double> interval) {
  double wanted = interval.value_or(kDefaultFps);
  // The value is seconds per frame, not frames per second, and is compared with the interval in
  // force now, not with a change still waiting out its delay.
  if (wanted == director_.getAnimationInterval()) {
    engine::log::print("fps is already ", wanted);
    return;
  }
  engine::Director* director = &director_;
  delayDoSomething([director, wanted] { director->setAnimationInterval(wanted); }, kFpsDelay);
}

}  // namespace hall
