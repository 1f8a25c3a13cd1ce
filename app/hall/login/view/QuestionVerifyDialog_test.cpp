/*
 * Drives the question dialog through taps, drags and bus messages, and checks what it sends out.
 * The fixture replaces the dialog's services with recorders, so an answer lands in a vector and an
 * alert or exit only raises a counter. Server replies are played by sending MSG_VERIFY_NOTICE on
 * the context's bus, which the dialog listens to. A typical test opens a question, picks pages on
 * the wheel picker, confirms, plays a reply and then looks at labels, marks, toasts and counters.
 * Time moves only when the driver is advanced, so delays and timeouts are exact sums of those
 * steps.
 */
#include "app/hall/login/view/QuestionVerifyDialog.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/login/view/testsupport/QuestionMarks.h"
#include "app/look/Theme.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// Holds the recorders that the service callbacks write to. The callbacks capture the fixture
// itself, so a dialog must not call its services after the test object is gone.
class QuestionVerifyTest : public testing::AppUiTest {
 protected:
  // Answers in the order they were handed over, as the exact strings. An empty vector therefore
  // proves that a confirm was held back.
  std::vector<std::string> sent;
  int failedAlerts = 0, exits = 0, bindingTips = 0;
  MsgOwner owner;

  // The theme is applied before any dialog is opened, and a failure reports the loader's reason.
  // The binding tip is counted from the bus because the dialog announces it as a message and not
  // through a service.
  void SetUp() override {
    AppUiTest::SetUp();
    std::string why;
    auto theme = Theme::load(ctx->files, &why);
    ASSERT_TRUE(theme && theme->apply(*ctx->ui)) << why;
    ctx->bus.addMsgCallBack(owner, MSG_PHONE_BINGDING_TPIS, [this](std::string_view, const MsgArgs&) { ++bindingTips; });
  }

  // The dialog shares the context's bus here, so that messages sent by a test reach it and its own
  // messages reach the counter set up in SetUp.
  VerifyDialogServices services() {
    VerifyDialogServices s;
    s.bus = &ctx->bus;
    s.sendVerifyStr = [this](const std::string& a) { sent.push_back(a); };
    s.showVerifyFailedAlert = [this] { ++failedAlerts; };
    s.exitApp = [this] { ++exits; };
    return s;
  }
  std::shared_ptr<QuestionVerifyDialog> open(std::optional<std::int64_t> id, std::string par = {},
                                             std::string history = {}) {
    auto d = QuestionVerifyDialog::create(fw(), services(), id, std::move(par), std::move(history));
    d->showDialog();
    driver.advance(0.2);
    return d;
  }
  // Looks for the bar inside the panel of the current question, since "img_bar" occurs in three
  // panels and a search from the root could find a hidden one. The bar must exist in that panel;
  // only a missing panel or text gives the placeholder result.
  std::string label(QuestionVerifyDialog& d, std::string_view bar) {
    auto* panel = d.node("question_" + std::to_string(d.questionId()));
    auto* t = panel ? dynamic_cast<engine::Text*>(panel->findDescendant(bar)->findDescendant("txt_bar")) : nullptr;
    return t ? t->getString() : "<none>";
  }
  // A failed ASSERT leaves only this helper and not the test that called it, so callers still
  // check for the picker before they use it.
  void tapBar(QuestionVerifyDialog& d, std::string_view bar) {
    auto* panel = d.node("question_" + std::to_string(d.questionId()));
    ASSERT_TRUE(panel);
    engine::Node* n = panel->findDescendant(bar);
    ASSERT_TRUE(n) << bar;
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    driver.advance(0.2);
  }
  // Picks pages on the open picker and confirms it.
  void pick(QuestionVerifyDialog& d, std::vector<std::size_t> pages) {
    // The dialog keeps only a weak reference to its picker, so this is null when none is open and
    // the helper stops here.
    auto picker = d.picker();
    ASSERT_TRUE(picker);
    // Three pages go to wheels 1, 2 and 3. A single page goes to wheel 2, the only one visible in
    // the one-wheel form.
    const int first = pages.size() == 3 ? 1 : 2;
    for (std::size_t i = 0; i < pages.size(); ++i) picker->wheel(first + int(i))->setCurrentPageIndex(pages[i]);
    driver.tapAt(engine::testing::UiDriver::centreOf(*picker->node("confirm_btn")));
    driver.advance(0.2);
  }
  void confirm(QuestionVerifyDialog& d) {
    driver.tapAt(engine::testing::UiDriver::centreOf(*d.node("btn_conf")));
    driver.advance(0.05);
  }
  // Plays the server's reply. A ret of 0 means the answer was right and the tests use -3 for a
  // wrong one; next is 1 when another question follows, and id and par then describe it. With next
  // at 0 the defaults for id and par are enough.
  void answer(std::int64_t ret, std::int64_t next, std::int64_t id = 0, std::string par = {}) {
    ctx->bus.sendMsg(MSG_VERIFY_NOTICE, engine::Value::record({{"m_nRetCode", ret},
                                                                {"m_nHasNextVerify", next},
                                                                {"m_nQuestID", id},
                                                                {"m_strQuestPar", par}}));
    driver.advance(0.05);
  }
  std::vector<std::string_view> marks(QuestionVerifyDialog& d) { return testing::questionMarks(*ctx->ui, d); }
  bool visible(QuestionVerifyDialog& d, int panel) { return d.node("question_" + std::to_string(panel))->isVisible(); }
};

