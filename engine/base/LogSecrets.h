#pragma once
// Secrets the program meets while it runs, kept for the log: the names of
// fields that the catalogue marks secret, and the values that such fields
// carried in messages sent or received. write() masks every noted value in
// a line as "***" before the console or any sink sees it; the log file
// drops a record naming a secret field whole.
//
// Values shorter than kMinSecretLength are not noted (they would mask
// ordinary numbers and words); the newest kKeptValues are kept. Safe from
// any thread: the test servers encode and decode on their own.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::log {

inline constexpr std::size_t kMinSecretLength = 4;
inline constexpr std::size_t kKeptValues = 256;
inline constexpr std::string_view kMask = "***";

void noteSecretName(std::string_view fieldName);
void noteSecretValue(std::string_view value);
// A noted field name, ASCII letters in any case.
[[nodiscard]] bool namesSecret(std::string_view text);
[[nodiscard]] bool carriesSecretValue(std::string_view text);
// The line with every noted value replaced by kMask; false, out untouched,
// when it carries none.
[[nodiscard]] bool maskSecrets(std::string_view line, std::string* out);
// Tests start from nothing.
void forgetSecrets();

}  // namespace engine::log
