// Security questions end to end: a protected account's login asks for
// questions, the login scene opens the question dialog, every answer is
// picked on the wheels and goes to the login server, which leads on to the
// next question; the last right answer ends in the hall.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/hall/login/view/QuestionVerifyDialog.h"
#include "app/hall/login/view/testsupport/QuestionMarks.h"
#include "app/look/Theme.h"
#include "engine/ui/PageView.h"
#include "tools/devserver/testsupport/ProtectionFlow.h"

namespace hall {
namespace {

using devserver::LoginWorld;
using testing::kAccount;

constexpr const char* kTimeAnswer = R"({"month":3,"day":14,"option":2})";
constexpr const char* kRegions = "[[1,2],[3,0]]";

class QuestionLoopback : public testing::ProtectionFlow {
 protected:
  // The marks are frames of the theme's atlas, which the entry applies.
  void SetUp() override {
    ProtectionFlow::SetUp();
    std::string why;
    auto theme = Theme::load(ctx->files, &why);
    ASSERT_TRUE(theme && theme->apply(*ctx->ui)) << why;
  }
  std::shared_ptr<QuestionVerifyDialog> waitForDialog() {
    if (!pumpUntil([&] { return !open<QuestionVerifyDialog>().empty(); })) return nullptr;
    driver.advance(0.5);  // grown in
    return open<QuestionVerifyDialog>()[0];
  }
  // Opens the picker from a bar of the current question, turns its wheels
  // to the pages and confirms.
  void pick(QuestionVerifyDialog& d, std::string_view bar, std::vector<std::size_t> pages) {
    auto* panel = d.node("question_" + std::to_string(d.questionId()));
    ASSERT_TRUE(panel);
    tapNode(panel->findDescendant(bar));
    driver.advance(0.5);
    auto picker = d.picker();
    ASSERT_TRUE(picker);
    const int first = pages.size() == 3 ? 1 : 2;
    for (std::size_t i = 0; i < pages.size(); ++i) picker->wheel(first + int(i))->setCurrentPageIndex(pages[i]);
    tapNode(picker->node("confirm_btn"));
  }
  std::size_t pageOf(QuestionVerifyDialog& d, const std::string& text) {
    auto texts = d.oneWheelOptions().texts;
    return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }
  // Confirms and waits for the server to lead on to another question.
  bool answerAndWaitFor(QuestionVerifyDialog& d, std::int64_t next) {
    tapNode(d.node("btn_conf"));
    return pumpUntil([&] { return d.questionId() == next && !d.answerInFlight(); });
  }
  std::vector<std::string_view> marks(QuestionVerifyDialog& d) { return testing::questionMarks(*ctx->ui, d); }
};

using question::kNone;
using question::kRight;
using question::kWrong;

TEST_F(QuestionLoopback, FourQuestionsThroughThePickerThenTheHall) {
  world->protect(kAccount, LoginWorld::Protection{2, 3, "", "",
                                                  {{1, "", kTimeAnswer}, {2, kRegions, "[3,0]"}, {3, "", "0"},
                                                   {4, "", "101"}}});
  enterLoginScene();
  auto d = waitForDialog();
  ASSERT_TRUE(d);
  EXPECT_TRUE(flag());
  EXPECT_EQ(d->questionId(), 1);
  expectDrawn(*d, "csb/dlg_question_verify", "question_verify_1");

  // March the 14th, 6-12.
  pick(*d, "img_bar_1", {2, 13, 1});
  ASSERT_TRUE(answerAndWaitFor(*d, 2));
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kNone, kNone, kNone}));
  EXPECT_EQ(d->oneWheelOptions().texts, (std::vector<std::string>{"北京市", "河北省"}));

  pick(*d, "img_bar", {pageOf(*d, "河北省")});
  ASSERT_TRUE(d->picker() == nullptr || d->picker()->isClosed());
  ASSERT_TRUE(answerAndWaitFor(*d, 3));

  pick(*d, "img_bar", {pageOf(*d, "没有游戏")});
  ASSERT_TRUE(answerAndWaitFor(*d, 4));
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kRight, kRight, kNone}));

  pick(*d, "img_bar", {pageOf(*d, "经典斗地主")});
  tapNode(d->node("btn_conf"));
  ASSERT_TRUE(pumpUntil([&] { return d->isClosed(); }));
  EXPECT_FALSE(flag());
  ASSERT_TRUE(pumpUntil([&] { return inHall(); }));
  pumpUntil([&] { return heardCount(MSG_PHONE_BINGDING_TPIS) > 0; }, 40);
  EXPECT_EQ(heardCount(MSG_PHONE_BINGDING_TPIS), 1u);
  EXPECT_EQ(received("CS_C2L_ExceptionVerifyReq"), 4u);
  expectNothingTypedInTheLog({"\"month\"", "\"day\"", "河北省", "经典斗地主", testing::kPassword});
}

TEST_F(QuestionLoopback, TheSameQuestionAgainKeepsTheMarksAndAWrongLastAnswerShowsTheAlert) {
  world->protect(kAccount, LoginWorld::Protection{2, 3, "[0]", "", {{3, "", "0"}, {3, "", "0"}}});
  enterLoginScene();
  auto d = waitForDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kNone, kNone, kNone}));

  pick(*d, "img_bar", {pageOf(*d, "经典斗地主")});
  tapNode(d->node("btn_conf"));
  ASSERT_TRUE(pumpUntil([&] { return !d->answerInFlight(); }));
  EXPECT_EQ(d->questionId(), 3);
  EXPECT_TRUE(d->node("question_3")->isVisible());
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kNone, kNone, kNone}));

  tapNode(d->node("btn_conf"));  // the same wrong answer, now the last
  std::shared_ptr<DlgAlert> alert;
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& box : open<DlgAlert>())
      if (auto* t = dynamic_cast<engine::Text*>(box->node("label_title")); t && t->getString() == "验证失败") alert = box;
    return alert != nullptr;
  }));
  EXPECT_FALSE(d->isClosed());
  EXPECT_FALSE(inHall());
  driver.advance(0.5);  // grown in
  tapNode(alert->node("btn_only_one"));
  EXPECT_TRUE(driver.director.isEnded());
}

TEST_F(QuestionLoopback, TheCloseButtonClearsTheFlagAndEndsTheApplication) {
  world->protect(kAccount, LoginWorld::Protection{2, 3, "", "", {{2, kRegions, "[3,0]"}}});
  enterLoginScene();
  auto d = waitForDialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->oneWheelOptions().texts, (std::vector<std::string>{"北京市", "河北省"}));
  tapNode(d->node("btn_close"));
  EXPECT_TRUE(d->isClosed());
  EXPECT_FALSE(flag());
  EXPECT_TRUE(driver.director.isEnded());
}

}  // namespace
}  // namespace hall
