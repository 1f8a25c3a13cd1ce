/*
 * Builds, checks and publishes the file lists of the update packages. A fixed table names the
 * packages; rowsOf walks a package's folder into rows of name, MD5 and size, and check, update and
 * publish all work from those rows. check compares them with the stored manifest, update rewrites
 * that manifest, and publish writes manifests, loose files and zips, then a description linking
 * the packages into a chain. Names are joined to roots by plain concatenation, so roots pass
 * through withSlash and table folders end in a slash. Row order is part of a manifest's content,
 * which is why the walk sorts.
 */
#include "tools/flistgen/Flist.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/hall/base/util/Md5.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace flistgen {
namespace {

using engine::FileUtils;
using hall::Manifest;
using hall::ManifestRow;

std::string lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Files first, then subfolders, each level without regard to case; links
// are not followed.
bool walk(const std::string& root, const std::string& relFolder, const std::string& skip,
          std::vector<ManifestRow>& rows) {
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root + relFolder, ec)) {
    const std::string name = e.path().filename().string();
    // Links are tested first because is_directory and is_regular_file look through a link at its
    // target.
    if (e.is_symlink(ec)) continue;
    if (e.is_directory(ec))
      folders.push_back(name);
    else if (e.is_regular_file(ec))
      files.push_back(name);
  }
  if (ec) return false;
  auto byName = [](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    // Names equal but for case fall back to byte order, so "A.lua" comes before "a.lua". Without
    // this tie-break the row order could depend on the order in which the file system lists them.
    return la != lb ? la < lb : a < b;
  };
  std::sort(files.begin(), files.end(), byName);
  std::sort(folders.begin(), folders.end(), byName);
  for (const auto& f : files) {
    const std::string rel = relFolder + f;
    // The manifest cannot list itself: writing its own MD5 into it would change that MD5.
    if (rel == skip) continue;
    auto d = hall::md5OfFile(root + rel);
    if (!d) return false;
    rows.push_back({rel, d->md5, d->size});
  }
  for (const auto& f : folders)
    if (!walk(root, relFolder + f + "/", skip, rows)) return false;
  return true;
}

// An empty path stays empty and so means the current folder; adding a slash would turn it into the
// file system's root.
std::string withSlash(std::string p) {
  if (!p.empty() && p.back() != '/') p.push_back('/');
  return p;
}

// Compares position by position, so the same files in another order count as different.
bool sameRows(const std::vector<ManifestRow>& a, const std::vector<ManifestRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].md5 != b[i].md5 || a[i].size != b[i].size) return false;
  return true;
}

// What flistgen writes is served and shipped, read by other users (a web
// server's, the next developer's): ordinary modes, not the client's 0600.
constexpr mode_t kFileMode = 0644, kFolderMode = 0755;

bool makeFolders(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  // Parents are made first. For "out/files" the parent is "out"; that has no slash, so its parent
  // comes out as "out" again and the recursion stops.
  const std::string parent = folder.substr(0, folder.rfind('/'));
  if (!parent.empty() && parent != folder && !makeFolders(parent)) return false;
  // EEXIST is accepted since the folder may have appeared after the test above. The chmod is
  // needed because the umask can take bits away from the mode given to mkdir.
  if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
  return ::chmod(folder.c_str(), kFolderMode) == 0;
}

// The path must contain a slash, since what stands before the last one is taken as the folder to
// make.
bool put(const std::string& path, std::string_view bytes) {
  return makeFolders(path.substr(0, path.rfind('/'))) && FileUtils::writeFileAtomic(path, bytes, kFileMode);
}

