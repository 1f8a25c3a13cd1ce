/*
 * Drives the input checks through ToolKit and compares the answers with literal tip ids, so a
 * renumbered constant fails here as well. Tables of cases cover the pure checks, a recording
 * action stands in for the tips display, and the last test works on real field and button objects
 * with the design tables loaded. The log is captured where its content matters.
 */
#include "app/hall/base/util/ToolKitInput.h"

#include <gtest/gtest.h>

#include <set>

#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/testsupport/DesignTablesFixture.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextField.h"

namespace hall {
namespace {

TEST(ToolKitInput, Accounts) {
  struct Case {
    std::string_view text;
    int tip;
  };
  // The lengths sit on both sides of the limits: five bytes fail, six pass, twelve pass and
  // thirteen fail.
  const Case cases[] = {
      {"ab_123", 0},         {"ab-123", 1103},       {"xyzwv", 1102},   {"", 1101},
      {"abcdefghijkl", 0},   {"abcdefghijklm", 1102}, {"账户名字", 1103},  // 12 bytes, not ASCII
      {"abc 123", 1103},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolKit::checkAccount(c.text), c.tip) << c.text;
}

TEST(ToolKitInput, Passwords) {
  struct Case {
    std::string_view text;
    int tip;
  };
  // Several cases pin the order of the rules. The text abcd_efgh has a valid length and fails on
  // its underscore, and 12345678 reports the run although it also consists of digits only.
  const Case cases[] = {
      {"", 1104},
      {"abc", 1105},
      {"abcdefghijklmnopqrs", 1105},  // 19 bytes
      {"abcd_efgh", 1106},
      {"abcd efgh", 1106},
      {"34567890", 1107},      // ascending, running on from 9 to 0
      {"12345678", 1107},
      {"87654321", 1107},      // descending
      {"09876543", 1107},
      {"aaaaaaaa", 1107},      // all the same
      {"11111111", 1107},
      {"8765432a", 0},         // seven descending digits and a letter
      {"13572468", 1108},      // digits, no run
      {"123456789012", 1108},  // longer than any run
      {"abc12345", 0},
      {"abcdefgh", 0},         // letter runs are allowed
  };
  for (const auto& c : cases) EXPECT_EQ(ToolKit::checkPassword(c.text), c.tip) << c.text;
}

TEST(ToolKitInput, PhoneNumbers) {
  // One valid number per accepted shape, then the absent number, which passes, unlike the empty
  // text in the list below.
  EXPECT_EQ(ToolKit::checkPhoneNumber("13800000000"), 0);
  EXPECT_EQ(ToolKit::checkPhoneNumber("17912345678"), 0);
  EXPECT_EQ(ToolKit::checkPhoneNumber(std::nullopt), 0);
  // In order: a wrong second digit, ten digits, twelve digits, a letter at the end, no text, and a
  // wrong first digit.
  for (std::string_view bad : {"12800000000", "1380000000", "138000000000", "1380000000a", "", "23800000000"})
    EXPECT_EQ(ToolKit::checkPhoneNumber(bad), 228) << bad;
}

// What one call of the tips action received; the callback is reduced to whether it was set.
struct Shown {
  int tip;
  bool hasCallback;
};

TEST(ToolKitInput, FailuresGoToTheTipsAction) {
  std::vector<Shown> shown;
  std::function<void()> last;
  // Records instead of displaying, and keeps the latest callback so that the test can play the
  // closing of the alert.
  ShowErrorTips show = [&](int id, std::function<void()> onClosed) {
    shown.push_back({id, static_cast<bool>(onClosed)});
    last = std::move(onClosed);
  };
  bool closed = false;
  EXPECT_FALSE(ToolKit::onEditIsPasswordOK("12345678", show, [&] { closed = true; }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].tip, 1107);
  ASSERT_TRUE(shown[0].hasCallback);
  // Closing the alert is simulated here; closed turns true only if the caller's own function was
  // passed through unchanged.
  last();
  EXPECT_TRUE(closed);

  EXPECT_FALSE(ToolKit::isPhoneNumber("12800000000", show));
  EXPECT_FALSE(ToolKit::onEditIsAccountOK("ab", show));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].tip, 228);
  // The phone and account forms have no closing callback to offer, so the action receives an empty
  // function.
  EXPECT_FALSE(shown[1].hasCallback);
  EXPECT_EQ(shown[2].tip, 1102);

  // Passing checks show nothing.
  EXPECT_TRUE(ToolKit::onEditIsPasswordOK("abc12345", show));
  EXPECT_TRUE(ToolKit::isPhoneNumber(std::nullopt, show));
  EXPECT_EQ(shown.size(), 3u);
  // And an empty action is allowed.
  EXPECT_FALSE(ToolKit::onEditIsAccountOK("", {}));
}

TEST(ToolKitInput, TypedSecretsStayOutOfTheLog) {
  // Capturing starts before the checks so that the lines they write are recorded.
  engine::log::Capture capture;
  EXPECT_TRUE(ToolKit::onEditIsAccountOK("player_01", {}));
  EXPECT_TRUE(ToolKit::onEditIsPasswordOK("abc12345", {}));
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.find("player_01"), std::string::npos) << line;
    EXPECT_EQ(line.find("abc12345"), std::string::npos) << line;
  }
}

TEST(ToolKitInput, CapchaDrawsFromTheAlphabet) {
  // A fixed seed keeps the draws repeatable from run to run.
  std::mt19937 random(7);
  std::set<char> seen;
  for (int i = 0; i < 500; ++i) {
    std::string code = ToolKit::getCapcha(random);
    ASSERT_EQ(code.size(), 4u);
    for (char c : code) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << code;
      seen.insert(c);
    }
  }
  // 2000 draws over 62 characters reach every one of them.
  EXPECT_EQ(seen.size(), 62u);
  // Two generators with equal seeds must give the same code, which shows that the generator passed
  // in is the sole source of randomness.
  std::mt19937 again(7);
  std::mt19937 first(7);
  EXPECT_EQ(ToolKit::getCapcha(again), ToolKit::getCapcha(first));
}

// Each tap shows or hides the typed text, keeps it and names the next step.
TEST(ToolKitInput, PasswordFieldShowsAndHidesItsText) {
  testing::DesignTablesFixture tables;
  engine::UiContext ui(tables.files);
  auto field = engine::TextField::create(ui);
  auto button = engine::Button::create(ui);
  ToolKit::setPwdTextfield(field.get());
  EXPECT_EQ(field->getPlaceHolder(), "8-18位字母、数字组合");
  // Twenty characters go in and eighteen stay, the limit set just before.
  field->setString(std::string(20, 'a'));
  EXPECT_EQ(field->getString(), std::string(18, 'a'));
  field->setString("abc12345");
  // Hidden mode is switched on by hand because setPwdTextfield sets only the length limit and the
  // hint.
  field->setPasswordEnabled(true);
  ToolKit::setPwdshowHide(*field, *button, tables.cfg);
  EXPECT_FALSE(field->isPasswordEnabled());
  EXPECT_EQ(button->getTitleText(), "隐藏密码");
  EXPECT_EQ(field->getString(), "abc12345");
  ToolKit::setPwdshowHide(*field, *button, tables.cfg);
  EXPECT_TRUE(field->isPasswordEnabled());
  EXPECT_EQ(button->getTitleText(), "显示密码");
  EXPECT_EQ(field->getString(), "abc12345");

  engine::log::Capture log;
  ToolKit::setPwdTextfield(nullptr);
  EXPECT_TRUE(log.contains("[ERROR]: 输 入 框 获 取 失 败 !"));
}

}  // namespace
}  // namespace hall
