// flistgen: the packaged manifests and update worlds.
//
//   flistgen --check ROOT       the six shipped manifests match the tree (CTest)
//   flistgen update ROOT        rewrites their rows from the tree, versions kept
//   flistgen publish --old TREE --new TREE --out DIR [--force 0|1] [--apk-version N]
//                               an update world for hall_devserver --update-dir
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "tools/flistgen/Flist.h"

namespace {

// Exit status 2 marks a wrong command line, apart from the 1 returned when a command itself fails.
int usage() {
  std::cerr << "usage: flistgen --check ROOT | update ROOT | publish --old TREE --new TREE --out DIR "
               "[--force 0|1] [--apk-version N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Turns off the engine's console log, leaving the tool's own messages.
  engine::log::setConsoleEnabled(false);
  // Every command takes at least one argument, so argv[2] exists from here on.
  if (argc < 3) return usage();
  const std::string_view command = argv[1];
  if (command == "--check" || command == "check") {
    // Differences are counted over all packages before failing, so one run lists everything that
    // is out of date.
    int bad = 0;
    for (const auto& p : flistgen::shippedPackages())
      for (const auto& line : flistgen::check(argv[2], p)) {
        std::cerr << line << "\n";
        ++bad;
      }
    if (bad) {
      std::cerr << "The packaged manifests are out of date. After changing files under res/ (or src/), run\n"
                   "  build/tools/flistgen/flistgen update .\n"
                   "and raise the package's version in its manifest when the change is a release.\n";
      return 1;
    }
    std::cout << "packaged manifests match the tree\n";
    return 0;
  }
  if (command == "update") {
    // Stops at the first manifest that cannot be written; packages earlier in the chain have been
    // rewritten by then.
    for (const auto& p : flistgen::shippedPackages())
      if (!flistgen::update(argv[2], p)) {
        std::cerr << "cannot write " << p.manifest << "\n";
        return 1;
      }
    return 0;
  }
  if (command == "publish") {
    flistgen::PublishOptions o;
    // Options are read as name and value pairs from argv[2] on, in any order. When one is
    // repeated, the last value counts.
    for (int i = 2; i + 1 < argc; i += 2) {
      const std::string_view arg = argv[i];
      if (arg == "--old") o.oldRoot = argv[i + 1];
      else if (arg == "--new") o.newRoot = argv[i + 1];
      else if (arg == "--out") o.out = argv[i + 1];
      else if (arg == "--force") {
        auto n = engine::parseWholeNumber<int>(argv[i + 1]);
        if (!n) return usage();
        o.forceUpdate = *n;
      } else if (arg == "--apk-version") {
        auto n = engine::parseWholeNumber(argv[i + 1]);
        if (!n) return usage();
        o.apkVersion = *n;
      } else return usage();
    }
    // The three directories have no default and must be given, while the force flag and the apk
    // version fall back to 1.
    if (o.oldRoot.empty() || o.newRoot.empty() || o.out.empty()) return usage();
    std::string error;
    if (!flistgen::publish(o, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << "published " << o.out << "\n";
    return 0;
  }
  // Reached when the command is none of the known ones.
  return usage();
}
