/*
 * Opens windows over a hall screen by module path and looks after that screen's rank window. Every
 * window is built through make, which returns null for an unknown path. The rank window is held
 * weakly: the screen owns it as a child, so each use looks it up again and copes with its absence.
 */
#include "app/newHall/rootLayer/HallWindows.h"

#include <cstdint>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/QXLayer.h"
#include "app/newHall/RankWindow.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"

namespace hall::rootLayer {

HallWindows::HallWindows(UiFramework& fw, QXLayer& screen, std::string_view screenName, Rank rank)
    : fw_(fw), screen_(screen), screenName_(screenName), rank_(rank) {}

std::shared_ptr<engine::Node> HallWindows::make(std::string_view path, const engine::Value& params) {
  auto window = fw_.registry().createWindow(path, params);
  // insert reports true only for a new path, which limits the log to one line per path.
  if (!window && missingLogged_.insert(std::string(path)).second)
    engine::log::print(screenName_ + ": window", path, "is not in this build");
  return window;
}

void HallWindows::open(std::string_view path, engine::Vec2 at, int zOrder, int tag, bool shade) {
  auto window = std::dynamic_pointer_cast<QXLayer>(make(path));
  if (window) window->open(ACTION_TYPE_LAYER::FADE, screen_, at, zOrder, tag, shade);
}

void HallWindows::updateRank(const engine::Value& reply) {
  // Also true once the screen has dropped the window, in which case the next answer builds a fresh
  // one.
  if (rankNode_.expired()) {
    if (auto window = make(rank_.path)) {
      screen_.addChild(window, rank_.zOrder);
      window->setVisible(false);
      rankNode_ = window;
    }
  }
  RankWindow* rank = rankWindow();
  if (!rank) return;
  const engine::Value* type = reply.find("m_cType");
  const engine::Value* kind = type ? type->find("m_nRankType") : nullptr;
  // A missing or non-numeric rank type becomes 0, which fills neither list.
  const std::int64_t t = kind && kind->isNumber() ? kind->asInt() : 0;
  if (t == 2) rank->showPhoneRankInfo(reply);
  else if (t == 1) rank->showIncomeRankInfo(reply);
}

void HallWindows::showRank(engine::Vec2 at) {
  auto rank = std::dynamic_pointer_cast<QXLayer>(rankNode_.lock());
  if (!rank) return;
  rank->setVisible(true);
  if (auto* w = rankWindow()) w->showScrollView();
  rank->setPosition(at);
  // Starts transparent so that the fade has something to cover.
  rank->setOpacity(0);
  rank->runAction(engine::FadeTo::create(rank_.fadeSeconds, 255));
  rank->startShade(screen_, rank_.shadeZ, rank_.shadeOpacity);
}

RankWindow* HallWindows::rankWindow() const { return dynamic_cast<RankWindow*>(rankNode_.lock().get()); }

engine::Node* HallWindows::rankNode() const { return rankNode_.lock().get(); }

}  // namespace hall::rootLayer
