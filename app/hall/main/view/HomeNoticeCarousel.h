#pragma once
// The home page's picture carousel: the rows of VjoNoticeCfg side by side
// on a strip behind a 232 x 408 window, with a dot per picture under it.
// Every 3 s the strip slides one picture left; after the last it slides
// onto the empty place beyond and jumps back to the first. A swipe of 30
// points or more moves one picture (never past either end), a shorter
// touch is a tap that enters the pictured game once its package needs no
// update. The two kinds of slide keep out of each other's way: a tick does
// nothing while a swipe's slide runs, a touch nothing while a tick's does.
// The strip stands still while the running scene is not the hall's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"

namespace engine {
class Node;
class Sprite;
class TouchListener;
struct Touch;
}  // namespace engine

namespace hall {

struct AppContext;
class ConfigUtil;
class UiFramework;

class HomeNoticeCarousel {
 public:
  static constexpr float kWindowWidth = 232, kWindowHeight = 408;
  static constexpr float kDotStep = 40;
  static constexpr float kSwipe = 30;
  static constexpr double kPeriod = 3.0, kSlideSeconds = 0.1;
  static constexpr std::string_view kDotOn = "ui/ydian_2.png", kDotOff = "ui/ydian_1.png";
  static constexpr std::string_view kPageNode = "pageNode";
  static constexpr std::string_view kHallSceneName = "TotalScene";
  static constexpr std::string_view kUpdateFirst = "请更新游戏";
  static constexpr std::string_view kDownloading = "正在下载，请稍后！";

  // What a tap's update check found for the game's package.
  enum class Check { Current, Started, Running };
  using UpdateCheck = std::function<Check(std::int64_t portalId)>;

  // The table's rows in row order (by their numeric keys); empty when the
  // table is missing.
  static engine::Value noticeRows(ConfigUtil& design);

  // ctx null: taps check nothing and enter straight away (the gallery).
  HomeNoticeCarousel(UiFramework& fw, MsgEvent& bus, AppContext* ctx);
  ~HomeNoticeCarousel();
  HomeNoticeCarousel(const HomeNoticeCarousel&) = delete;
  HomeNoticeCarousel& operator=(const HomeNoticeCarousel&) = delete;

  // Tests put a fake in place of the package updater.
  void setUpdateCheck(UpdateCheck check) { check_ = std::move(check); }

  // Builds the carousel in the panel and starts its timer (again).
  void setLeftNotice(engine::Node& panel, engine::Value rows);
  void playNoticeEffect();
  void setDianState(int index);
  void joinNoticeJump();
  bool onTouchBegan(const engine::Touch& touch);
  void onTouchEnded(const engine::Touch& touch);
  // Stops the timer; the nodes go with the panel.
  void stop();

  int noticeIndex() const { return noticeIndex_; }
  std::size_t rowCount() const { return rows_.size(); }
  bool autoPlaying() const { return autoPlay_; }
  bool handPlaying() const { return handPlay_; }
  engine::Node* strip() const { return strip_.get(); }
  engine::Node* dotRow() const { return dots_.get(); }
  // The picture dot k (from 1) shows.
  std::string dotPicture(int k) const;

 private:
  Check checkPackage(std::int64_t portalId) const;
  bool hallSceneRunning() const;
  void slide(float dx, bool automatic);

  UiFramework& fw_;
  MsgEvent& bus_;
  AppContext* ctx_;
  UpdateCheck check_;
  std::vector<engine::Value> rows_;
  std::shared_ptr<engine::Node> strip_, dots_;
  std::vector<std::shared_ptr<engine::Sprite>> dotSprites_;
  std::vector<std::string> dotPictures_;
  std::weak_ptr<engine::Node> panel_;
  std::shared_ptr<engine::TouchListener> listener_;
  engine::TimerHandle timer_{};
  bool timerOn_ = false;
  int noticeIndex_ = 1;
  bool autoPlay_ = false, handPlay_ = false;
  float beginPosX_ = 0;
  // Each slide's end callback checks its generation, so a slide cut short by
  // a rebuild clears nothing of the next one.
  unsigned generation_ = 0;
};

}  // namespace hall
