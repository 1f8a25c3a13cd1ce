#pragma once
// The slow start-up world: a forced update of an installed tree that adds a
// few files under res/, published for HttpDevServer::serveUpdateWorld and
// meant to be served at kPace, so the update screen's bar, percentage and
// files-and-bytes line visibly move before the commit.
#include <cstddef>
#include <string>

#include "tools/devserver/HttpDevServer.h"

namespace devserver {

struct SlowWorld {
  static constexpr int kFiles = 8;
  static constexpr std::size_t kBytes = 128 * 1024;
  static constexpr HttpDevServer::UpdatePace kPace{16 * 1024, std::chrono::milliseconds(15)};
  // The new files: "res/slow/part1.bin" ...
  static std::string fileName(int i);

  // Copies installedRoot's res/ and src/ to out + "tree/", adds the files
  // there and publishes the world (out + "mobile/", out + "files/").
  [[nodiscard]] static bool publish(const std::string& installedRoot, const std::string& out, std::string& error,
                                    int files = kFiles, std::size_t bytes = kBytes);
};

}  // namespace devserver
