/*
 * Renders the whole configuration as readable text, one entry per field, through small overloads
 * that turn each value type into a string. Absent optionals become nil and strings get quotes, so
 * an empty string can be told from a missing one.
 */
#include "app/hall/base/define/GlobalConf.h"

namespace hall {
namespace {

// Plain integers must not come here: text(3) would convert to bool and give "true", which is why
// the server type goes through std::to_string.
std::string text(bool b) { return b ? "true" : "false"; }
std::string text(const std::optional<bool>& b) { return b ? text(*b) : "nil"; }
std::string text(const std::optional<int>& n) { return n ? std::to_string(*n) : "nil"; }
std::string text(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "nil"; }
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string GlobalConf::describe() const {
  std::string out = "GlobalConf:";
  // The newline leads each entry, so the result ends without one.
  auto line = [&out](const char* name, const std::string& value) { out.append("\n  ").append(name).append(" = ").append(value); };
  line("CurServerType", std::to_string(static_cast<int>(CurServerType)));
  line("TOTAL_UPDATE", text(TOTAL_UPDATE));
  line("UPDATELOBBY", text(UPDATELOBBY));
  line("UPDATE_GAME", text(UPDATE_GAME));
  line("UPDATE_APK", text(UPDATE_APK));
  line("UPDATE_IPA", text(UPDATE_IPA));
  line("SHOW_DEBUG_SERVER", text(SHOW_DEBUG_SERVER));
  line("DEBUG_MODE", text(DEBUG_MODE));
  line("fixedUpdateInfoUrl", text(fixedUpdateInfoUrl));
  line("UPDATE_SERVER_MAIN", text(UPDATE_SERVER_MAIN));
  line("UPDATE_SERVER", text(UPDATE_SERVER));
  line("APK_PATH", quoted(APK_PATH));
  line("LOGIN_TYPE", text(LOGIN_TYPE));
  line("SDK_TYPE", text(SDK_TYPE));
  line("PRODUCT_ID", text(PRODUCT_ID));
  line("CHANNEL_SUB_ID", quoted(CHANNEL_SUB_ID));
  line("CHANNEL_ID", quoted(CHANNEL_ID));
  line("IS_IOS_TS", text(IS_IOS_TS));
  line("LOCAL_LOG", text(LOCAL_LOG));
  // A std::function has no printable value, only whether it is set.
  line("INIT_FUNCTION", INIT_FUNCTION ? "set" : "nil");
  line("LOGIN_SERVER_IP", text(LOGIN_SERVER_IP));
  line("LOGIN_SERVER_PORT", text(LOGIN_SERVER_PORT));
  line("POINT_URL_MAIN", text(POINT_URL_MAIN));
  line("POINT_URL", text(POINT_URL));
  line("CHECK_UPDATE", text(CHECK_UPDATE));
  line("BUGLY_APPID", text(BUGLY_APPID));
  std::string fallbacks;
  // Even an empty address adds two quotes, so the separator test holds after the first entry; no
  // addresses give {}.
  for (const auto& ip : LOGIN_FALLBACK_ADDRESSES) fallbacks += (fallbacks.empty() ? "" : ", ") + quoted(ip);
  line("LOGIN_FALLBACK_ADDRESSES", "{" + fallbacks + "}");
  return out;
}

}  // namespace hall
