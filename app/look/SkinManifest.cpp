/*
 * Compares the hashes recorded in a manifest with the files on disk and returns one readable line
 * per mismatch; nothing is written. Both public checks first read the manifest and stop there if
 * it is unusable. Then they hash what it lists, collecting the source names in a set, and last
 * walk the source folders for SVGs outside that set. The set has to be filled before the walk, or
 * each source would be reported as new.
 */
#include "app/look/SkinManifest.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

namespace hall::look {
namespace fs = std::filesystem;

std::string sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // still yields the hash of zero bytes, so "" means only that reading or hashing failed.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr)) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  // High half first, then low: byte 63 becomes "3f". The digits are lower case, and hashes are
  // compared as plain strings, so a manifest has to record them the same way.
  for (unsigned int i = 0; i < len; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

namespace {

// Every listed source and output against its recorded hash; the listed
// sources go into listed.
void checkSources(const fs::path& base, const nlohmann::json& manifest, std::set<std::string>& listed,
                  std::vector<std::string>& problems, const std::string& remake, const std::string& made) {
  // Indexing a const json needs the key to exist, which readManifest has made sure of.
  for (const auto& [source, entry] : manifest["sources"].items()) {
    listed.insert(source);
    std::string now = sha256OfFile((base / source).string());
    if (now.empty()) {
      problems.push_back(source + " is listed but gone: run " + remake);
      // With the source gone its outputs are not looked at, so it yields one line instead of
      // several.
      continue;
    }
    if (now != entry.value("sha256", "")) problems.push_back(source + " changed after its " + made + " were made: run " + remake);
    // Kept in a named variable because items() refers to the object it is called on, and a
    // temporary would be gone during the loop.
    const nlohmann::json outputs = entry.value("outputs", nlohmann::json::object());
    for (const auto& [output, hash] : outputs.items()) {
      std::string have = sha256OfFile((base / output).string());
      if (have.empty())
        problems.push_back(output + " (from " + source + ") is missing: run " + remake);
      else if (!hash.is_string() || have != hash.get<std::string>())
        problems.push_back(output + " differs from what " + remake + " made from " + source);
    }
  }
}

std::optional<nlohmann::json> readManifest(const fs::path& base, const std::string& path,
                                           std::vector<std::string>& problems, const std::string& remake) {
  std::ifstream in(base / path);
  if (!in) {
    problems.push_back(path + " is missing: run " + remake);
    return std::nullopt;
  }
  // The last argument turns off exceptions: broken JSON comes back as a discarded value and is
  // reported like any other bad manifest.
  auto manifest = nlohmann::json::parse(in, nullptr, false);
  if (manifest.is_discarded() || !manifest.contains("sources") || !manifest["sources"].is_object()) {
    problems.push_back(path + " is not a manifest: run " + remake);
    return std::nullopt;
  }
  return manifest;
}

void checkUnlisted(const fs::path& base, const std::string& folder, const std::set<std::string>& listed,
                   std::vector<std::string>& problems, const std::string& remake, const std::string& made) {
  std::error_code ec;
  // With an error code a missing folder gives an empty loop instead of an exception.
  for (const auto& file : fs::directory_iterator(base / folder, ec)) {
    if (file.path().extension() != ".svg") continue;
    std::string rel = folder + "/" + file.path().filename().string();
    if (!listed.count(rel)) problems.push_back(rel + " has no " + made + " yet: run " + remake);
  }
}

}  // namespace

std::vector<std::string> checkSkinManifest(const std::string& root) {
  std::vector<std::string> problems;
  const fs::path base(root);
  const std::string remake = "make skins";
  auto manifest = readManifest(base, "res/ui/skins.manifest.json", problems, remake);
  if (!manifest) return problems;
  std::set<std::string> listed;
  checkSources(base, *manifest, listed, problems, remake, "skins");
  checkUnlisted(base, "res-src/skins", listed, problems, remake, "skins");
  std::error_code ec;
  for (const auto& file : fs::recursive_directory_iterator(base / "res-src/pictures", ec)) {
    if (file.path().extension() != ".svg") continue;
    // generic_string gives forward slashes on every platform, matching the manifest's keys; a
    // nested file becomes res-src/pictures/a/b.svg.
    std::string rel = "res-src/" + fs::relative(file.path(), base / "res-src").generic_string();
    if (!listed.count(rel)) problems.push_back(rel + " has no picture yet: run " + remake);
  }
  std::string catalogue = sha256OfFile((base / "res/ui/skins.atlas.json").string());
  // The empty case is tested by itself: a missing catalogue hashes to "", which would equal the
  // default for a manifest without that entry.
  if (catalogue.empty() || catalogue != manifest->value("catalogue", ""))
    problems.push_back("res/ui/skins.atlas.json is missing or differs from what make skins wrote");
  return problems;
}

std::vector<std::string> checkGameArtManifest(const std::string& root) {
  std::vector<std::string> problems;
  const fs::path base(root);
  const std::string remake = "make skins";
  auto manifest = readManifest(base, "games/art.manifest.json", problems, remake);
  if (!manifest) return problems;
  std::set<std::string> listed;
  checkSources(base, *manifest, listed, problems, remake, "pictures");
  std::error_code ec;
  // Each package folder is scanned on its own and not recursively, so an SVG counts only when it
  // lies directly inside one.
  for (const auto& package : fs::directory_iterator(base / "res-src/games", ec))
    if (package.is_directory())
      checkUnlisted(base, "res-src/games/" + package.path().filename().string(), listed, problems, remake, "pictures");
  return problems;
}

}  // namespace hall::look
