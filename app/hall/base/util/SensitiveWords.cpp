/*
 * Finds listed words in a text without regard to ASCII case, and cuts them out or stars them out.
 * The list comes from a loader at the first question and then stays in words_, so a later change
 * of the source goes unseen. A check folds the text once and stops at the first hit. The two
 * rewriting methods apply the words in list order, each to the result of the one before.
 */
#include "app/hall/base/util/SensitiveWords.h"

#include "app/hall/base/util/ToolKitText.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace hall {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lower-casing only touches ASCII letters, so offsets in the lowered text
// are offsets in the text as given.
std::size_t findFolded(std::string_view loweredText, std::string_view loweredWord, std::size_t from = 0) {
  return loweredText.find(loweredWord, from);
}

// Every occurrence of the word, left to right, replaced by what the
// function makes of it.
template <typename Replace>
std::string replaceAll(std::string_view text, std::string_view word, Replace replacement) {
  // An empty word is found at every offset and would never move the position forward, so the loop
  // would not end.
  if (word.empty()) return std::string(text);
  const std::string foldedText = lower(text);
  const std::string foldedWord = lower(word);
  std::string out;
  std::size_t at = 0;
  // Hits are searched in the folded copy but cut from the original, so the rest keeps its case.
  // The search resumes behind each hit: "aa" in "xaaay" hits at 1, goes on at 3, finds no more and
  // gives "xay".
  for (std::size_t hit; (hit = findFolded(foldedText, foldedWord, at)) != std::string::npos; at = hit + word.size()) {
    out.append(text.substr(at, hit - at));
    out += replacement(text.substr(hit, word.size()));
  }
  out.append(text.substr(at));
  return out;
}

// The word must already be lower-cased, as the loaded list is; only the text is folded here.
bool occursIn(std::string_view text, const std::string& loweredWord) {
  return findFolded(lower(text), loweredWord) != std::string::npos;
}

}  // namespace

SensitiveWords::SensitiveWords(Loader loader, LoadingHooks hooks) : loader_(std::move(loader)), hooks_(std::move(hooks)) {}

SensitiveWords SensitiveWords::fromFiles(const engine::FileUtils& files, LoadingHooks hooks) {
  return SensitiveWords([&files] { return files.readText(kFileName); }, std::move(hooks));
}

void SensitiveWords::ensureLoaded() {
  if (words_) return;
  if (hooks_.show) hooks_.show(20, "正在检查中，请稍后...");
  // The list exists before the loader runs, so a failed read leaves it empty but loaded: no second
  // read, dialog or warning.
  words_.emplace();
  std::optional<std::string> text = loader_ ? loader_() : std::nullopt;
  if (!text) {
    engine::log::warn("sensitive word list not found:", kFileName);
  } else {
    std::string_view rest = *text;
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      std::string word = lower(ToolKitText::trimString(rest.substr(0, end)));
      // An empty word would be found in every text.
      if (!word.empty()) words_->push_back(std::move(word));
      // npos + 1 would wrap to 0 and read the last line again without end, so a missing line break
      // empties the rest instead.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  if (hooks_.hide) hooks_.hide();
}

const std::vector<std::string>& SensitiveWords::words() {
  ensureLoaded();
  return *words_;
}

bool SensitiveWords::checkIsSensitive(std::string_view text) {
  const std::string folded = lower(text);
  for (const auto& word : words()) {
    if (folded.find(word) != std::string::npos) {
      engine::log::print("find sensitive string: ", word);
      return true;
    }
  }
  return false;
}

std::string SensitiveWords::reomveSomeOneStr(std::string_view text, std::string_view word) {
  return replaceAll(text, word, [](std::string_view) { return std::string(); });
}

std::string SensitiveWords::splitSensitiveStr(std::string_view text) {
  std::string out(text);
  for (const auto& word : words())
    if (occursIn(out, word)) out = reomveSomeOneStr(out, word);
  return out;
}

std::string SensitiveWords::replaceSensitiveStr(std::string_view text) {
  std::string out(text);
  for (const auto& word : words()) {
    if (!occursIn(out, word)) continue;
    out = replaceAll(out, word, [](std::string_view hit) {
      // The stars count characters, not bytes: "坏词" is six bytes in UTF-8 but becomes two stars.
      return std::string(static_cast<std::size_t>(ToolKitText::getUtf8StringCount(hit).characters), '*');
    });
  }
  return out;
}

}  // namespace hall
