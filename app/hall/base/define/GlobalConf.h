#pragma once
// The build and server configuration of the run. The build configuration
// (app/MyAppConfig) creates it, the hall configuration (HallConfig) derives
// the channel keys and the endpoints; the login scene runs the hall
// configuration again each time it is created. Nothing in it is secret, so
// describe() prints it whole.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hall {

struct GlobalConf {
  // Server environments: internal test, external test, production.
  enum ServerType : int { NC = 1, WC = 2, WW = 3 };

  // --- build configuration ---------------------------------------------
  ServerType CurServerType = WW;
  // Master switch of the hot update; when false the four below are false.
  bool TOTAL_UPDATE = true;
  bool UPDATELOBBY = true;
  bool UPDATE_GAME = true;
  bool UPDATE_APK = true;  // forced false on app-store channels
  bool UPDATE_IPA = true;  // nothing reads it
  bool SHOW_DEBUG_SERVER = false;
  std::optional<bool> DEBUG_MODE;
  // Address of the update description that takes the place of the one the
  // update check answers; absent: the check's answer is used.
  std::optional<std::string> fixedUpdateInfoUrl;
  // Main and backup address server of a run that takes the description's
  // address from there instead of the update check; absent: none.
  std::optional<std::string> UPDATE_SERVER_MAIN;
  std::optional<std::string> UPDATE_SERVER;
  // Where an Android build saves, finds and installs a new installer.
  std::string APK_PATH = "/sdcard/PalvoGame.apk";

  // --- channel keys, from the channel id module -------------------------
  std::optional<int> LOGIN_TYPE;  // overrides the channel's external login type
  std::optional<int> SDK_TYPE;    // overrides the channel's SDK type
  std::optional<int> PRODUCT_ID;  // positions 1-3 of the channel id; absent when not digits
  std::string CHANNEL_SUB_ID;     // positions 4-10
  std::string CHANNEL_ID;
  bool IS_IOS_TS = false;  // iOS review build
  bool LOCAL_LOG = true;   // mirror console output into the local log files

  // The start function the entry calls; set by the hall configuration.
  std::function<void()> INIT_FUNCTION;

  // --- endpoints, from the endpoint settings ----------------------------
  // Absent for server type 2 and for products outside both groups.
  std::optional<std::string> LOGIN_SERVER_IP;
  std::optional<std::string> LOGIN_SERVER_PORT;
  std::optional<std::string> POINT_URL_MAIN;
  std::optional<std::string> POINT_URL;
  std::optional<std::string> CHECK_UPDATE;
  std::optional<std::string> BUGLY_APPID;
  // IPv4 addresses the login host is tried at when its name does not
  // resolve; read whatever the server type.
  std::vector<std::string> LOGIN_FALLBACK_ADDRESSES;

  // Positions 4-7 of the channel id ("0001": the official channel).
  std::string channelPart() const { return CHANNEL_ID.size() > 3 ? CHANNEL_ID.substr(3, 4) : std::string(); }

  // "GlobalConf" and one "name = value" line per field ("nil" for absent).
  std::string describe() const;
};

}  // namespace hall
