#pragma once
// The machine-key file: "machineKey.txt" in the writable path, holding
// "machineKey = <id>" with no line end. It keeps a drawn device id across
// runs, so the servers see the same device.
#include <optional>
#include <string>
#include <string_view>

namespace native {

class MachineKey {
 public:
  static constexpr std::string_view kFileName = "machineKey.txt";
  // Digits, then the letters without "n": 35 characters.
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmopqrstuvwxyz";
  static constexpr std::size_t kIdLength = 12;

  explicit MachineKey(std::string writablePath);
  const std::string& path() const { return path_; }

  // The stored id (trimmed text after "="), or nothing when the file is
  // missing or has no value after "=". Prints the two pieces, the id masked.
  std::optional<std::string> read() const;
  // Writes the file whole (old or new content, never half) and prints the
  // result.
  bool write(std::string_view id) const;

  // 12 characters drawn uniformly from the alphabet with a cryptographic
  // random source; the id names the device to the servers.
  static std::string draw();

 private:
  std::string path_;
};

}  // namespace native
