/*
 * Drives text fields through the fixture's taps and typing and through the shared text input, then
 * checks the text, what is displayed and the order of events. Two fields come from a layout that
 * also sets their modes and limits; another is built in code. Listeners write into the fixture or
 * the test's frame, so the fields have to leave the scene before those go.
 */
#include "engine/ui/TextField.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/base/ErrorGuard.h"
#include "engine/testsupport/UiFixtures.h"

namespace engine {
namespace {

class TextFieldTest : public testing::UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.load("csb/test/all_types"));
    ui.raise("tf_account")->setPosition(300, 600);
    ui.raise("tf_password")->setPosition(800, 600);
  }
  // The fields leave (and lose the focus) while `events` still exists.
  void TearDown() override { ui.scene->removeAllChildren(); }
  // Appends each event of the field to `events`; it replaces any listener the field had.
  void watch(TextField& f) {
    f.addEventListener([this](TextField&, TextFieldEventType t) { events.push_back(t); });
  }
  std::vector<TextFieldEventType> events;
};

using E = TextFieldEventType;

TEST_F(TextFieldTest, TapTakesTheFocusAndTypingReportsEveryChange) {
  auto* f = ui.find<TextField>("tf_password");
  watch(*f);
  EXPECT_EQ(f->displayedText(), "");
  // Typing taps the field first, hence the attach event, and "ab" arrives as one insertion with
  // one event.
  ASSERT_TRUE(ui.type("tf_password", "ab"));
  EXPECT_TRUE(f->isAttached());
  EXPECT_TRUE(ui.ui.textInput.active());
  ui.ui.textInput.insertText("密");
  EXPECT_EQ(f->getString(), "ab密");
  EXPECT_EQ(f->displayedText(), "***");  // one mask per character, not per byte
  ui.ui.textInput.deleteBackward();
  EXPECT_EQ(f->getString(), "ab");
  EXPECT_EQ(events, (std::vector{E::AttachWithIME, E::InsertText, E::InsertText, E::DeleteBackward}));
}

TEST_F(TextFieldTest, PlaceholderShowsWhileEmpty) {
  auto* f = ui.find<TextField>("tf_account");
  EXPECT_EQ(f->displayedText(), "请输入账号");
  ui.type("tf_account", "1");
  EXPECT_EQ(f->displayedText(), "1");
  ui.ui.textInput.deleteBackward();
  EXPECT_EQ(f->displayedText(), "请输入账号");
}

TEST_F(TextFieldTest, PhoneModeTakesDigitsUpToTheMaximum) {
  auto* f = ui.find<TextField>("tf_account");
  watch(*f);
  ui.type("tf_account", "138-0013");
  // The dash is filtered out, which leaves 7 characters and room for 4 more.
  EXPECT_EQ(f->getString(), "1380013");
  ui.ui.textInput.insertText("x");  // nothing left after filtering: no event
  ui.ui.textInput.insertText("80001234");
  EXPECT_EQ(f->getString(), "13800138000");  // 11 at most
  ui.ui.textInput.insertText("5");
  EXPECT_EQ(f->getString(), "13800138000");
  // Two insertions are reported; neither "x" nor the "5" typed into the full field adds an event.
  EXPECT_EQ(events, (std::vector{E::AttachWithIME, E::InsertText, E::InsertText}));
}

TEST_F(TextFieldTest, MaximumCountsCharactersNotBytes) {
  auto f = TextField::create(ui.ui);
  f->setMaxLengthEnabled(true);
  f->setMaxLength(3);
  f->setName("cn");
  ui.scene->addChild(f);
  // Each of these characters takes three bytes, so a limit counted in bytes would leave just one.
  ui.type("cn", "大厅欢迎你");
  EXPECT_EQ(f->getString(), "大厅欢");
  f->setString("一二三四");
  EXPECT_EQ(f->getString(), "一二三");
}

TEST_F(TextFieldTest, LineBreakEndsInputAndAnotherFieldTakesTheFocus) {
  auto* a = ui.find<TextField>("tf_account");
  auto* p = ui.find<TextField>("tf_password");
  watch(*a);
  ui.type("tf_account", "12\n34");
  EXPECT_EQ(a->getString(), "12");
  EXPECT_FALSE(a->isAttached());
  EXPECT_FALSE(ui.ui.textInput.active());
  ui.tap("tf_account");
  ui.tap("tf_password");
  EXPECT_FALSE(a->isAttached());
  EXPECT_TRUE(p->isAttached());
  // The first detach comes from the line break. Tapping the field again attaches it, and the tap
  // on the password field takes the focus away, which gives the second.
  EXPECT_EQ(events, (std::vector{E::AttachWithIME, E::InsertText, E::DetachWithIME, E::AttachWithIME,
                                 E::DetachWithIME}));
}

TEST_F(TextFieldTest, RemovedFieldGivesUpTheFocus) {
  ui.type("tf_account", "1");
  // The field still has the focus here, so its cleanup has to detach it from the text input.
  ui.find("tf_account")->removeFromParent(true);
  EXPECT_FALSE(ui.ui.textInput.active());
  ui.ui.textInput.insertText("2");  // goes nowhere
}

TEST_F(TextFieldTest, AThrowingListenerOfTypedTextIsReportedAndInputGoesOn) {
  auto* f = ui.find<TextField>("tf_password");
  std::vector<std::string> reported;
  engine::setErrorHandler([&](std::string_view label, std::string_view message) {
    reported.push_back(std::string(label) + ": " + std::string(message));
  });
  bool fail = true;
  f->addEventListener([&](TextField&, TextFieldEventType t) {
    // The attach event is let through, so the tap itself does not fail.
    if (fail && t != E::AttachWithIME) throw std::runtime_error("listener broke");
  });
  // The listener refers to this frame: the field goes before it does.
  struct Cleanup {
    // Locals are destroyed in reverse order, so this runs while `fail` and `reported` still exist,
    // also when an assertion ends the test early.
    std::function<void()> fn;
    ~Cleanup() { fn(); }
  } cleanup{[&] {
    // Removing a focused field fires the detach event; a listener that still threw would do so
    // inside a destructor and end the program.
    fail = false;
    f->removeFromParent(true);
    engine::setErrorHandler({});
  }};
  ASSERT_TRUE(ui.type("tf_password", "a"));
  ui.ui.textInput.deleteBackward();
  fail = false;
  ui.ui.textInput.insertText("b");
  EXPECT_EQ(reported, (std::vector<std::string>{"text input: listener broke", "text input: listener broke"}));
  // Text changes before its listener runs, so "a" was both inserted and deleted despite the two
  // errors, and only "b" remains.
  EXPECT_EQ(f->getString(), "b");
}

}  // namespace
}  // namespace engine
