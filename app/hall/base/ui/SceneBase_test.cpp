/*
 * Presses the back key, moves the clock and raises network changes on a test scene, then checks
 * who reacted. The back key tests set up dialogs and pages, press the key and read the dialog's
 * parent, the stack size and a counter raised by the scene's handler, so they see both the step
 * that ran and the one that must not. The remaining tests cover the network callback, the music
 * file and the dialogs opened by an account answer. Scene, stack, framework and driver come from
 * the shared fixture.
 */
#include "app/hall/base/ui/SceneBase.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/ConnectionUtil.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/ErrorGuard.h"

namespace hall {
namespace {

using testing::TestDialog;
using testing::TestPage;

class BackKeyTest : public testing::UiFrameworkTest {
 protected:
  // Runs of the scene's own back handler. It stays at 0 until withHandler has been called, so a
  // check for 0 only means something after that call.
  int handled = 0;
  void SetUp() override {
    UiFrameworkTest::SetUp();
  }
  // Not part of SetUp, because the two-page test first needs a scene without a handler to see the
  // log line.
  void withHandler() {
    scene->registBackClickHandler([this] { ++handled; });
  }
  void back() { driver.pressKey(engine::KeyCode::Back); }
};

TEST_F(BackKeyTest, OneDialogIsClosedUnlessItRefuses) {
  auto d = dialog();
  d->showDialog();
  d->setBackBtnEnable(false);
  back();
  EXPECT_TRUE(d->getParent());
  d->setBackBtnEnable(true);
  back();
  EXPECT_FALSE(d->getParent());
  EXPECT_TRUE(scene->getDialogs().empty());
}

TEST_F(BackKeyTest, TwoPagesGoToTheScenesOwnHandler) {
  pushNow("1");
  pushNow("2");
  // Two pages are not more than two, so the base step is skipped. With no handler yet, the press
  // leaves only the log line.
  back();
  EXPECT_TRUE(log.contains(std::string(SceneBase::kNoBackHandler)));
  EXPECT_EQ(stack().size(), 2u);
  withHandler();
  back();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(stack().size(), 2u);
}

TEST_F(BackKeyTest, ThreePagesPopTheTopUnlessItRefusesOrATransitionRuns) {
  pushNow("1");
  pushNow("2");
  auto top = pushNow("3");
  withHandler();
  top->setBackBtnEnable(false);
  back();
  EXPECT_EQ(stack().size(), 3u);
  top->setBackBtnEnable(true);
  back();
  EXPECT_EQ(stack().size(), 2u);
  EXPECT_EQ(handled, 0);
}

TEST_F(BackKeyTest, NothingWhileTheBlockerIsUp) {
  pushNow("1");
  pushNow("2");
  // Animated on purpose: with three pages listed the press would pop one, so only the blocker can
  // explain that nothing happens.
  stack().pushStackLayer(page("3"), ani(STACKANI::BOTTOM_TO_TOP));
  ASSERT_TRUE(fw.transParentDlg());
  withHandler();
  back();
  EXPECT_EQ(stack().size(), 3u);
  EXPECT_EQ(handled, 0);
  // 0.2 s outlasts the 0.15 s push, so the blocker is down and the same key now pops.
  driver.advance(0.2);
  back();
  EXPECT_EQ(stack().size(), 2u);
}

TEST_F(BackKeyTest, NothingWhileALoadingDialogIsRecorded) {
  auto other = dialog();
  other->showDialog();
  auto loading = dialog();
  loading->setTopDialog();
  loading->setBackBtnEnable(false);
  loading->showDialog();
  fw.setLoadingDialog(loading);
  back();
  EXPECT_TRUE(other->getParent());
  EXPECT_TRUE(loading->getParent());
  // Closes the dialog as well as forgetting it, which leaves the other dialog as the newest entry
  // for the next press.
  fw.removeLoadingDialog();
  EXPECT_FALSE(loading->getParent());
  EXPECT_FALSE(fw.hasLoadingDialog());
  back();
  EXPECT_FALSE(other->getParent());
}

TEST_F(BackKeyTest, ARefusingDialogShieldsAnOlderPage) {
  pushNow("1");
  pushNow("2");
  pushNow("3");
  auto d = dialog();
  d->setBackBtnEnable(false);
  d->showDialog();
  // The dialog is the newest entry, and its refusal ends the step: the press is not handed down to
  // the third page.
  back();
  EXPECT_TRUE(d->getParent());
  EXPECT_EQ(stack().size(), 3u);
}

TEST_F(BackKeyTest, ADialogGoneWithItsPageNoLongerCounts) {
  withHandler();
  pushNow("1");
  pushNow("2");
  auto third = pushNow("3");
  auto d = dialog();
  d->setParentStacklayer(third);
  d->showDialog();
  EXPECT_EQ(d->getParent(), third.get());
  std::weak_ptr<ZxrDialog> weak = d;
  // The test's own references to dialog and page must both go, or the weak pointer could not
  // expire.
  d.reset();
  stack().popStackLayer();
  third.reset();
  driver.advance(0.05);
  ASSERT_TRUE(weak.expired()) << "went with its page";
  back();
  EXPECT_EQ(handled, 1) << "two pages and no live dialog: the scene's handler";
  EXPECT_EQ(stack().size(), 2u);
}

TEST_F(BackKeyTest, OffForGoodWithTheFlag) {
  auto d = dialog();
  d->showDialog();
  scene->setBackEventFlag(false);
  back();
  EXPECT_TRUE(d->getParent());
}

TEST_F(BackKeyTest, TheNewestSceneBaseTakesTheNetworkCallbackWeakly) {
  ConnectionUtil connection(driver.director.eventDispatcher());
  fw.setConnection(&connection);
  auto first = makeScene("first");
  auto second = makeScene("second");
  connection.onDisconnected();
  EXPECT_TRUE(first->network.empty());
  EXPECT_EQ(second->network, std::vector<std::string>{"NETWORK_DISCONNECTED_EVENT"});
  // The callback is not handed back: after the second scene is gone the first still hears nothing.
  second.reset();
  connection.onConnected();  // its scene is gone: nothing
  EXPECT_TRUE(first->network.empty());
  // The connection is a local of this test, so the framework must let go of its pointer before the
  // test returns.
  fw.setConnection(nullptr);
}

TEST_F(BackKeyTest, MusicFollowsTheSwitchWithTheScenesFile) {
  scene->setMusicPath("audio/x.mp3");
  scene->onMusicStatusChanged();
  ASSERT_FALSE(audio().calls().empty());
  EXPECT_EQ(audio().currentMusic(), "audio/x.mp3");
  EXPECT_TRUE(audio().musicLoops());
  EXPECT_EQ(scene->getSoundPath(), "audio/click_audio.mp3");
}

struct VerifyCase {
  int reason, type;
  const char* path;  // "" when nothing opens
  const char* params;
};

TEST_F(BackKeyTest, AccountProtectionOpensTheDialogTheAnswerAsksFor) {
  std::vector<std::string> opened;
  for (std::string path : {"app.hall.login.view.AccFrozenView", "app.hall.login.view.PhoneNumLoginView",
                           "app.hall.login.view.QuestionLoginView"})
    fw.registry().registerView(path, [&, path](const engine::Value& p) {
      // Path and dumped record are joined so that one comparison checks both the chosen view and
      // what it was given.
      opened.push_back(path + " " + p.dump());
      return std::make_shared<TestDialog>(fw);
    });
  const VerifyCase cases[] = {
      {1, 0, "app.hall.login.view.AccFrozenView", R"("138")"},
      {2, 1, "app.hall.login.view.PhoneNumLoginView", R"({"type":1,"phone":"138"})"},
      {2, 2, "app.hall.login.view.PhoneNumLoginView", R"({"type":3})"},
      {2, 3, "app.hall.login.view.QuestionLoginView", R"({"id":7,"par":"p","result":"r"})"},
      {3, 1, "", ""},
  };
  for (const auto& c : cases) {
    // Labels a failure with both numbers: reason 2 and type 3 show as 23.
    SCOPED_TRACE(c.reason * 10 + c.type);
    opened.clear();
    // Starts the round with the flag down, so the check after the call proves that the call raised
    // it.
    fw.verify().updateOpenView(false);
    scene->accountUnnormalCallback("MSG_ACCOUNT_UNNORMAL",
                                   engine::Value::record({{"m_nVerifyReason", c.reason},
                                                          {"m_nVerifyType", c.type},
                                                          {"m_strPhone", "138"},
                                                          {"m_nQuestID", 7},
                                                          {"m_strQuestPar", "p"},
                                                          {"m_strAnswerHistory", "r"}}));
    EXPECT_TRUE(fw.verify().isOpenView());
    if (!*c.path) {
      EXPECT_TRUE(opened.empty());
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string(c.path) + " " + c.params);
    auto dialogs = scene->getDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    // Also empties the scene's list, which the next round needs to count exactly one dialog.
    dialogs[0]->closeDialog();
    EXPECT_FALSE(fw.verify().isOpenView()) << "the close lowers the flag";
  }
}

}  // namespace
}  // namespace hall
