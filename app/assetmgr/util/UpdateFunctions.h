#pragma once
// The start-up library: plain functions that work before the framework and
// the hall core are loaded, and on which the hot update is built. Platform
// names and codes, the writable path, files and directories, manifest
// loading, text helpers and MD5 checksums; device data and the device id
// through device().
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "native/DeviceInfo.h"
#include "native/NativeBridge.h"

namespace hall {

class UpdateFunctions {
 public:
  // The engine's target-platform codes.
  static constexpr int PLATFORM_OS_WINDOWS = 0, PLATFORM_OS_LINUX = 1, PLATFORM_OS_MAC = 2, PLATFORM_OS_ANDROID = 3,
                       PLATFORM_OS_IPHONE = 4, PLATFORM_OS_IPAD = 5, PLATFORM_OS_BLACKBERRY = 6, PLATFORM_OS_NACL = 7,
                       PLATFORM_OS_EMSCRIPTEN = 8, PLATFORM_OS_TIZEN = 9, PLATFORM_OS_WINRT = 10, PLATFORM_OS_WP8 = 11;

  UpdateFunctions(engine::FileUtils& files, native::NativeBridge& bridge);

  // What loading the library does to the process: the writable path joins
  // the end of the search paths (again harmless).
  void load();

  int targetPlatform() const { return bridge_.targetPlatform(); }
  // "linux" here; "windows", "mac", "android", "ios", ... elsewhere.
  std::string platform() const { return std::string(native::platformName(targetPlatform())); }
  std::string model() const;  // "iphone", "ipad" or "unknown"
  const std::string& writablePath() const { return files_.writablePath(); }

  native::NativeBridge& bridge() { return bridge_; }
  native::DeviceInfo& device() { return device_; }

  // Files and directories. isFileExist, readFileString, readFileData and
  // fileMd5 look a relative path up through the search paths; the others
  // take full paths.
  bool isFileExist(std::string_view path) const { return files_.exists(path); }
  static bool isDirectoryExist(const std::string& path) { return engine::FileUtils::isDirectory(path); }
  std::string readFileString(std::string_view path) const { return files_.readText(path).value_or(""); }
  std::optional<std::string> readFileData(std::string_view path) const { return files_.readBytes(path); }
  static bool renameFile(const std::string& dir, const std::string& oldName, const std::string& newName);
  // "w..." modes replace the file whole (never half written); "a..." modes
  // append. False when the file cannot be opened or written.
  static bool writefile(const std::string& path, std::string_view content, std::string_view mode = "w+b");
  // Removes a file or a whole tree; symbolic links are removed, never
  // followed. Missing paths and failures are not reported.
  static void removePath(const std::string& path);
  // Creates the directory and its missing parents; true when it exists.
  static bool mkDir(const std::string& path);
  // mkDir for every prefix from the first two pieces of the path on.
  static void mkDirs(const std::string& path);

  // The record a JSON manifest file holds, or nothing when it is missing,
  // malformed or not a record.
  std::optional<engine::Value> doFile(std::string_view path) const;

  // Pieces between every separator, empty ones included; nothing for an
  // absent text.
  static std::optional<std::vector<std::string>> Script_string_split(std::optional<std::string_view> text,
                                                                     std::string_view separator);
  static std::vector<std::string> split(std::string_view text, std::string_view separator);
  static std::string trim(std::string_view text);
  static std::string hex(std::string_view bytes);  // upper case
  // A callable that calls method on object with its own arguments.
  template <typename Object, typename Method>
  static auto handler(Object* object, Method method) {
    return [object, method](auto&&... args) { return (object->*method)(std::forward<decltype(args)>(args)...); };
  }

  // MD5 texts: 32 lowercase hexadecimal characters.
  std::optional<std::string> fileMd5(std::string_view path) const;
  bool checkFileWithMd5(std::string_view path, std::string_view md5) const;
  static std::optional<std::string> fileDataMd5(std::optional<std::string_view> bytes);
  static bool checkFileDataWithMd5(std::optional<std::string_view> bytes, std::optional<std::string_view> md5);
  // MD5 of the value's text form (5 hashes "5"); 16 raw bytes when raw is
  // true, else the MD5 text. A raw flag that is not a boolean counts as false.
  static std::string cryptoMd5(const engine::Value& value, const engine::Value& raw = {});

  static constexpr std::string_view tData = "||";

 private:
  engine::FileUtils& files_;
  native::NativeBridge& bridge_;
  native::DeviceInfo device_;
};

}  // namespace hall
