#pragma once
// The hall server's object-store credentials: CS_C2H_GetAliAccessKey_Req
// answered with CS_H2C_GetAliAccessKey_Ack of the asked type, code 0, a
// validity of 3600 s and credentials distinctive enough that a test can
// search every log line for them. Scripts turn the answer into a refusal
// or into one with empty credentials; the newest script wins.
#include <string_view>

#include "tools/devserver/DevServer.h"

namespace devserver {

struct CloudKeys {
  static constexpr std::string_view kId = "DEVKEYID-5c1f93ab";
  static constexpr std::string_view kSecret = "DEVSECRET-e07d2b6a";
  static constexpr std::string_view kToken = "DEVTOKEN-9a4c71d0";
  static constexpr std::int64_t kExpireSeconds = 3600;
  static constexpr std::int64_t kRefusedCode = -1;

  enum class Answer { Normal, Refused, EmptyFields };
  static void install(Endpoint& hall, Answer answer = Answer::Normal);
};

}  // namespace devserver
