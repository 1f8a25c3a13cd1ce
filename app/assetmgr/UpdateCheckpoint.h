#pragma once
// Named moments of an update at which a crash may come: a download started
// or done, a staged file verified, the intent record written, a move or a
// swap made, recovery done. The kill test stops the client binary at one of
// them with HALL_UPDATE_KILL_AT: a number N kills the process at the Nth
// moment, a name at the first moment of that name; 0 only logs each moment
// ("update checkpoint <n> <name>"), which is how the test counts them.
#include <string_view>

namespace hall {

class UpdateCheckpoint {
 public:
  static void reach(std::string_view point);
  // Reads HALL_UPDATE_KILL_AT; nothing happens at any moment without it.
  static void armFromEnvironment();
};

}  // namespace hall
