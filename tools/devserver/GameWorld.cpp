/*
 * Makes the files an update server hands out for a set of game packages, and can also install a
 * package or damage its zip. Packages collected by add go through build, which puts the manifests,
 * loose files, zips and description together in memory, and publish writes the result below out_.
 * GamePackage::manifest supplies the file list for the loose manifest, the zip and an installation
 * alike, so the three agree. spoilZip afterwards replaces one published zip and leaves the rest
 * alone.
 */
#include "tools/devserver/GameWorld.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/hall/base/util/Md5.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "native/testsupport/ZipWriter.h"
#include "tools/flistgen/Flist.h"

namespace devserver {
namespace {

using engine::FileUtils;

bool put(const std::string& path, std::string_view bytes) {
  FileUtils::createDirectories(path.substr(0, path.rfind('/')));
  return FileUtils::writeFileAtomic(path, bytes);
}

// An empty path stays empty; adding a slash would turn it into the file system's root.
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}

// Names in the zip are relative to the package folder, while the names inside its manifest carry
// the full folder.
std::vector<native::testing::ZipItem> zipItems(const GamePackage& p) {
  std::vector<native::testing::ZipItem> items;
  for (const auto& f : p.files) items.push_back({f.name, f.bytes});
  items.push_back({"flist.json", hall::toJson(p.manifest())});
  return items;
}

// libzip writes files only: the zip goes through a private temporary one.
std::optional<std::string> zipBytes(const std::vector<native::testing::ZipItem>& items) {
  // mkstemp fills in the X's and creates the file, so two processes never pick the same name. The
  // descriptor is closed because writeZip opens the path itself.
  char path[] = "/tmp/devserver-zip-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  std::optional<std::string> bytes;
  if (native::testing::writeZip(path, items)) bytes = FileUtils::readFile(path);
  std::remove(path);
  return bytes;
}

}  // namespace

// Works out MD5 and size from the bytes at each call, so a changed package needs no separate
// update. The manifest does not list itself.
hall::Manifest GamePackage::manifest() const {
  hall::Manifest m{version, {}};
  for (const auto& f : files)
    m.fileInfoList.push_back({folder() + f.name, hall::Md5::of(f.bytes), static_cast<std::int64_t>(f.bytes.size())});
  return m;
}

// Returns a changed copy: a known name gets new bytes, an unknown one is appended, and the other
// files stay as they are.
GamePackage GamePackage::with(const std::string& name, std::string bytes, std::int64_t newVersion) const {
  GamePackage p = *this;
  p.version = newVersion;
  for (auto& f : p.files)
    if (f.name == name) {
      f.bytes = std::move(bytes);
      return p;
    }
  p.files.push_back({name, std::move(bytes)});
  return p;
}

GameWorld::GameWorld(std::string installedRoot, std::string out)
    : installedRoot_(withSlash(std::move(installedRoot))), out_(withSlash(std::move(out))) {}

// A second package with the same id replaces the first.
void GameWorld::add(GamePackage p) { packages_[p.id] = std::move(p); }

std::string GameWorld::zipFile(int id) const {
  const GamePackage& p = packages_.at(id);
  return out_ + "files/" + p.zipPath + p.packageName + ".zip";
}

std::optional<PublishedWorld> GameWorld::build(std::string& error) const {
  PublishedWorld world{flistgen::installedDescription(installedRoot_), {}};
  world.description["forceUpdate"] = forceUpdate;
  for (const auto& [id, p] : packages_) {
    world.files[p.manifestPath()] = hall::toJson(p.manifest());
    for (const auto& f : p.files) world.files[p.folder() + f.name] = f.bytes;
    std::optional<std::string> zip = zipBytes(zipItems(p));
    if (!zip) {
      error = "cannot make the zip of " + std::to_string(id);
      return std::nullopt;
    }
    // Taken before the bytes are moved into the world on the next line.
    const auto zipSize = static_cast<std::int64_t>(zip->size());
    world.files[p.zipPath + p.packageName + ".zip"] = std::move(*zip);
    world.description["package"][std::to_string(id)] =
        engine::Value::record({{"flistPath", p.manifestPath()},
                               {"version", p.version},
                               {"nextPackageId", p.next},
                               {"zipPath", p.zipPath},
                               {"packageName", p.packageName},
                               {"zipSize", zipSize}});
  }
  return world;
}

