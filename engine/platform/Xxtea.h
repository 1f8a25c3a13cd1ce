#pragma once
// XXTEA (the corrected block TEA) as the common xxtea library applies it to
// byte strings: the key is cut or zero-padded to 16 bytes, words are
// little-endian, and the plain text's length travels as a last word, so a
// decryption knows how many bytes were real.
#include <optional>
#include <string>
#include <string_view>

namespace engine::xxtea {

std::string encrypt(std::string_view plain, std::string_view key);
// Nothing when the length word does not fit the data (wrong key, damage).
std::optional<std::string> decrypt(std::string_view cipher, std::string_view key);

}  // namespace engine::xxtea
