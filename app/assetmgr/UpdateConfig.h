#pragma once
// Constants of the hot update: what a download reports, what it fetches,
// why a run failed, and the names of the update folder.
#include <string_view>

namespace hall::UpdateConfig {

enum class UpdateStatus : int { SUCCESSED = 0, PROGRESS = 1, FAILED = 2 };

// Kind of one download; only ZIP and APK report progress.
enum class RequestType : int { LAUNCHER = 0, FLIST = 1, RES = 2, UPDATEINFO = 3, ZIP = 4, APK = 5 };

// Cause of a failed run.
enum class UpdateRetType : int {
  SUCCESSED = 0,
  NETWORK_ERROR = 1,
  MD5_ERROR = 2,
  OTHER_ERROR = 3,
  UNZIP_ERROR = 4,
  ADDRESS_ERROR = 5,
  UPDATEINFO = 6,
};

// The member name of a code, or nothing for a code no member has.
constexpr std::string_view retTypeName(int code) {
  switch (code) {
    case 0: return "SUCCESSED";
    case 1: return "NETWORK_ERROR";
    case 2: return "MD5_ERROR";
    case 3: return "OTHER_ERROR";
    case 4: return "UNZIP_ERROR";
    case 5: return "ADDRESS_ERROR";
    case 6: return "UPDATEINFO";
    default: return {};
  }
}
constexpr std::string_view retTypeName(UpdateRetType code) { return retTypeName(static_cast<int>(code)); }

// The stored description in the update folder.
inline constexpr std::string_view gameVersionName = "UpdateInfo.json";
// The update folder, relative to the writable path.
inline constexpr std::string_view updateDirName = "upd/";
// Suffix of a pending file.
inline constexpr std::string_view updateFilePostfix = ".upd";
// A package with this many files to fetch or more is fetched as its zip.
inline constexpr int updateFileCount = 30;
inline constexpr std::string_view apkName = "PalvoGame.apk";
// The public game package, where a game's chain ends.
inline constexpr int GAMEPUBLIC_PACKAGE_ID = 99;
// A chain longer than this does not load: a walk must end.
inline constexpr int maxChainLength = 64;

}  // namespace hall::UpdateConfig
