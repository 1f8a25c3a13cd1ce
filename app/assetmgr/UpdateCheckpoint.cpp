#include "app/assetmgr/UpdateCheckpoint.h"

#include <signal.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"

namespace hall {
namespace {

// Process-wide: a kill point is a property of the process, set once at its
// start, before the frame loop.
struct Armed {
  bool on = false;
  long at = 0;       // 0: log only
  std::string name;  // kills at the first moment of this name
  long seen = 0;
};
Armed& armed() {
  static Armed a;
  return a;
}

}  // namespace

void UpdateCheckpoint::reach(std::string_view point) {
  Armed& a = armed();
  if (!a.on) return;
  ++a.seen;
  engine::log::print("update checkpoint", a.seen, point);
  // SIGKILL, as from outside: no handler, no flush, no destructor runs.
  if ((a.at > 0 && a.seen == a.at) || (!a.name.empty() && point == a.name)) ::raise(SIGKILL);
}

void UpdateCheckpoint::armFromEnvironment() {
  const char* value = std::getenv("HALL_UPDATE_KILL_AT");
  if (!value || !*value) return;
  const std::string_view v = value;
  Armed& a = armed();
  long n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec == std::errc() && end == v.data() + v.size() && n >= 0)
    a.at = n;
  else
    a.name = std::string(v);
  a.on = true;
  engine::log::warn("HALL_UPDATE_KILL_AT is set: the process kills itself at update checkpoint", v);
}

}  // namespace hall
