/*
 * Does the file, text and checksum work the hot update is built on, holding only references to the
 * file access and the bridge, plus the device data. Checksums and manifests are looked up through
 * the engine's search paths, which load extends by the writable path; writing, renaming and
 * removing take the path as given. Failures come back as false or an empty optional, except in
 * removePath and mkDirs, which report nothing. The check functions compare with what fileMd5 and
 * fileDataMd5 return, so absent content does not match a given checksum.
 */
#include "app/assetmgr/util/UpdateFunctions.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"
#include "native/Text.h"

namespace hall {
namespace {

std::string hexWith(std::string_view bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // The bytes are read as unsigned because a negative char would index before the digits. 0xAB
  // gives digits[10] and digits[11], "AB" in the upper-case set.
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string lowerHex(std::string_view bytes) { return Md5::lowerHex(bytes); }

std::string md5Text(std::string_view data) { return Md5::of(data); }

// The text form of a value, as a number or flag is printed in the logs.
std::string textForm(const engine::Value& v) {
  switch (v.type()) {
    // Null has a text of its own, so its checksum is that of "nil" and not of an empty string.
    case engine::Value::Type::Null: return "nil";
    case engine::Value::Type::Bool: return v.asBool() ? "true" : "false";
    case engine::Value::Type::Int: return std::to_string(v.asInt());
    case engine::Value::Type::Double: {
      char buf[32];
      // This format drops trailing zeros, so the double 5.0 becomes "5" and hashes like the
      // integer 5.
      std::snprintf(buf, sizeof buf, "%.14g", v.asDouble());
      return buf;
    }
    case engine::Value::Type::String: return v.asString();
    default: return v.dump();
  }
}

std::string handleText(const std::string& path) { return "file (" + path + ")"; }

}  // namespace

// Files and bridge are kept by reference and must outlive this object.
UpdateFunctions::UpdateFunctions(engine::FileUtils& files, native::NativeBridge& bridge)
    : files_(files), bridge_(bridge), device_(bridge, files.writablePath()) {}

void UpdateFunctions::load() { files_.addSearchPath(files_.writablePath()); }

std::string UpdateFunctions::model() const {
  switch (targetPlatform()) {
    case PLATFORM_OS_IPHONE: return "iphone";
    case PLATFORM_OS_IPAD: return "ipad";
    default: return "unknown";
  }
}

bool UpdateFunctions::renameFile(const std::string& dir, const std::string& oldName, const std::string& newName) {
  // An empty dir stays empty; adding a slash would turn a relative name into one at the root.
  // "res" and "res/" both give "res/".
  std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  return engine::FileUtils::rename(base + oldName, base + newName);
}

bool UpdateFunctions::writefile(const std::string& path, std::string_view content, std::string_view mode) {
  engine::log::print("UpdateFunctions.writefile", path);
  // The first letter alone selects this branch, so the rest of a "w" mode, such as "+b", has no
  // effect.
  if (!mode.empty() && mode.front() == 'w') {
    // Replace the file whole: readers and a crash see the old or the new one.
    if (!engine::FileUtils::writeFileAtomic(path, content)) {
      engine::log::print("writefile false file = ", "nil");
      return false;
    }
    engine::log::print("writefile file = ", handleText(path));
    engine::log::print("writefile file1 = ", handleText(path));
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), std::string(mode).c_str());
  if (!f) {
    engine::log::print("writefile false file = ", "nil");
    return false;
  }
  engine::log::print("writefile file = ", handleText(path));
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // Closing comes first in the expression so that the file is released even after a short write.
  // Its result counts as well, because buffered data may fail only when it is flushed here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return false;
  engine::log::print("writefile file1 = ", handleText(path));
  return true;
}

void UpdateFunctions::removePath(const std::string& path) {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing.
  std::filesystem::remove_all(path, ec);
}

bool UpdateFunctions::mkDir(const std::string& path) { return engine::FileUtils::createDirectories(path); }

void UpdateFunctions::mkDirs(const std::string& path) {
  auto pieces = Script_string_split(path, "/");
  if (!pieces || pieces->empty()) return;
  // Starts from the first piece without creating it by itself: "a/b/c" asks for "a/b" and then
  // "a/b/c". For "/x/y" the first piece is empty, so the prefixes are "/x" and "/x/y".
  std::string prefix = (*pieces)[0];
  for (std::size_t i = 1; i < pieces->size(); ++i) {
    prefix += "/" + (*pieces)[i];
    mkDir(prefix);
  }
}

std::optional<engine::Value> UpdateFunctions::doFile(std::string_view path) const {
  auto v = engine::loadDataFile(files_, path);
  if (!v || !v->isRecord()) return std::nullopt;
  return v;
}

std::optional<std::vector<std::string>> UpdateFunctions::Script_string_split(std::optional<std::string_view> text,
                                                                             std::string_view separator) {
  if (!text) return std::nullopt;
  std::vector<std::string> pieces;
  // An empty separator would be found at the same position forever, so the text comes back whole
  // as one piece.
  if (separator.empty()) {
    pieces.emplace_back(*text);
    return pieces;
  }
  // start marks the beginning of the next piece. "a//b" split at "/" gives "a", "" and "b"; the
  // push after the loop adds what follows the last separator, so an empty text gives one empty
  // piece.
  std::size_t start = 0;
  for (std::size_t pos; (pos = text->find(separator, start)) != std::string_view::npos; start = pos + separator.size())
    pieces.emplace_back(text->substr(start, pos - start));
  pieces.emplace_back(text->substr(start));
  return pieces;
}

std::vector<std::string> UpdateFunctions::split(std::string_view text, std::string_view separator) {
  return native::text::split(text, separator);
}

std::string UpdateFunctions::trim(std::string_view text) { return native::text::trim(text); }

std::string UpdateFunctions::hex(std::string_view bytes) { return hexWith(bytes, "0123456789ABCDEF"); }

std::optional<std::string> UpdateFunctions::fileMd5(std::string_view path) const {
  std::string full = files_.fullPathForFilename(path);
  // An empty result means that no search path holds the file.
  if (full.empty()) return std::nullopt;
  auto digest = md5OfFile(full);
  if (!digest) return std::nullopt;
  return digest->md5;
}

bool UpdateFunctions::checkFileWithMd5(std::string_view path, std::string_view md5) const {
  auto actual = fileMd5(path);
  // Case counts here, so md5 has to be in the lower case that fileMd5 returns.
  return actual && *actual == md5;
}

std::optional<std::string> UpdateFunctions::fileDataMd5(std::optional<std::string_view> bytes) {
  if (!bytes) return std::nullopt;
  return md5Text(*bytes);
}

bool UpdateFunctions::checkFileDataWithMd5(std::optional<std::string_view> bytes, std::optional<std::string_view> md5) {
  // Without an expected checksum there is nothing to compare, so the answer is true even for
  // absent bytes. Once one is given, absent bytes fail.
  if (!md5) return true;
  auto actual = fileDataMd5(bytes);
  return actual && *actual == *md5;
}

std::string UpdateFunctions::cryptoMd5(const engine::Value& value, const engine::Value& raw) {
  Md5 md5;
  std::string text = textForm(value);
  md5.update(text.data(), text.size());
  std::string digest = md5.raw();
  // The type is tested before asBool is called, so the null default and other non-boolean values
  // lead to the text form.
  return raw.isBool() && raw.asBool() ? digest : lowerHex(digest);
}

}  // namespace hall
