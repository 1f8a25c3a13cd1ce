#pragma once
// What the channel and WeChat entry points need of later subsystems: the
// WeChat authorisation, the rolling-notice controller and the server
// maintenance check. Each subsystem provides the real one; until then, and
// on this desktop build where there is no WeChat, the stand-ins below keep
// the callers' contracts (an answer always comes, on a later frame).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/Scheduler.h"

namespace engine {
class Director;
class Node;
}  // namespace engine

namespace hall {

class MsgEvent;

// Starts one WeChat authorisation (a fresh attempt each call); done gets
// true when the WeChat data are in, else false.
using WechatAuthorizeStart = std::function<void(std::function<void(bool ok)> done)>;

// The rolling-notice controller of the hall features.
class RollNoticeService {
 public:
  virtual ~RollNoticeService() = default;
  // Shows a match-start notice at the top of the running scene for the
  // seconds (5 when absent).
  virtual void addGameNotice(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) = 0;
  // Starts playing the marquee queue on the running scene, every 2 s; the
  // hall starts it when notices first wait.
  virtual void start() = 0;
  virtual bool started() const = 0;
};

// The server maintenance check of the login controller. Its answer is the
// broadcast MSG_ROMOVE_LOADING and then MSG_CHECK_SERVER_STATUS with the
// state record, or with nothing when the check failed.
class ServerStatusCheck {
 public:
  virtual ~ServerStatusCheck() = default;
  // roomId 0 asks for the hall.
  virtual void checkServerStatus(std::int64_t roomId) = 0;
};

// No WeChat on this build: every attempt answers false on the next frame.
// The scheduler must outlive the calls it answers.
WechatAuthorizeStart noWechatAuthorize(engine::Scheduler& scheduler);

// Stacks each notice at the top edge of the running scene and removes it
// after its time; the marquee itself belongs to the real controller.
class StandInRollNotices final : public RollNoticeService {
 public:
  static constexpr int kZOrder = 0x00ffffff;
  static constexpr float kSpacing = 60;
  explicit StandInRollNotices(engine::Director& director) : director_(director) {}
  void addGameNotice(std::shared_ptr<engine::Node> notice, std::optional<double> seconds) override;
  // There is no marquee yet: the first start says so in the log.
  void start() override;
  bool started() const override { return started_; }

 private:
  engine::Director& director_;
  bool started_ = false;
  std::vector<std::weak_ptr<engine::Node>> shown_;
};

// Answers every check as a failed one, on the next frame.
class StandInServerStatusCheck final : public ServerStatusCheck {
 public:
  StandInServerStatusCheck(MsgEvent& bus, engine::Scheduler& scheduler) : bus_(bus), scheduler_(scheduler) {}
  ~StandInServerStatusCheck() override { scheduler_.unscheduleAllFor(this); }
  StandInServerStatusCheck(const StandInServerStatusCheck&) = delete;
  StandInServerStatusCheck& operator=(const StandInServerStatusCheck&) = delete;
  void checkServerStatus(std::int64_t roomId) override;

 private:
  MsgEvent& bus_;
  engine::Scheduler& scheduler_;
};

}  // namespace hall
