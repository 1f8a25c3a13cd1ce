/*
 * Checks the pop-up bulletin in two ways: that its cleaned text is really drawn on the paper, by
 * counting dark pixels per line, and that closing it shrinks the waiting list and announces the
 * next entry. The second test listens on the message bus and shares one controller between two
 * dialogs closed in turn.
 */
#include "app/hall/notice/view/PopNoticeView.h"

#include <gtest/gtest.h>

#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Value;

class PopUp : public testing::ThemedAppUiTest {};

TEST_F(PopUp, ATwoLineTextShowsInsideItsPaper) {
  // The dialog gets info() of a Bulletin, not this raw record, since it reads the capitalised keys
  // "Title", "Content" and "Guid".
  Bulletin b(Value::record({{"guid", "p"},
                            {"title", "<b>系统公告</b>"},
                            {"content", "<font color='red'>新版本已上线</font><br>每天登录签到可领取&nbsp;大礼包"}}));
  auto dlg = PopBulletinDlg::create(fw(), b.info());
  dlg->showDialog(scene.get());
  driver.advance(0.3);
  auto* content = dynamic_cast<engine::Text*>(dlg->node("content"));
  auto* title = dynamic_cast<engine::Text*>(dlg->node("title"));
  ASSERT_TRUE(content && title);
  EXPECT_EQ(title->getString(), "系统公告");
  EXPECT_EQ(content->getString(), "新版本已上线\n每天登录签到可领取 大礼包");
  ASSERT_FALSE(driver.renderPNG("pop_up_two_lines").empty());
  // Dark glyph pixels on both line bands of the paper, none below them.
  engine::Node* paper = dlg->node("img_paper");
  ASSERT_TRUE(paper);
  const engine::Vec2 top = content->convertToWorldSpace({0, content->getContentSize().height});
  // Counts dark samples in a strip 400 units wide between two heights, taking every row and every
  // second column.
  auto darkIn = [&](float y0, float y1) {
    int n = 0;
    for (float y = y0; y < y1; y += 1)
      for (float x = top.x; x < top.x + 400; x += 2) {
        engine::Color4B p = driver.readPixel({x, y});
        n += p.r < 140 && p.g < 110 && p.b < 90;
      }
    return n;
  };
  // 26 times 1.3 gives a line of 33.8, so the two lines end 67.6 below the top of the text. The
  // blank check starts at 2.5 lines, 84.5 below, leaving half a line of margin.
  const float line = 26 * 1.3f;
  EXPECT_GT(darkIn(top.y - line, top.y), 30) << "the first line";
  EXPECT_GT(darkIn(top.y - 2 * line, top.y - line), 30) << "the second line";
  EXPECT_EQ(darkIn(top.y - 5 * line, top.y - 2.5f * line), 0) << "nothing more";
}

TEST_F(PopUp, ClosingRemovesItsBulletinAndAnnouncesTheNext) {
  ctx->globals.createMissing(*ctx);
  BulletinController& store = *ctx->globals.GlobalBulletinController;
  store.getAutoBulletinList() = {Bulletin::create(Value::record({{"guid", "a"}, {"priority", 9}})),
                                 Bulletin::create(Value::record({{"guid", "b"}, {"priority", 5}}))};
  MsgOwner owner;
  std::vector<std::string> announced;
  ctx->bus.addMsgCallBack(owner, MSG_SHOW_LOBBY_BULLETIN_DLG, [&](std::string_view, const MsgArgs& a) {
    announced.push_back(a.empty() ? "" : a[0].getString("Guid"));
  });
  // The dialog takes the front entry's record, so closing it must remove "a" and announce "b".
  auto first = PopBulletinDlg::create(fw(), store.getAutoBulletinList()[0]->info(), &store, &ctx->bus);
  first->showDialog(scene.get());
  driver.tap("btn_close");
  EXPECT_EQ(announced, (std::vector<std::string>{"b"}));
  ASSERT_EQ(store.getAutoBulletinList().size(), 1u);
  // The last one closed by its backdrop: nothing more to announce.
  auto last = PopBulletinDlg::create(fw(), store.getAutoBulletinList()[0]->info(), &store, &ctx->bus);
  last->showDialog(scene.get());
  // closeDialog() is called directly, which shows that the close chain does not depend on the
  // button's handler.
  last->closeDialog();
  EXPECT_TRUE(store.getAutoBulletinList().empty());
  // Still the single "b" from the first close: an emptied list sends no message.
  EXPECT_EQ(announced.size(), 1u);
}

}  // namespace
}  // namespace hall
