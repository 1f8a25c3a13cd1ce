/*
 * Provides working substitutes for services this build lacks. Authorisation and server checks
 * answer through the scheduler on a later frame, so callers never see the answer arrive inside
 * their own call. Notices are really shown, stacked downwards from the top of the running scene,
 * each with its own removal timer.
 */
#include "app/hall/base/util/ToolKitServices.h"

#include <algorithm>
#include <utility>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace hall {

WechatAuthorizeStart noWechatAuthorize(engine::Scheduler& scheduler) {
  return [&scheduler](std::function<void(bool)> done) {
    engine::log::print("WeChat authorisation is not available on this build");
    // An empty callback schedules nothing.
    if (done) scheduler.nextFrame([done = std::move(done)] { done(false); });
  };
}

void StandInRollNotices::addGameNotice(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) {
  engine::Scene* scene = director_.getRunningScene();
  // Without a notice or a running scene the request is dropped, not queued.
  if (!notice || !scene) return;
  // Notices of a scene that was left went with it.
  std::erase_if(shown_, [scene](const std::weak_ptr<engine::Node>& w) {
    auto n = w.lock();
    return !n || n->getParent() != scene;
  });
  engine::Size win = director_.getWinSize();
  float height = notice->getContentSize().height;
  notice->setAnchorPoint({0.5f, 0.5f});
  // The slot depends on how many notices are still on this scene: with two left, the next one sits
  // 120 units below the top position.
  notice->setPosition(win.width / 2, win.height - height / 2 - kSpacing * static_cast<float>(shown_.size()));
  scene->addChild(notice, kZOrder);
  shown_.push_back(notice);
  // The timer runs on the notice itself, so its callback holds a raw pointer rather than a share
  // in its owner.
  engine::Node* raw = notice.get();
  notice->scheduleOnce([raw](float) { raw->removeFromParent(); }, seconds.value_or(5));
}

void StandInRollNotices::start() {
  if (std::exchange(started_, true)) return;
  engine::log::print("StandInRollNotices: no marquee in this build; the rolling notices wait");
}

void StandInServerStatusCheck::checkServerStatus(std::int64_t roomId) {
  engine::log::print("server status check not available, room", roomId);
  scheduler_.add(engine::Scheduler::Request{.fn =
                                                [this](float) {
                                                  // The order is part of the contract: loading ends
                                                  // first, then the status message goes out without a
                                                  // record, which means the check failed. The task is
                                                  // registered under this object, so the destructor
                                                  // can cancel it.
                                                  bus_.sendMsg(MSG_ROMOVE_LOADING);
                                                  bus_.sendMsg(MSG_CHECK_SERVER_STATUS);
                                                },
                                            .interval = 0,
                                            .delay = 0,
                                            .count = 1,
                                            .target = this});
}

}  // namespace hall
