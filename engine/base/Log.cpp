#include "engine/base/Log.h"

#include "engine/base/LogSecrets.h"

#include <cstdio>
#include <cstdlib>

namespace engine::log {
namespace {
struct Registry {
  struct Entry {
    int id;
    Sink sink;
  };
  // Re-entrant: a sink that logs, or adds or removes a sink, runs inside write().
  std::recursive_mutex mutex;
  std::vector<Entry> sinks;
  int nextId = 1;
  bool console = std::getenv("HALL_QUIET") == nullptr;
};

Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

int addSink(Sink sink) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.sinks.push_back({r.nextId, std::move(sink)});
  return r.nextId++;
}

void removeSink(int id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.sinks, [id](const Registry::Entry& e) { return e.id == id; });
}

void setConsoleEnabled(bool enabled) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.console = enabled;
}

void write(Level level, std::string_view line) {
  // A secret value noted by the codec never leaves the process in a line.
  std::string masked;
  if (maskSecrets(line, &masked)) line = masked;
  auto& r = registry();
  // Sinks run under the lock, so removeSink() on another thread waits until
  // no line is still inside the sink it removes.
  std::lock_guard lock(r.mutex);
  if (r.console) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  // A sink may add or remove sinks; walk a copy.
  auto sinks = r.sinks;
  for (const auto& e : sinks) e.sink(level, line);
}

namespace detail {
std::atomic<int> lowestLevel{static_cast<int>(Level::Debug)};
}

void setLevel(Level lowest) { detail::lowestLevel.store(static_cast<int>(lowest)); }
Level level() { return static_cast<Level>(detail::lowestLevel.load()); }

bool RateLimit::admit(std::string_view kind, double now, std::size_t* suppressed) {
  *suppressed = 0;
  for (auto& [name, e] : kinds_) {
    if (name != kind) continue;
    if (now - e.since < window_) {
      ++e.held;
      return false;
    }
    *suppressed = e.held;
    e = Entry{now, 0};
    return true;
  }
  // Bounded: a peer inventing kinds cannot grow this without end.
  if (kinds_.size() >= 64) kinds_.erase(kinds_.begin());
  kinds_.emplace_back(std::string(kind), Entry{now, 0});
  return true;
}

Capture::Capture() {
  id_ = addSink([this](Level, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

Capture::~Capture() { removeSink(id_); }

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void Capture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

bool Capture::contains(std::string_view fragment) const { return count(fragment) > 0; }

std::size_t Capture::count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace engine::log