// The package folder's content (manifest included) as a zip whose entries
// are relative to the folder.
bool writeZip(const std::string& root, const Package& p, const std::vector<ManifestRow>& rows,
              const std::string& manifestText, const std::string& zipFile) {
  if (!makeFolders(zipFile.substr(0, zipFile.rfind('/')))) return false;
  int err = 0;
  zip_t* z = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  std::vector<std::string> keep;  // libzip reads the buffers at close
  // Room for all rows and the manifest is reserved up front. If the vector grew, its strings would
  // move, and a short string holds its bytes inside itself, so pointers already given to libzip
  // would dangle.
  keep.reserve(rows.size() + 1);
  auto add = [&](const std::string& inside, std::string bytes) {
    keep.push_back(std::move(bytes));
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    if (zip_file_add(z, inside.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it is still ours
      // to free.
      zip_source_free(src);
      return false;
    }
    return true;
  };
  bool ok = true;
  for (const auto& r : rows) {
    auto bytes = FileUtils::readFile(root + r.name);
    ok = ok && bytes && add(r.name.substr(p.folder.size()), std::move(*bytes));
  }
  // The rows leave the manifest out, so it is added from the text given, which may carry a newer
  // version than the file under root. "src/app/hall/flist.json" becomes "flist.json" in the zip.
  if (ok && p.manifest.starts_with(p.folder)) ok = add(p.manifest.substr(p.folder.size()), manifestText);
  if (!ok) {
    zip_discard(z);
    return false;
  }
  return zip_close(z) == 0 && ::chmod(zipFile.c_str(), kFileMode) == 0;
}

// The description's record of the package at index i of the chain.
engine::Value packageRecord(std::size_t i, std::int64_t version, std::int64_t zipSize);

engine::Value descriptionOf(engine::Value packages, int forceUpdate, std::int64_t apkVersion) {
  // {{server}} goes into the description as it stands; nothing here replaces it.
  auto urls = [](const std::string& tail) {
    return engine::Value::record({{"mainUrl", "{{server}}/main/" + tail}, {"reserveUrl", "{{server}}/backup/" + tail}});
  };
  return engine::Value::record({{"forceUpdate", forceUpdate},
                                {"apkVersion", apkVersion},
                                {"apkSize", 0},
                                {"downloadapkUrl", urls("PalvoGame.apk")},
                                {"updateUrl", urls("")},
                                {"downloadUrl", urls("")},
                                {"package", std::move(packages)}});
}

}  // namespace

const std::vector<Package>& shippedPackages() {
  // The order here is the order of the chain in the description. The version in a row is a
  // fallback, used when no manifest can be loaded.
  static const std::vector<Package> packages = {
      {1, "src/app/assetmgr/", "src/app/assetmgr/flist.json", 226, "src/app/", "assetmgr"},
      {2, "src/app/hall/", "src/app/hall/flist.json", 281, "src/app/", "hall"},
      {3, "src/app/newHall/", "src/app/newHall/flist.json", 284, "src/app/", "newHall"},
      {4, "src/framework/", "src/framework/flist.json", 100046, "src/", "framework"},
      {5, "src/bindings/", "src/bindings/flist.json", 100031, "src/", "bindings"},
      {6, "res/", "res/flist.json", 100258, "", "res"},
  };
  return packages;
}

namespace {
engine::Value packageRecord(std::size_t i, std::int64_t version, std::int64_t zipSize) {
  const auto& all = shippedPackages();
  const Package& p = all[i];
  // The first package gets next id 2, and the last gets 0, which ends the chain.
  const int next = i + 1 < all.size() ? all[i + 1].id : 0;
  return engine::Value::record({{"flistPath", p.manifest},
                                {"version", version},
                                {"nextPackageId", next},
                                {"zipPath", p.zipPath},
                                {"packageName", p.packageName},
                                {"zipSize", zipSize}});
}
}  // namespace

engine::Value installedDescription(const std::string& root) {
  const std::string r = withSlash(root);
  engine::Value packages = engine::Value::record();
  const auto& all = shippedPackages();
  for (std::size_t i = 0; i < all.size(); ++i) {
    auto m = hall::loadManifestFile(r + all[i].manifest);
    packages[std::to_string(all[i].id)] = packageRecord(i, m ? m->version : all[i].version, 0);
  }
  return descriptionOf(std::move(packages), 1, 1);
}

std::optional<std::vector<ManifestRow>> rowsOf(const std::string& root, const Package& p) {
  std::vector<ManifestRow> rows;
  const std::string r = withSlash(root);
  // A missing folder gives an empty list, while a failed walk gives nullopt; callers treat only
  // the latter as an error.
  if (!FileUtils::isDirectory(r + p.folder)) return rows;  // a package with no files yet
  if (!walk(r, p.folder, p.manifest, rows)) return std::nullopt;
  return rows;
}

