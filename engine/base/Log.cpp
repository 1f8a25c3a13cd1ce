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
  r.sinks.push_back({r.nextId, std::move(sink)});
  return r.nextId++;
}

void removeSink(int id) {
  auto& s = registry().sinks;
  std::erase_if(s, [id](const Registry::Entry& e) { return e.id == id; });
}

void setConsoleEnabled(bool enabled) { registry().console = enabled; }

void write(Level level, std::string_view line) {
  // A secret value noted by the codec never leaves the process in a line.
  std::string masked;
  if (maskSecrets(line, &masked)) line = masked;
  auto& r = registry();
  if (r.console) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  // A sink may add or remove sinks; walk a copy.
  auto sinks = r.sinks;
  for (const auto& e : sinks) e.sink(level, line);
}

Capture::Capture() {
  id_ = addSink([this](Level, std::string_view line) { lines_.emplace_back(line); });
}

Capture::~Capture() { removeSink(id_); }

bool Capture::contains(std::string_view fragment) const { return count(fragment) > 0; }

std::size_t Capture::count(std::string_view fragment) const {
  std::size_t n = 0;
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace engine::log
