/*
 * Checks loading, matching and rewriting, first with lists held in memory and then with files read
 * through FileUtils. Answers alone could not tell a kept list from one read again. Read counters,
 * a recorded dialog and captured log lines therefore show how often the source was asked.
 */
#include "app/hall/base/util/SensitiveWords.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

// The loader returns a copy of its text, so a second read would work too and show up in the
// counter. The counter must outlive the list.
SensitiveWords fromText(std::string text, int* reads = nullptr) {
  return SensitiveWords([text = std::move(text), reads]() -> std::optional<std::string> {
    if (reads) ++*reads;
    return text;
  });
}

TEST(SensitiveWords, LoadsTrimmedLowerCasedWordsOnce) {
  int reads = 0;
  // One text covers blanks around a word, the "\r" of a Windows line ending, an empty line and a
  // word outside ASCII.
  auto list = fromText("  BadWord \r\n\n坏词\nsb\n", &reads);
  EXPECT_EQ(reads, 0);  // nothing is read before the first question
  EXPECT_EQ(list.words(), (std::vector<std::string>{"badword", "坏词", "sb"}));
  list.checkIsSensitive("x");
  list.replaceSensitiveStr("x");
  EXPECT_EQ(reads, 1);
}

TEST(SensitiveWords, MatchesWithoutRegardToCase) {
  auto list = fromText("badword\n坏词\n");
  engine::log::Capture capture;
  EXPECT_TRUE(list.checkIsSensitive("I am BADWORD"));
  EXPECT_TRUE(capture.contains("find sensitive string: \tbadword"));
  EXPECT_TRUE(list.checkIsSensitive("好坏词"));
  // Words are matched byte for byte after folding, so the space inside breaks the match.
  EXPECT_FALSE(list.checkIsSensitive("bad word"));
  EXPECT_FALSE(list.checkIsSensitive(""));
}

TEST(SensitiveWords, RemovesAndReplaces) {
  auto list = fromText("fool\n坏词\n");
  // "FOOL" and "fool" both go in the pass for the first word, which leaves "ab坏词c" for the second.
  EXPECT_EQ(list.splitSensitiveStr("aFOOLb坏词cfool"), "abc");
  // One star per character of the word, whatever the text around it.
  EXPECT_EQ(list.replaceSensitiveStr("aFoolb坏词c"), "a****b**c");
  EXPECT_EQ(list.replaceSensitiveStr("clean"), "clean");
}

TEST(SensitiveWords, RemoveOneWord) {
  EXPECT_EQ(SensitiveWords::reomveSomeOneStr("xAyAz", "A"), "xyz");
  EXPECT_EQ(SensitiveWords::reomveSomeOneStr("xaaay", "aa"), "xay");
  EXPECT_EQ(SensitiveWords::reomveSomeOneStr("xyz", ""), "xyz");
  EXPECT_EQ(SensitiveWords::reomveSomeOneStr("", "a"), "");
}

TEST(SensitiveWords, ReadsTheFileOnceThroughTheSearchPaths) {
  engine::testing::TempDir dir;
  const std::string file = dir.path() + std::string(SensitiveWords::kFileName);
  ASSERT_TRUE(engine::FileUtils::createDirectories(file.substr(0, file.rfind('/'))));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(file, "Spam\n"));
  engine::FileUtils files(dir.path(), dir / "w");
  files.setSearchPaths({dir.path()});

  std::vector<std::string> dialog;
  SensitiveWords list = SensitiveWords::fromFiles(
      files, {[&](double s, const std::string& text) { dialog.push_back(std::to_string(int(s)) + " " + text); },
              [&] { dialog.push_back("hide"); }});
  EXPECT_TRUE(list.checkIsSensitive("SPAM!"));
  EXPECT_EQ(dialog, (std::vector<std::string>{"20 正在检查中，请稍后...", "hide"}));

  // The new content must stay unseen: the old word still matches, and the dialog record keeps its
  // two entries.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(file, "other\n"));
  EXPECT_TRUE(list.checkIsSensitive("spam"));
  EXPECT_FALSE(list.checkIsSensitive("other"));
  EXPECT_EQ(dialog.size(), 2u);
}

TEST(SensitiveWords, ThePackagedListIsFound) {
  engine::testing::TempDir dir;
  engine::FileUtils files(HALL_PACKAGE_DIR, dir.path());
  files.setSearchPaths({"res/"});
  SensitiveWords list = SensitiveWords::fromFiles(files);
  EXPECT_FALSE(list.words().empty());
  // The longer text holds a listed word while its last two characters alone do not, so the match
  // needs the part in front.
  EXPECT_TRUE(list.checkIsSensitive("官方客服小王"));
  EXPECT_FALSE(list.checkIsSensitive("小王"));
}

TEST(SensitiveWords, MissingFileMatchesNothing) {
  SensitiveWords list([] { return std::optional<std::string>(); });
  engine::log::Capture capture;
  EXPECT_FALSE(list.checkIsSensitive("anything"));
  EXPECT_EQ(list.replaceSensitiveStr("anything"), "anything");
  // Two questions but one warning, since a failed read is not repeated.
  EXPECT_EQ(capture.count("sensitive word list not found"), 1u);
}

}  // namespace
}  // namespace hall
