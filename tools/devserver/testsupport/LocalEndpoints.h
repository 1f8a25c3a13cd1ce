#pragma once
// Points a test client at the local servers on their test ports: the
// shipped endpoint files with the ports replaced, written into the override
// folder its search paths read first, and a login step time-out long enough
// that loopback answers on a loaded machine are not taken for time-outs on
// the manual clock.
#include <cstdint>
#include <string>

#include "engine/platform/FileUtils.h"

namespace devserver::testing {

inline std::string packagedFile(const std::string& rel) {
  return engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/" + rel).value_or("");
}

inline void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
}

// False when a file could not be written.
[[nodiscard]] inline bool pointAtLocalServers(const std::string& overDir, std::uint16_t loginPort,
                                              std::uint16_t webPort) {
  const std::string folder = overDir + "app/config/";
  if (!engine::FileUtils::createDirectories(folder)) return false;
  std::string endpoints = packagedFile("res/app/config/endpoints.json");
  replaceAll(endpoints, "\"9000\"", "\"" + std::to_string(loginPort) + "\"");
  std::string urls = packagedFile("res/app/config/HttpEndpoints.json");
  replaceAll(urls, "127.0.0.1:9080", "127.0.0.1:" + std::to_string(webPort));
  return engine::FileUtils::writeFileAtomic(folder + "endpoints.json", endpoints) &&
         engine::FileUtils::writeFileAtomic(folder + "HttpEndpoints.json", urls) &&
         engine::FileUtils::writeFileAtomic(folder + "login.json", R"({"stepTimeoutSeconds": 60})");
}

}  // namespace devserver::testing
