// Bulletins of the local hall server reach the real client: after a guest's
// hall login the three pop-ups open one at a time, highest priority first,
// each after the player closes the one before; the marquee then rolls.
#include <gtest/gtest.h>

#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/horseLamp/view/horseLampUI.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/view/PopNoticeView.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/ui/Text.h"
#include "tools/devserver/BulletinWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"

namespace hall {
namespace {

namespace bulletins = devserver::bulletins;
using engine::Value;

// Fixture whose hall login brings the default notice: five board bulletins, two rolling notices
// and three pop-ups in one push. The tests compare the client's lists and dialogs with those
// entries.
class BulletinLoopback : public testing::HallLoopbackTest<> {
 protected:
  BulletinLoopback() {
    // Set in the constructor, before a test body can call enterHall(), so the login already
    // carries the bulletins.
    world->setAfterHallLogin([](std::int64_t) { return bulletins::afterHallLogin(); });
  }
  // Only dialogs still open count, since a closed one may remain in the hall's list. The shared
  // pointers keep the results alive while a test taps and pumps frames.
  std::vector<std::shared_ptr<PopBulletinDlg>> popUps(TotalScene& hall) const {
    std::vector<std::shared_ptr<PopBulletinDlg>> out;
    for (auto& d : hall.getDialogs())
      if (auto p = std::dynamic_pointer_cast<PopBulletinDlg>(d); p && !p->isClosed()) out.push_back(p);
    return out;
  }
  BulletinController& store() { return *ctx->globals.GlobalBulletinController; }
};

TEST_F(BulletinLoopback, PopUpsOpenHighestFirstEachAfterTheLastIsClosedThenTheMarqueeRolls) {
  TotalScene* hall = enterHall();
  ASSERT_TRUE(hall);
  ASSERT_TRUE(pumpUntil([&] { return !popUps(*hall).empty(); }, 100));
  // One push of ten entries is split by kind: the board holds five and the roll list two, while
  // the three pop-ups go to a list of their own.
  EXPECT_EQ(store().getBulletinList().size(), 5u);
  EXPECT_EQ(store().getRollNoticeList().size(), 2u);
  std::vector<std::string> opened;
  for (int i = 0; i < 3; ++i) {
    // Gives the next dialog time to open after the previous close. Exactly one is then required,
    // so two opening together fail as well as none.
    frame(0.2);
    auto shown = popUps(*hall);
    ASSERT_EQ(shown.size(), 1u) << "one at a time";
    opened.push_back(shown[0]->guid());
    // The first dialog is pop-9, whose title is sent inside a bold tag; the window has to show the
    // bare text.
    if (i == 0) {
      auto* title = dynamic_cast<engine::Text*>(shown[0]->node("title"));
      ASSERT_TRUE(title);
      EXPECT_EQ(title->getString(), "系统公告") << "markup cleaned";
    }
    driver.tapAt(engine::testing::UiDriver::centreOf(*shown[0]->node("btn_close")));
    frame(0.1);
  }
  // The server sends them in the order 5, 9, 1, so this order can only come from sorting by
  // priority.
  EXPECT_EQ(opened, (std::vector<std::string>{"pop-9", "pop-5", "pop-1"}));
  EXPECT_TRUE(popUps(*hall).empty());
  EXPECT_TRUE(store().getAutoBulletinList().empty());
  ASSERT_TRUE(pumpUntil([&] { return hall->getChildByTag(555555) != nullptr; }, 40)) << "the marquee, 2 s steps";
  EXPECT_TRUE(hall->getChildByTag(555555)->isVisible());
}

TEST_F(BulletinLoopback, ARepeatedPushOpensNoSecondDialogAndABrokenEntryIsSkipped) {
  TotalScene* hall = enterHall();
  ASSERT_TRUE(hall);
  ASSERT_TRUE(pumpUntil([&] { return popUps(*hall).size() == 1; }, 100));
  // One push mixes a repeat of the open pop-up, text that isn't JSON, an add, a delete and a
  // modify. The broken entry stands second, so the later ones prove that the client carries on
  // after it.
  bulletins::push(server.hall(), {bulletins::entry(bulletins::popUp("pop-9", 9, "系统公告", "再次推送"), bulletins::kAdd, 1),
                                  bulletins::malformed("{\"guid\": broken"),
                                  bulletins::entry(bulletins::boardBulletin("board-6", 60, "新公告", "<p>内容</p>")),
                                  bulletins::entry(Value::record({{"guid", "board-3"}}), bulletins::kDelete),
                                  bulletins::entry(bulletins::boardBulletin("board-2", 99, "春节活动（更新）", "<p>新</p>"),
                                                   bulletins::kModify)});
  ASSERT_TRUE(pumpUntil([&] { return store().getBulletinByID("board-6") != nullptr; }, 50));
  frame(0.2);
  EXPECT_EQ(popUps(*hall).size(), 1u) << "the waiting pop-up is already open";
  // Still the three from the login: the repeated guid doesn't add a fourth, and the open pop-up
  // stays listed until it is closed.
  EXPECT_EQ(store().getAutoBulletinList().size(), 3u);
  ASSERT_EQ(store().getBulletinList().size(), 5u) << "one added, one deleted";
  // The modify raised its priority from 40 to 99, above board-6 with 60, so it has moved to the
  // front.
  EXPECT_EQ(store().getBulletinList().front()->guid(), "board-2");
  EXPECT_EQ(Bulletin::textOf(store().getBulletinList().front()->getTitle()), "春节活动（更新）");
  EXPECT_FALSE(store().getBulletinByID("board-3"));

  // A full list of 1024 entries comes through the codec whole (small ones:
  // the settle waits for the server's writes, and the client reads each
  // frame).
  std::vector<Value> many;
  // Each entry has only a guid, distinct for each index, so none is merged with another and the
  // message stays small.
  for (std::size_t i = 0; i < bulletins::kMaxEntries; ++i)
    many.push_back(bulletins::entry(Value::record({{"guid", "m" + std::to_string(i)}})));
  bulletins::push(server.hall(), std::move(many));
  // The board stops at its own limit however many entries arrive, and the bulletins already there
  // aren't pushed out to make room.
  ASSERT_TRUE(pumpUntil([&] { return store().getBulletinList().size() == BulletinController::kMaxBulletins; }, 50));
  EXPECT_TRUE(store().getBulletinByID("board-2")) << "the board keeps what it had";
}

TEST(PopBulletinText, TrimText) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only a lower-case br becomes a line break; the upper-case one is dropped like other tags. A
  // non-breaking space entity turns into a space, the ampersand entity stays as it is, and a lone
  // less-than sign isn't taken for a tag. In the last case the plain space and the entity give two
  // spaces before the break.
  const Case cases[] = {
      {"<b>春节</b><br>快乐", "春节\n快乐"},
      {"a&nbsp;b", "a b"},
      {"a&amp;b", "a&amp;b"},
      {"one<BR>two", "onetwo"},
      {"1 < 2", "1 < 2"},
      {"<font color='red'>红</font> &nbsp;<br>", "红  \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PopBulletinDlg::trimText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace hall
