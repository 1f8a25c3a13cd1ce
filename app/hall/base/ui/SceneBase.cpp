/*
 * Ties a scene to the framework's services: the back key, connection state, music, dialogs and the
 * account checks. Back presses go to the newest view while dialogs or deeper layers are open, and
 * otherwise to the scene's own handler. Construction only names and sizes the scene; attach()
 * registers the callbacks and is a separate step because it needs the scene to be owned by a
 * shared pointer already.
 */
#include "app/hall/base/ui/SceneBase.h"

#include <algorithm>

#include "app/hall/base/network/ConnectionUtil.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/event/EventListener.h"
#include "engine/scene/Director.h"

namespace hall {

SceneBase::SceneBase(UiFramework& fw) : fw_(fw), stackLayerManager_(*this, fw) {
  setName("SceneBase");
  setContentSize(fw.winSize());
}

SceneBase::~SceneBase() {
  // The listener is null if attach() never ran, and may have been unregistered before this. Its
  // handler holds a bare this, so it must not stay registered after the scene is gone.
  if (keyListener_ && keyListener_->isRegistered()) fw_.director().eventDispatcher().removeListener(*keyListener_);
}

void SceneBase::attach() {
  takeNetworkCallback();
  // Desktop platforms take the phone's back key: Escape, acted on at release.
  keyListener_ = engine::KeyboardListener::create();
  keyListener_->onKeyReleased = [this](engine::KeyCode key) {
    if (key == engine::KeyCode::Back && backEvent_) onBackKey();
  };
  fw_.director().eventDispatcher().addListener(keyListener_, *this);
}

void SceneBase::takeNetworkCallback() {
  ConnectionUtil* connection = fw_.connection();
  if (!connection) return;
  // The connection keeps its callback independently of this scene. A weak pointer lets the scene
  // die, after which state changes are ignored.
  std::weak_ptr<SceneBase> weak = std::static_pointer_cast<SceneBase>(shared_from_this());
  connection->setCallback([weak](std::string_view state) {
    if (auto scene = weak.lock()) scene->onConnectUtilCallback(state);
  });
}

void SceneBase::onMusicStatusChanged() {
  UiSound& sound = fw_.sound();
  if (sound.getMusicStatus()) {
    sound.setMusicVolume(1);
    sound.playBGMusic(sceneMusicPath_, true);
  } else {
    sound.stopBGMusic();
  }
}

void SceneBase::onBackKey() {
  // With no dialog open, a stack size of 2 still goes to the scene's own handler; 3 is the first
  // that goes to the newest view.
  if (!getDialogs().empty() || stackLayerManager_.size() > 2) {
    onSceneBaseBackButtonClicked();
  } else if (backClickHandler_) {
    backClickHandler_();
  } else {
    engine::log::print(kNoBackHandler);
  }
}

void SceneBase::onSceneBaseBackButtonClicked() {
  if (fw_.hasLoadingDialog() || fw_.transParentDlg()) return;
  auto newest = fw_.newestView();
  if (!newest || !newest->getBackBtnEnable()) return;
  if (newest->getType() == "dialog") {
    popDialog();
  } else if (newest->getType() == "StackLayer") {
    // A press during a layer animation is dropped, not queued.
    if (!stackLayerManager_.getAnimating()) (void)stackLayerManager_.popStackLayer();
  }
}

// --- dialogs -------------------------------------------------------------------

std::vector<std::shared_ptr<ZxrDialog>> SceneBase::getDialogs() const { return dialogList_.live(); }

void SceneBase::pushDialog(const std::shared_ptr<ZxrDialog>& dlg) {
  dialogList_.insertBeforeNewest(dlg, topDialog_.lock().get());
}

void SceneBase::popDialog() {
  auto live = getDialogs();
  if (live.empty()) return;
  // The local list holds its own reference, so the dialog stays alive after leaving the scene's
  // list until closeDialog() has returned.
  removeDialog(*live.back());
  live.back()->closeDialog();
}

bool SceneBase::removeDialog(const ZxrDialog& dlg) { return dialogList_.remove(dlg); }

std::shared_ptr<ZxrDialog> SceneBase::getDialogByTag(int tag) const {
  for (auto& d : getDialogs())
    if (d->getTag() == tag) return d;
  return nullptr;
}

void SceneBase::closeAllDialog() {
  auto live = getDialogs();
  // Works on a copy, last entry first, so a dialog that changes the scene's list while closing
  // does not disturb the loop.
  for (auto it = live.rbegin(); it != live.rend(); ++it) (*it)->closeDialog();
}

// --- account protection -----------------------------------------------------------

void SceneBase::accountUnnormalCallback(std::string_view /*name*/, const engine::Value& record) {
  VerifyDialogs& verify = fw_.verify();
  verify.updateOpenView(true);
  std::int64_t reason = record.getInt("m_nVerifyReason");
  std::int64_t type = record.getInt("m_nVerifyType");
  std::string path;
  engine::Value params;
  if (reason == 1) {
    path = verify.getFreePath();
    params = engine::Value(record.getString("m_strPhone"));
  } else if (reason == 2 && type == 1) {
    path = verify.getPhonePath();
    params = engine::Value::record({{"type", 1}, {"phone", record.getString("m_strPhone")}});
  } else if (reason == 2 && type == 2) {
    path = verify.getPhonePath();
    params = engine::Value::record({{"type", 3}});
  } else if (reason == 2) {
    // Reached for reason 2 with a type other than 1 or 2, for example 0, so it has to stay below
    // those two branches.
    path = verify.getQuestionPath();
    params = engine::Value::record({{"id", record["m_nQuestID"]},
                                    {"par", record["m_strQuestPar"]},
                                    {"result", record["m_strAnswerHistory"]}});
  } else {
    return;  // nothing to open; the flag stays raised
  }
  auto view = fw_.registry().createView(path, params);
  auto dlg = std::dynamic_pointer_cast<ZxrDialog>(view);
  // Null both when no view was created and when the view is not a dialog.
  if (!dlg) {
    engine::reportError("accountUnnormalCallback", "no dialog registered as " + path);
    return;
  }
  dlg->showDialog();
  VerifyDialogs* v = &verify;
  // Lowers the flag raised at the top once the dialog closes. It captures the verify object and
  // not the scene, so it does not depend on the scene still existing.
  dlg->setCloseCallback([v](ZxrDialog&) { v->updateOpenView(false); });
}

}  // namespace hall
