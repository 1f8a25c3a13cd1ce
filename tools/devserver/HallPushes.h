#pragma once
// What the hall server pushes at a player in the hall, and the faults of
// the hall connection that lead to a reconnect, for tests and for a
// developer's `make run` (hall_devserver serves command() at
// GET /dev/hall?do=<command> on its web port).
//
// Pushes go to every hall client connected now:
//   kick(1 or 2)          CS_H2C_KickNty, a login on a PC or a phone
//   kick(0, -305)         CS_H2C_KickNty, the account was frozen
//   maintenancePeriod     CS_S2C_MaintanenceInfo_Nty (Unix seconds)
//   maintenanceKick(1)    CS_H2C_KickNotice_Nty, the whole platform
// Faults:
//   silence               the hall answers nothing (the client's third
//                         unanswered beat gives up: "fail")
//   answer                the hall answers again
//   refuseNext            the next hall connection is closed at once
//   drop                  every hall connection is closed
#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

class Endpoint;
class LoginWorld;

namespace hallPushes {

inline constexpr std::int64_t kFrozen = -305;

void kick(Endpoint& hall, std::int64_t terminalType, std::int64_t reason = 0);
void maintenancePeriod(Endpoint& hall, std::int64_t start, std::int64_t finish);
void maintenanceKick(Endpoint& hall, std::int64_t type, std::int64_t gameId = 0);

void silence(Endpoint& hall);
void answer(Endpoint& hall);
void refuseNext(Endpoint& hall);
void drop(Endpoint& hall);

// One line of the control: the pushes and faults above, and two of the
// login world ("other-device 1|2|0": the next hall logins say a session
// elsewhere was ended; "login-result -2|none": the password login's
// answer). Answers "ok: ..." or "error: ..." with the usage.
std::string command(Endpoint& hall, LoginWorld& world, std::string_view line);

}  // namespace hallPushes
}  // namespace devserver
