#pragma once
// Time sources. The application runs on SteadyClock; tests use ManualClock,
// which moves only when told to and then drives the frame loop itself, so a
// test decides exactly which callbacks are due.
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Clock {
 public:
  using AdvanceListener = std::function<void(double seconds)>;

  virtual ~Clock() = default;
  // Monotonic seconds with fractions; only differences are meaningful.
  virtual double now() const = 0;
  // Wall clock: seconds since the Unix epoch, with fractions.
  virtual double unixTime() const = 0;
  std::int64_t unixSeconds() const;

  // A clock moved by hand calls every listener with the step after each
  // advance; a real clock never calls them. Returns an id for unlisten().
  virtual int listen(AdvanceListener listener);
  virtual void unlisten(int id);
};

class SteadyClock final : public Clock {
 public:
  double now() const override;
  double unixTime() const override;
};

class ManualClock final : public Clock {
 public:
  // Wall time starts at a fixed, plausible date so results never depend on
  // the day the tests run.
  explicit ManualClock(double unixStart = 1700000000.0) : unix_(unixStart) {}

  double now() const override { return now_; }
  double unixTime() const override { return unix_ + now_; }
  void setUnixTime(double unix) { unix_ = unix - now_; }

  // Moves time forward (negative steps are ignored) and runs one frame of
  // that length on every listener, in the order they started listening.
  void advance(double seconds);

  int listen(AdvanceListener listener) override;
  void unlisten(int id) override;

 private:
  double now_ = 0;
  double unix_;
  int nextId_ = 1;
  std::vector<std::pair<int, AdvanceListener>> listeners_;
};

}  // namespace engine