using question::kNone;
using question::kRight;
using question::kWrong;

// A history entry of 0 marks a right answer and -1 a wrong one, so "[0,-1]" gives right, wrong and
// two empty marks. Without an id the dialog falls back to question 4, and without a history all
// four marks stay empty.
TEST_F(QuestionVerifyTest, ShowsTheQuestionOfItsIdAndTheHistory) {
  auto d = open(2, "[[1,2],[3,0]]", "[0,-1]");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(visible(*d, i), i == 2) << i;
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kWrong, kNone, kNone}));
  auto none = open(std::nullopt);
  EXPECT_EQ(none->questionId(), 4);
  EXPECT_TRUE(visible(*none, 4));
  EXPECT_EQ(marks(*none), (std::vector<std::string_view>{kNone, kNone, kNone, kNone}));
}

TEST_F(QuestionVerifyTest, TheTimeOfTheLastLoginThroughThePicker) {
  auto d = open(1);
  tapBar(*d, "img_bar_2");
  ASSERT_TRUE(d->pickerOpen());
  // Pages count from zero while the answer counts from one: pages 1, 28 and 2 become month 2, day
  // 29 and option 3. The third label shows the range's text, but only its number is sent.
  pick(*d, {1, 28, 2});  // February, the 29th, 12-18
  EXPECT_FALSE(d->pickerOpen());
  EXPECT_EQ(label(*d, "img_bar_1"), "2");
  EXPECT_EQ(label(*d, "img_bar_2"), "29");
  EXPECT_EQ(label(*d, "img_bar_3"), "12-18");
  confirm(*d);
  ASSERT_EQ(sent.size(), 1u);
  // Both sides are parsed, so the order of the keys and the spacing do not matter.
  EXPECT_EQ(engine::Value::parseJson(sent[0]), engine::Value::parseJson(R"({"month":2,"day":29,"option":3})"));

  // The next picker opens where the last one was left.
  answer(-3, 1, 1);
  tapBar(*d, "img_bar_3");
  auto picker = d->picker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->wheel(1)->getCurrentPageIndex(), 1u);
  EXPECT_EQ(picker->wheel(2)->getCurrentPageIndex(), 28u);
  EXPECT_EQ(picker->wheel(3)->getCurrentPageIndex(), 2u);
}

