#pragma once
// The login's settings (data file app/config/login.json): the SRP-6 group
// and hash the login server expects, how long a login step may go
// unanswered, the keys of the two local state files and the debug
// server picker's test address. A missing or
// mistyped setting keeps its default, with a log line.
#include <string>

namespace engine {
class FileUtils;
}

namespace hall {

struct StoreKeys {
  std::string xxteaKey;
  std::string signingKey;
};

struct LoginSettings {
  static constexpr const char* kModule = "app.config.login";

  std::string srpGroup = "1024";
  std::string srpHash = "sha1";
  double stepTimeoutSeconds = 10;
  StoreKeys accountStore{"!&*@Tuxbel", "hAl1cl!ent#26"};
  StoreKeys oldState{"qrzt", "zxrgamest"};
  // The local test login server the debug server picker offers second.
  std::string debugTestServer = "127.0.0.1";

  static LoginSettings load(const engine::FileUtils& files);
};

}  // namespace hall
