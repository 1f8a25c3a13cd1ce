#pragma once
// RollNoticeController (module "app.hall.horseLamp.control.RNoticeController"),
// the one g_RollNoticeController: every 2 s, and on MSG_SHOW_HORSELAMP_DLG,
// it looks at the head of the store's rolling-notice list and, when the
// running scene is one the notice names, starts a marquee banner for it
// (tag 555555 on the running scene, one at a time); elsewhere the head only
// uses up a turn. A played or skipped head is counted down and moved to
// the back, or dropped with its last turn.
//
// It also keeps the stacked area of match-start notices at the top of the
// running scene.
//
// Made with the hall core; start() (the timer and the listener) runs at
// the first need: a bulletin notice, the hall's entry with notices
// waiting, or a match-start notice.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace engine {
class Director;
class Node;
class Scene;
}  // namespace engine

namespace hall {

struct GlobalControllers;
class RollNotice;
class UiFramework;

class RollNoticeController final : public RollNoticeService {
 public:
  static constexpr double kCheckSeconds = 2;
  static constexpr int kBannerTag = 555555;
  static constexpr int kBannerZOrder = 999999;
  // The ceiling where the dialogs' z-orders stop too.
  static constexpr int kAreaZOrder = 16777215;
  static constexpr float kNoticeSpacing = 60;
  static constexpr double kSlideSeconds = 0.5;
  static constexpr double kFadeSeconds = 1;
  static constexpr double kDefaultShowSeconds = 5;
  static constexpr double kFollowUpSeconds = 1;

  // Open_Scene_Type_Map: the scene id of a scene class, none for a scene
  // that plays no notice (the login scene, the update scene).
  static std::optional<std::int64_t> sceneIdOf(std::string_view sceneClass);

  // All four must outlive it; the store is read from globals at each check.
  RollNoticeController(engine::Director& director, UiFramework& fw, MsgEvent& bus, GlobalControllers& globals);
  ~RollNoticeController() override;
  RollNoticeController(const RollNoticeController&) = delete;
  RollNoticeController& operator=(const RollNoticeController&) = delete;

  void start() override;
  bool started() const override { return started_; }

  void onCheckRollNotice();
  // Whether the head of the list may play in a scene of that class; only
  // while the list is not empty.
  bool isShowHorseLamp(std::string_view sceneClass) const;
  // Starts a banner for the head unless one runs; then drops the head
  // (remove) or counts it down and moves it to the back.
  void isPlayHorseEffect(bool remove);

  void addGameNotice(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) override;
  void setRootNode();
  void addToRootNode(std::shared_ptr<engine::Node> notice, std::optional<double> seconds);
  // {content, bgColor?, fontColor?, fontsize?}; colours as [r, g, b].
  std::shared_ptr<RollNotice> makeNotice(const engine::Value& description);
  // Takes back the listener; the timer runs on.
  void onDestory();

  engine::Node* areaRoot() const { return root_.lock().get(); }

 private:
  engine::Scene* runningScene() const;

  engine::Director& director_;
  UiFramework& fw_;
  MsgEvent& bus_;
  GlobalControllers& globals_;
  bool started_ = false;
  engine::TimerHandle timer_;
  engine::TimerHandle followUp_;
  std::weak_ptr<engine::Node> areaScene_;
  std::weak_ptr<engine::Node> root_;
  // Bars placed in the area since it was last empty; shared with the bars'
  // own ends.
  std::shared_ptr<int> placed_ = std::make_shared<int>(0);
  MsgOwner busOwner_;
};

}  // namespace hall