std::vector<std::string> check(const std::string& root, const Package& p) {
  const std::string r = withSlash(root);
  auto shipped = hall::loadManifestFile(r + p.manifest);
  if (!shipped) return {shipped.error};
  auto rows = rowsOf(r, p);
  if (!rows) return {"cannot read " + p.folder};
  std::vector<std::string> out;
  std::map<std::string, const ManifestRow*> listed;
  for (const auto& row : shipped->fileInfoList) listed[row.name] = &row;
  for (const auto& row : *rows) {
    auto it = listed.find(row.name);
    if (it == listed.end())
      out.push_back(p.manifest + ": " + row.name + " is not listed");
    else if (it->second->md5 != row.md5 || it->second->size != row.size)
      out.push_back(p.manifest + ": " + row.name + " changed");
    // A name is taken out once seen, changed or not, so what remains in the map is listed without
    // a file on disk.
    if (it != listed.end()) listed.erase(it);
  }
  for (const auto& [name, row] : listed) out.push_back(p.manifest + ": " + name + " is listed but not shipped");
  // Reached when names, sums and sizes all agree. A name listed twice also ends up here, because
  // the map holds it once and the list lengths then differ.
  if (out.empty() && !sameRows(shipped->fileInfoList, *rows)) out.push_back(p.manifest + ": rows out of order");
  return out;
}

bool update(const std::string& root, const Package& p) {
  const std::string r = withSlash(root);
  auto rows = rowsOf(r, p);
  if (!rows) return false;
  auto old = hall::loadManifestFile(r + p.manifest);
  // The stored version is kept even when the rows change; raising it is left to publish.
  Manifest m{old ? old->version : p.version, std::move(*rows)};
  return put(r + p.manifest, hall::toJson(m));
}

bool publish(const PublishOptions& o, std::string& error) {
  const std::string oldRoot = withSlash(o.oldRoot), newRoot = withSlash(o.newRoot), out = withSlash(o.out);
  engine::Value packages = engine::Value::record();
  const auto& all = shippedPackages();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Package& p = all[i];
    auto rows = rowsOf(newRoot, p);
    if (!rows) {
      error = "cannot read " + newRoot + p.folder;
      return false;
    }
    auto installed = hall::loadManifestFile(oldRoot + p.manifest);
    auto shipped = hall::loadManifestFile(newRoot + p.manifest);
    std::int64_t version = shipped ? shipped->version : p.version;
    // The comparison uses the files on disk, so an outdated manifest in the new tree hides no
    // change. With 281 installed and 281 in the new tree, changed rows give 282; if the new tree
    // already says 290, 290 stands.
    if (installed && !sameRows(installed->fileInfoList, *rows)) version = std::max(version, installed->version + 1);
    const std::string manifestText = hall::toJson(Manifest{version, *rows});
    if (!put(out + "files/" + p.manifest, manifestText)) {
      error = "cannot write " + out;
      return false;
    }
    for (const auto& r : *rows) {
      auto bytes = FileUtils::readFile(newRoot + r.name);
      if (!bytes || !put(out + "files/" + r.name, *bytes)) {
        error = "cannot copy " + r.name;
        return false;
      }
    }
    hall::PackageRec rec{p.id, p.manifest, version, 0, p.zipPath, p.packageName, 0};
    const std::string zipFile = out + "files/" + rec.zipFile();
    if (!writeZip(newRoot, p, *rows, manifestText, zipFile)) {
      error = "cannot write " + zipFile;
      return false;
    }
    packages[std::to_string(p.id)] = packageRecord(i, version, FileUtils::fileSize(zipFile).value_or(0));
  }
  engine::Value description = descriptionOf(std::move(packages), o.forceUpdate, o.apkVersion);
  // The description is written last, so a run that fails on a package leaves no new description
  // pointing at an incomplete set. Files already written stay in place.
  if (!put(out + "mobile/UpdateInfo.json", description.dump(1) + "\n")) {
    error = "cannot write the description";
    return false;
  }
  return true;
}

}  // namespace flistgen
