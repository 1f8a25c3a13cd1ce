#pragma once
// Update worlds with sub-game packages: the installed tree's hall packages
// at their installed versions (nothing to fetch there) and game packages
// beside them, each with its manifest, files and zip, laid out as
// HttpDevServer::serveUpdateWorld serves them. Bad zips stand in for a
// hostile or broken server.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/assetmgr/UpdateInfo.h"
#include "engine/base/Value.h"

namespace devserver {

struct GameFile {
  std::string name;  // inside the package folder ("img/a.png")
  std::string bytes;
};

struct GamePackage {
  int id = 0;
  int next = 99;  // the public game package ends a game's chain
  std::string zipPath = "src/app/game/";
  std::string packageName;
  std::int64_t version = 1;
  std::vector<GameFile> files;

  std::string folder() const { return zipPath + packageName + "/"; }
  std::string manifestPath() const { return folder() + "flist.json"; }
  hall::Manifest manifest() const;
  // The same package with one file's bytes replaced (or added).
  GamePackage with(const std::string& name, std::string bytes, std::int64_t newVersion) const;
};

// A world as it is served: the description, and every file under the
// bases (manifests, files and zips) by its name there.
struct PublishedWorld {
  engine::Value description;
  std::map<std::string, std::string> files;
};

class GameWorld {
 public:
  enum class BadZip {
    Slip,      // an entry named "../../escape.txt"
    Link,      // a listed file as a symbolic link to /etc/passwd
    Unlisted,  // an entry the manifest does not list
    WrongMd5,  // a listed file of its size with other bytes
  };

  // installedRoot: the application tree the client runs; out: the world.
  GameWorld(std::string installedRoot, std::string out);

  void add(GamePackage p);  // replaces one of the same id
  const GamePackage& package(int id) const { return packages_.at(id); }
  int forceUpdate = 1;

  // Writes out/mobile/UpdateInfo.json and out/files/ (manifests, files, zips).
  [[nodiscard]] bool publish(std::string& error) const;
  // The same world in memory.
  [[nodiscard]] std::optional<PublishedWorld> build(std::string& error) const;
  // Replaces a published package zip by a bad one.
  [[nodiscard]] bool spoilZip(int id, BadZip how) const;
  std::string zipFile(int id) const;  // the published zip's path

  // A package as a client has it installed: manifest and files committed
  // under the update folder updRoot ("<writable>upd/").
  [[nodiscard]] static bool install(const std::string& updRoot, const GamePackage& p);

  // A small world for hall_devserver: game 100001 on the public package 99.
  static std::vector<GamePackage> sample();

  // The packages the default update world serves, read from the source
  // tree's games/src/app/game/: the dragon-tiger game 900000 on the public
  // package 99. Empty when root has no games/ folder.
  static std::vector<GamePackage> defaultPackages(const std::string& root);
  // Every file under root + folder, named relative to it, in name order.
  static std::vector<GameFile> filesUnder(const std::string& folder);

 private:
  std::string installedRoot_, out_;
  std::map<int, GamePackage> packages_;
};

}  // namespace devserver
