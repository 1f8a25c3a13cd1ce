#include "app/look/SkinManifest.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace hall::look {
namespace fs = std::filesystem;

std::string sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr)) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

std::vector<std::string> checkSkinManifest(const std::string& root) {
  std::vector<std::string> problems;
  const fs::path base(root);
  const std::string manifestPath = "res/ui/skins.manifest.json";
  std::ifstream in(base / manifestPath);
  if (!in) return {manifestPath + " is missing: run make skins"};
  auto manifest = nlohmann::json::parse(in, nullptr, false);
  if (manifest.is_discarded() || !manifest.contains("sources") || !manifest["sources"].is_object())
    return {manifestPath + " is not a manifest: run make skins"};

  std::set<std::string> listed;
  for (const auto& [source, entry] : manifest["sources"].items()) {
    listed.insert(source);
    std::string now = sha256OfFile((base / source).string());
    if (now.empty()) {
      problems.push_back(source + " is listed but gone: run make skins");
      continue;
    }
    if (now != entry.value("sha256", "")) problems.push_back(source + " changed after its skins were made: run make skins");
    const nlohmann::json outputs = entry.value("outputs", nlohmann::json::object());
    for (const auto& [output, hash] : outputs.items()) {
      std::string have = sha256OfFile((base / output).string());
      if (have.empty())
        problems.push_back(output + " (from " + source + ") is missing: run make skins");
      else if (!hash.is_string() || have != hash.get<std::string>())
        problems.push_back(output + " differs from what make skins made from " + source);
    }
  }
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(base / "res-src/skins", ec)) {
    if (file.path().extension() != ".svg") continue;
    std::string rel = "res-src/skins/" + file.path().filename().string();
    if (!listed.count(rel)) problems.push_back(rel + " has no skins yet: run make skins");
  }
  for (const auto& file : fs::recursive_directory_iterator(base / "res-src/pictures", ec)) {
    if (file.path().extension() != ".svg") continue;
    std::string rel = "res-src/" + fs::relative(file.path(), base / "res-src").generic_string();
    if (!listed.count(rel)) problems.push_back(rel + " has no picture yet: run make skins");
  }
  std::string catalogue = sha256OfFile((base / "res/ui/skins.atlas.json").string());
  if (catalogue.empty() || catalogue != manifest.value("catalogue", ""))
    problems.push_back("res/ui/skins.atlas.json is missing or differs from what make skins wrote");
  return problems;
}

}  // namespace hall::look
