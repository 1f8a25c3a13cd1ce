/*
 * Turns a line of text into an action on the local hall server. The line is split at white space,
 * its first word picks the action and later words are read as numbers or as "none". Pushes build
 * one message and hand it to the endpoint at once, faults change how the endpoint treats requests
 * or connections, and the two login settings go to the LoginWorld and show only in later answers.
 * Tests can call the push and fault functions directly, without the text.
 */
#include "tools/devserver/HallPushes.h"

#include <ctime>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/base/Value.h"
#include "engine/base/WholeNumber.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/LoginWorld.h"

namespace devserver::hallPushes {
namespace {

using engine::Value;

constexpr std::string_view kUsage =
    "kick <1|2> | kick 0 -305 | maintenance <start> <finish> | maintenance-kick <type> | other-device <0|1|2> | "
    "login-result <code|none> | silence | answer | refuse-next | drop";

// A missing word and one that is not a whole number both give nullopt, so a caller using
// value_or() takes its default for either.
std::optional<std::int64_t> number(const std::vector<std::string>& words, std::size_t i) {
  if (i >= words.size()) return std::nullopt;
  return engine::parseWholeNumber<std::int64_t>(words[i]);
}

std::string error(std::string_view why) { return "error: " + std::string(why) + "; commands: " + std::string(kUsage); }

}  // namespace

void kick(Endpoint& hall, std::int64_t terminalType, std::int64_t reason) {
  hall.push("CS_H2C_KickNty", Value::record({{"m_nOtherTerminalType", terminalType}, {"m_nReason", reason}}));
}

void maintenancePeriod(Endpoint& hall, std::int64_t start, std::int64_t finish) {
  hall.push("CS_S2C_MaintanenceInfo_Nty", Value::record({{"m_nStart", start}, {"m_nFinish", finish}}));
}

void maintenanceKick(Endpoint& hall, std::int64_t type, std::int64_t gameId) {
  hall.push("CS_H2C_KickNotice_Nty", Value::record({{"m_type", type}, {"m_gameId", gameId}}));
}

void silence(Endpoint& hall) { hall.setSilent(true); }
void answer(Endpoint& hall) { hall.setSilent(false); }
// The rule serves one connection and is then used up; connections already open are left alone.
void refuseNext(Endpoint& hall) { hall.onConnect().once().close(); }
void drop(Endpoint& hall) { hall.closeAll(); }

std::string command(Endpoint& hall, LoginWorld& world, std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return error("no command");
  const std::string& verb = words[0];
  if (verb == "kick") {
    auto terminal = number(words, 1);
    if (!terminal) return error("kick needs a terminal type");
    // The reason is optional: "kick 1" sends reason 0, "kick 0 -305" sends both numbers.
    kick(hall, *terminal, number(words, 2).value_or(0));
    return "ok: kick sent";
  }
  if (verb == "maintenance") {
    // Without times: from now for two hours.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Each time has its own default. "maintenance 100" starts at 100 but still finishes 7200
    // seconds from now, not at 7300.
    maintenancePeriod(hall, number(words, 1).value_or(now), number(words, 2).value_or(now + 7200));
    return "ok: maintenance period sent";
  }
  if (verb == "maintenance-kick") {
    maintenanceKick(hall, number(words, 1).value_or(1));
    return "ok: maintenance kick sent";
  }
  if (verb == "other-device") {
    auto type = number(words, 1);
    if (!type) return error("other-device needs a terminal type");
    world.setOtherBeforeTermType(*type);
    return "ok: the next hall logins name terminal type " + words[1];
  }
  if (verb == "login-result") {
    // Tested before the number is read, since "none" does not parse and would be answered with an
    // error.
    if (words.size() > 1 && words[1] == "none") {
      world.setLoginResult(std::nullopt);
      return "ok: logins are answered normally";
    }
    auto code = number(words, 1);
    if (!code) return error("login-result needs a code or none");
    world.setLoginResult(static_cast<int>(*code));
    return "ok: password logins are answered " + words[1];
  }
  // The comma runs the void call first and then gives the text as the result; the next three lines
  // do the same.
  if (verb == "silence") return silence(hall), "ok: the hall answers nothing";
  if (verb == "answer") return answer(hall), "ok: the hall answers again";
  if (verb == "refuse-next") return refuseNext(hall), "ok: the next hall connection is closed at once";
  if (verb == "drop") return drop(hall), "ok: hall connections closed";
  return error("unknown command " + verb);
}

}  // namespace devserver::hallPushes