// Each pair in the parameter becomes one option, in the same order. Page 1 is therefore the second
// pair, and confirming sends that pair, "[3,0]", and not the region's name shown on the bar.
TEST_F(QuestionVerifyTest, RegionOptionsComeFromTheParameter) {
  auto d = open(2, "[[1,2],[3,0]]");
  EXPECT_EQ(d->oneWheelOptions().texts, (std::vector<std::string>{"北京市", "河北省"}));
  tapBar(*d, "img_bar");
  ASSERT_TRUE(d->picker());
  EXPECT_FALSE(d->picker()->wheel(1)->isVisible());
  EXPECT_FALSE(d->picker()->wheel(3)->isVisible());
  EXPECT_EQ(d->picker()->wheelTexts(2), (std::vector<std::string>{"北京市", "河北省"}));
  pick(*d, {1});
  EXPECT_EQ(label(*d, "img_bar"), "河北省");
  confirm(*d);
  EXPECT_EQ(sent, (std::vector<std::string>{"[3,0]"}));
}

// "No game" is a real choice and goes out as "0", which must stay distinct from having picked
// nothing. The first confirm, made before any pick, only brings the toast.
TEST_F(QuestionVerifyTest, NoGameSendsZeroAndNothingChosenSendsNothing) {
  auto d = open(3);
  confirm(*d);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(toasts(), (std::vector<std::string>{"请选择验证答案"}));
  tapBar(*d, "img_bar");
  ASSERT_TRUE(d->picker());
  EXPECT_EQ(d->picker()->wheelTexts(2).front(), "没有游戏");
  EXPECT_GT(d->picker()->wheelTexts(2).size(), 1u);  // the game kinds follow
  pick(*d, {0});
  confirm(*d);
  EXPECT_EQ(sent, (std::vector<std::string>{"0"}));
}

TEST_F(QuestionVerifyTest, QuestionOneNeedsAllThreeBars) {
  auto d = open(1);
  // The text is written straight into the first bar's label without going through the picker,
  // which leaves the other two bars as they were. One filled bar out of three must not be enough
  // to send.
  dynamic_cast<engine::Text*>(d->node("question_1")->findDescendant("img_bar_1")->findDescendant("txt_bar"))
      ->setString("3");
  confirm(*d);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(toasts(), (std::vector<std::string>{"请选择验证答案"}));
}

// The limit is kTapSlide, 10 units: a drag of 12 counts as a slide and opens nothing, while one of
// 6 still counts as a tap.
TEST_F(QuestionVerifyTest, BarsOpenOnTapsNotOnSlides) {
  auto d = open(4);
  auto* bar = d->node("question_4")->findDescendant("img_bar");
  engine::Vec2 c = engine::testing::UiDriver::centreOf(*bar);
  driver.drag(c, c + engine::Vec2{12, 0}, 4);
  driver.advance(0.1);
  EXPECT_FALSE(d->pickerOpen());
  driver.drag(c, c + engine::Vec2{6, 0}, 4);
  driver.advance(0.1);
  EXPECT_TRUE(d->pickerOpen());
  // A second tap while the picker is open opens none.
  auto first = d->picker();
  tapBar(*d, "img_bar");
  EXPECT_EQ(dialogs<QuestionPickUpDialog>().size(), 1u);
  // A tap outside the picker closes it; the bar opens one again.
  driver.tapAt({20, 20});
  driver.advance(0.1);
  EXPECT_FALSE(d->pickerOpen());
  EXPECT_TRUE(first->isClosed());
  tapBar(*d, "img_bar");
  EXPECT_TRUE(d->pickerOpen());
}

