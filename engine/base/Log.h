#pragma once
// Console output through pluggable sinks. Every line goes to every sink in
// the order they were added; the console sink is installed by default.
// print() joins its items with a tab, as separate log items.
// Safe from any thread: a line and its sinks run under one lock (test
// servers log from their own threads while the client logs from its own).
// A sink may log or add and remove sinks; the lock is re-entrant.
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view line)>;

// Returns an id for removeSink.
int addSink(Sink sink);
void removeSink(int id);
// Turns the default stdout sink on or off (tests silence it).
void setConsoleEnabled(bool enabled);

void write(Level level, std::string_view line);

namespace detail {
inline void append(std::ostringstream& out, bool& first, const auto& item) {
  if (!first) out << '\t';
  first = false;
  out << item;
}
}  // namespace detail

template <typename... Items>
std::string join(const Items&... items) {
  std::ostringstream out;
  bool first = true;
  (detail::append(out, first, items), ...);
  return out.str();
}

template <typename... Items>
void print(const Items&... items) { write(Level::Info, join(items...)); }
template <typename... Items>
void debug(const Items&... items) { write(Level::Debug, join(items...)); }
template <typename... Items>
void warn(const Items&... items) { write(Level::Warning, join(items...)); }
template <typename... Items>
void error(const Items&... items) { write(Level::Error, join(items...)); }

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