bool GameWorld::publish(std::string& error) const {
  std::optional<PublishedWorld> world = build(error);
  if (!world) return false;
  // The description goes out last, so a failed write among the files leaves no new description
  // announcing them. Files from an earlier publish are not removed.
  for (const auto& [name, bytes] : world->files)
    if (!put(out_ + "files/" + name, bytes)) {
      error = "cannot write " + name;
      return false;
    }
  if (!put(out_ + "mobile/UpdateInfo.json", world->description.dump(1) + "\n")) {
    error = "cannot write the description";
    return false;
  }
  return true;
}

bool GameWorld::spoilZip(int id, BadZip how) const {
  const GamePackage& p = packages_.at(id);
  auto items = zipItems(p);
  if (p.files.empty()) return false;
  switch (how) {
    case BadZip::Slip:
      items.push_back({"../../escape.txt", "out of the folder"});
      break;
    case BadZip::Link:
      items[0] = {p.files[0].name, "/etc/passwd", true};
      break;
    case BadZip::Unlisted:
      items.push_back({"extra.txt", "not in the manifest"});
      break;
    case BadZip::WrongMd5:
      // Keeps the length, so the size still matches and only the MD5 differs. A file that consists
      // of '#' alone would come out unchanged, hence the second character.
      items[0].bytes = std::string(p.files[0].bytes.size(), '#');
      if (items[0].bytes == p.files[0].bytes) items[0].bytes.assign(p.files[0].bytes.size(), '@');
      break;
  }
  return native::testing::writeZip(zipFile(id), items);
}

bool GameWorld::install(const std::string& updRoot, const GamePackage& p) {
  const std::string root = withSlash(updRoot);
  // The manifest follows the files, so a failure on the way does not leave a new manifest for an
  // incomplete package.
  for (const auto& f : p.files)
    if (!put(root + p.folder() + f.name, f.bytes)) return false;
  return put(root + p.manifestPath(), hall::toJson(p.manifest()));
}

std::vector<GamePackage> GameWorld::sample() {
  GamePackage common{99, 0, "src/app/game/", "common", 3, {{"rules.json", R"({"seats": 4})"}}};
  GamePackage fishing{100001, 99, "src/app/game/", "fishing", 7, {}};
  for (int i = 0; i < 5; ++i)
    fishing.files.push_back({"res/f" + std::to_string(i) + ".json", R"({"fish": )" + std::to_string(i) + "}"});
  return {common, fishing};
}

std::vector<GameFile> GameWorld::filesUnder(const std::string& folder) {
  std::vector<GameFile> files;
  std::error_code ec;
  const std::filesystem::path base(folder);
  for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    if (auto bytes = FileUtils::readFile(it->path().string()))
      files.push_back({std::filesystem::relative(it->path(), base).generic_string(), std::move(*bytes)});
  }
  // Directory order is unspecified; sorting gives the same package on every machine. A folder that
  // cannot be opened gives an empty list.
  std::sort(files.begin(), files.end(), [](const GameFile& a, const GameFile& b) { return a.name < b.name; });
  return files;
}

std::vector<GamePackage> GameWorld::defaultPackages(const std::string& root) {
  const std::string games = withSlash(root) + "games/src/app/game/";
  // No games folder means no packages at all, whereas a missing package folder inside it gives a
  // package without files.
  if (!FileUtils::isDirectory(games)) return {};
  GamePackage common{99, 0, "src/app/game/", "common", 1, filesUnder(games + "common")};
  GamePackage dragonTiger{900000, 99, "src/app/game/", "DragonVsTiger", 1, filesUnder(games + "DragonVsTiger")};
  return {common, dragonTiger};
}

}  // namespace devserver