// Covers the three ways the block on a second answer ends: a reply, the timeout and a closed login
// connection.
TEST_F(QuestionVerifyTest, OneAnswerInFlight) {
  auto d = open(3);
  tapBar(*d, "img_bar");
  pick(*d, {0});
  confirm(*d);
  // The first answer has had no reply yet, so this confirm is dropped.
  confirm(*d);
  EXPECT_EQ(sent.size(), 1u);
  answer(-3, 1, 3);
  // The reply named the same question, so the earlier pick still stands and can be sent again
  // without opening the picker.
  confirm(*d);
  EXPECT_EQ(sent.size(), 2u);
  // A lost answer blocks confirm for 10 s only.
  driver.advance(9.5);
  confirm(*d);
  EXPECT_EQ(sent.size(), 2u);
  // Each confirm itself advances 0.05 s. The blocked one came 9.55 s after the second answer was
  // sent; with its own step and this one the sum is 10.2 s, just past the limit.
  driver.advance(0.6);
  confirm(*d);
  EXPECT_EQ(sent.size(), 3u);
  // So does a closed login connection.
  ctx->bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, engine::Value("LOBBY_SERVER"), std::string("SOCKET_TCP_CLOSED"));
  // A closed lobby connection says nothing about the login server's reply, so the answer from the
  // last confirm is still in flight and this one is dropped.
  confirm(*d);
  EXPECT_EQ(sent.size(), 3u);
  ctx->bus.sendMsg(MSG_SOCKET_CONNECTION_EVENT, engine::Value("LOGIN_SERVER"), std::string("SOCKET_TCP_CLOSED"));
  confirm(*d);
  EXPECT_EQ(sent.size(), 4u);
}

// A mark is added only when the reply moves on to another question. The right answer to question 1
// is marked on the way to 2, a wrong one that stays on 2 adds nothing, and the wrong one that
// leads to 3 fills the second mark.
TEST_F(QuestionVerifyTest, TheServerLeadsToTheNextQuestion) {
  auto d = open(1, "", "[]");
  answer(0, 1, 2, "[[1,2],[3,0]]");
  EXPECT_EQ(d->questionId(), 2);
  EXPECT_TRUE(visible(*d, 2));
  EXPECT_FALSE(visible(*d, 1));
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kNone, kNone, kNone}));
  EXPECT_EQ(toasts().back(), "问题答案正确！");
  EXPECT_EQ(d->oneWheelOptions().texts, (std::vector<std::string>{"北京市", "河北省"}));

  // The same id again: panel and marks stay; the wrong answer's tip.
  answer(-3, 1, 2, "");
  EXPECT_TRUE(visible(*d, 2));
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kNone, kNone, kNone}));
  // The repeated question came with an empty parameter, yet the regions must remain, or the player
  // would have nothing to choose from.
  EXPECT_EQ(d->oneWheelOptions().texts, (std::vector<std::string>{"北京市", "河北省"}));

  answer(-3, 1, 3, "");
  EXPECT_TRUE(visible(*d, 3));
  EXPECT_EQ(marks(*d), (std::vector<std::string_view>{kRight, kWrong, kNone, kNone}));
  EXPECT_EQ(d->oneWheelOptions().texts.front(), "没有游戏");
  // Wrong answers alone never raise the alert here, since each reply still offered a question.
  EXPECT_EQ(failedAlerts, 0);
}

// The tip is due kBindingTipDelay, 3 s, after the pass. With the 0.05 s spent in the reply, the
// checks fall at 2.85 s and 3.15 s, on either side of it. The tip must come although the dialog is
// already closed by then.
TEST_F(QuestionVerifyTest, APassEndsTheDialogAndTheBindingTipFollows) {
  auto d = open(4);
  answer(0, 0);
  EXPECT_TRUE(d->isClosed());
  EXPECT_EQ(toasts().back(), "验证通过！");
  driver.advance(2.8);
  EXPECT_EQ(bindingTips, 0);
  driver.advance(0.3);
  EXPECT_EQ(bindingTips, 1);
  EXPECT_EQ(exits, 0);
}

// A code other than 0 with no next question is final. The dialog stays open beneath the alert and
// does not close itself.
TEST_F(QuestionVerifyTest, AFailureWithoutANextStepShowsTheAlertOverTheDialog) {
  auto d = open(4);
  answer(-3, 0);
  EXPECT_EQ(failedAlerts, 1);
  EXPECT_FALSE(d->isClosed());
}

// Only ids 1 to 4 have a panel. Both ways to an unknown id are tried, at opening (7) and through a
// reply (9). The counter belongs to the fixture, so it adds up over both dialogs.
TEST_F(QuestionVerifyTest, AnUnknownQuestionCannotBeAnswered) {
  auto d = open(7);
  EXPECT_EQ(failedAlerts, 1);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(visible(*d, i));
  auto e = open(1);
  answer(0, 1, 9);
  EXPECT_EQ(failedAlerts, 2);
}

