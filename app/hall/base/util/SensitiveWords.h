#pragma once
// The list of words a nickname may not hold. It is read once, on the first
// question asked of it, from "app/hall/config/design/SensitiveWord.txt"
// (one word per line, blanks around a word trimmed, empty lines skipped) and
// kept lower-cased; a word matches a text whatever the case of its ASCII
// letters. A missing file leaves the list empty, with a warning.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class FileUtils;
}

namespace hall {

class SensitiveWords {
 public:
  static constexpr std::string_view kFileName = "app/hall/config/design/SensitiveWord.txt";

  using Loader = std::function<std::optional<std::string>()>;
  // The loading dialog shown while the list is read (it also closes any
  // loading dialog shown before).
  struct LoadingHooks {
    std::function<void(double seconds, const std::string& text)> show;
    std::function<void()> hide;
  };

  explicit SensitiveWords(Loader loader, LoadingHooks hooks = {});
  // Reads kFileName through the search paths; files must outlive the list.
  static SensitiveWords fromFiles(const engine::FileUtils& files, LoadingHooks hooks = {});

  // True at the first word of the list found in the text.
  bool checkIsSensitive(std::string_view text);
  // The text without any word of the list.
  std::string splitSensitiveStr(std::string_view text);
  // The text with every word of the list turned into "*", one per character.
  std::string replaceSensitiveStr(std::string_view text);
  // The text without any occurrence of the word; an empty word removes nothing.
  static std::string reomveSomeOneStr(std::string_view text, std::string_view word);

  // The loaded list, in file order.
  const std::vector<std::string>& words();

 private:
  void ensureLoaded();

  Loader loader_;
  LoadingHooks hooks_;
  std::optional<std::vector<std::string>> words_;
};

}  // namespace hall
