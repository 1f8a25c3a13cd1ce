#pragma once
// Sets the local time zone (a TZ value such as "UTC0" or "CST-8") for the
// life of the object, so local-time results do not depend on the machine;
// the old zone comes back afterwards.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace engine::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* v = std::getenv("TZ")) old_ = v;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace engine::testing