TEST_F(QuestionVerifyTest, CloseEndsTheAppAndATapOutsideDoesNothing) {
  auto d = open(3);
  driver.tapAt({20, 20});
  driver.advance(0.1);
  EXPECT_FALSE(d->isClosed());
  driver.tapAt(engine::testing::UiDriver::centreOf(*d->node("btn_close")));
  driver.advance(0.1);
  EXPECT_TRUE(d->isClosed());
  EXPECT_EQ(exits, 1);
}

// Goes through the view registry instead of the create helper, so it covers how the message's
// fields reach the dialog: the id, the parameter and the history each arrive under their own key.
// The open flag must drop again on closing.
TEST_F(QuestionVerifyTest, OpenedByTheSceneBaseUnderItsPath) {
  ASSERT_TRUE(fw().registry().hasView(fw().verify().getQuestionPath()));
  ASSERT_TRUE(fw().registry().hasView(QuestionPickUpDialog::kModule));
  scene->accountUnnormalCallback("MSG_ACCOUNT_UNNORMAL",
                                 engine::Value::record({{"m_nVerifyReason", 2},
                                                        {"m_nVerifyType", 3},
                                                        {"m_nQuestID", 2},
                                                        {"m_strQuestPar", "[[1,2],[3,0]]"},
                                                        {"m_strAnswerHistory", "[0]"}}));
  auto opened = dialogs<QuestionVerifyDialog>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->questionId(), 2);
  EXPECT_EQ(opened[0]->history(), (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(fw().verify().isOpenView());
  opened[0]->closeDialog();
  EXPECT_FALSE(fw().verify().isOpenView());
}

// The dialog finds its nodes by name, so a node renamed in the layout would only show as a part
// that does nothing. This test makes such a change fail, and also renders the picture with the
// picker open and searches the log for complaints.
TEST_F(QuestionVerifyTest, RendersWithEveryNodeItNames) {
  auto d = open(1, "", "[0]");
  tapBar(*d, "img_bar_1");
  auto picker = d->picker();
  ASSERT_TRUE(picker);
  for (const char* name : {"show_ver", "q_1", "q_2", "q_3", "q_4", "question_1", "question_2", "question_3",
                           "question_4", "btn_conf", "btn_close"})
    EXPECT_TRUE(d->node(name)) << name;
  for (int i = 1; i <= 4; ++i) {
    auto* panel = d->node("question_" + std::to_string(i));
    std::vector<std::string> bars = i == 1 ? std::vector<std::string>{"img_bar_1", "img_bar_2", "img_bar_3"}
                                           : std::vector<std::string>{"img_bar"};
    for (const auto& bar : bars) {
      auto* b = panel->findDescendant(bar);
      ASSERT_TRUE(b) << i << " " << bar;
      EXPECT_TRUE(dynamic_cast<engine::Text*>(b->findDescendant("txt_bar"))) << i << " " << bar;
    }
  }
  for (const char* name : {"PageView_1", "PageView_2", "PageView_3", "confirm_btn", "close_btn"})
    EXPECT_TRUE(picker->node(name)) << name;
  driver.scene = scene;
  EXPECT_FALSE(driver.renderPNG("question_verify_picker").empty());
  EXPECT_FALSE(log.contains("no frame"));
  EXPECT_FALSE(log.contains("missing"));
}

TEST_F(QuestionVerifyTest, AnswersNeverReachTheLog) {
  auto d = open(2, "[[1,2],[3,0]]");
  tapBar(*d, "img_bar");
  pick(*d, {1});
  confirm(*d);
  // Asserted first, because the log checks below would prove nothing if no answer had gone out.
  // They look for both forms of it, the sent pair and the name on the bar.
  ASSERT_EQ(sent, (std::vector<std::string>{"[3,0]"}));
  EXPECT_FALSE(log.contains("[3,0]"));
  EXPECT_FALSE(log.contains("河北省"));
}

}  // namespace
}  // namespace hall
