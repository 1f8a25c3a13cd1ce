#pragma once
// Console output through pluggable sinks. Every line goes to every sink in
// the order they were added; the console sink is installed by default.
// print() joins its items with a tab, as separate log items.
// Safe from any thread: a line and its sinks run under one lock (test
// servers log from their own threads while the client logs from its own).
// A sink may log or add and remove sinks; the lock is re-entrant.
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error, Off };  // Off: only as a level to set

using Sink = std::function<void(Level, std::string_view line)>;

// Returns an id for removeSink.
int addSink(Sink sink);
void removeSink(int id);
// Turns the default stdout sink on or off (tests silence it).
void setConsoleEnabled(bool enabled);

void write(Level level, std::string_view line);

// Lines below the level are dropped before their text is built: a hot
// path pays one load and compare for a line that is off. Debug by default.
void setLevel(Level lowest);
Level level();
namespace detail {
extern std::atomic<int> lowestLevel;
}
inline bool enabled(Level l) {
  return static_cast<int>(l) >= detail::lowestLevel.load(std::memory_order_relaxed);
}
// For text that is costly to build: make() runs only when the level is on.
template <typename Make>
void lazy(Level l, Make&& make) {
  if (enabled(l)) write(l, make());
}

namespace detail {
inline void append(std::ostringstream& out, bool& first, const auto& item) {
  if (!first) out << '\t';
  first = false;
  out << item;
}
}  // namespace detail

template <typename... Items>
std::string join(const Items&... items) {
  if constexpr (sizeof...(Items) == 1 && (std::is_convertible_v<const Items&, std::string_view> && ...))
    return std::string(std::string_view(items)...);
  std::ostringstream out;
  bool first = true;
  (detail::append(out, first, items), ...);
  return out.str();
}

template <typename... Items>
void print(const Items&... items) {
  if (enabled(Level::Info)) write(Level::Info, join(items...));
}
template <typename... Items>
void debug(const Items&... items) {
  if (enabled(Level::Debug)) write(Level::Debug, join(items...));
}
template <typename... Items>
void warn(const Items&... items) {
  if (enabled(Level::Warning)) write(Level::Warning, join(items...));
}
template <typename... Items>
void error(const Items&... items) {
  if (enabled(Level::Error)) write(Level::Error, join(items...));
}

// "First, then a count": the first fault of a kind is logged, later ones
// within `window` seconds are only counted, and the next one after the
// window logs again, preceded by the count. Kinds are texts (the message
// and field a fault is about), so different faults never hide each other.
class RateLimit {
 public:
  explicit RateLimit(double window = 1.0) : window_(window) {}
  // Whether the fault at time now is to be logged; *suppressed receives how
  // many of its kind were held back since it was last logged.
  bool admit(std::string_view kind, double now, std::size_t* suppressed);

 private:
  struct Entry {
    double since;
    std::size_t held;
  };
  double window_;
  std::vector<std::pair<std::string, Entry>> kinds_;  // few kinds: a scan beats a hash
};

// Collects every line written while it lives, from any thread; for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  // A copy: another thread may be adding lines.
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;
  std::size_t count(std::string_view fragment) const;
  void clear();

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace engine::log
