/*
 * Opens the bulletin dialog over a board owned by the fixture, drives time and taps through the UI
 * driver, and checks the title list, the pages and the drawn pixels. The dialog tests advance the
 * clock past the 0.3 s after which the pages are built; until then only the titles exist.
 * Selections and itemClicked() count from 1, while list items and pages are indexed from 0. The
 * last test needs no dialog and covers cutting UTF-8 text at a byte count.
 */
#include "app/hall/notice/view/NoticeView.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/RichTextWidgets.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/mail/view/NoticeTypeView.h"
#include "app/hall/notice/control/NoticeController.h"
#include "app/hall/notice/model/Notice.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using engine::Value;

class BulletinList : public testing::ThemedAppUiTest {
 protected:
  // focus goes into the record as FocusType and stays 0 unless a test wants the mark beside the
  // title.
  void addBulletin(std::string guid, int priority, std::string title, std::string content, int focus = 0) {
    board.push_back(Bulletin::create(Value::record({{"guid", std::move(guid)},
                                                     {"priority", priority},
                                                     {"title", std::move(title)},
                                                     {"content", std::move(content)},
                                                     {"FocusType", focus}})));
  }
  // Priorities fall from 50 to 10 in insertion order, so board order and priority order agree and
  // g4 is the fourth title. The first title has 9 characters and the fourth 7, one on each side of
  // the shortening limit, and only g2 carries FocusType 1.
  void fiveBulletins() {
    addBulletin("g1", 50, "春节红包活动开始啦", "<p>第一条</p>");
    addBulletin("g2", 40, "新版本上线公告", "<p>第二条</p>", 1);
    addBulletin("g3", 30, "防沉迷提示", "<p>第三条</p>");
    addBulletin("g4", 20, "七个字的标题呀", "<p>第四条</p>");
    addBulletin("g5", 10, "维护通知", "<p>第五条</p>");
  }
  // The dialog is handed a pointer to the board, so the board must outlive it. An empty guid names
  // no bulletin, and the selection then falls on the first one.
  std::shared_ptr<LobbyBulletinDlg> open(std::string guid = {}) {
    auto dlg = LobbyBulletinDlg::create(fw(), &board, ctx->urlOpener.get(), std::move(guid));
    dlg->showDialog(scene.get());
    return dlg;
  }
  static engine::Node* part(engine::Widget* item, std::string_view name) { return item->findDescendant(name); }
  // Like frameOf(), this dereferences the found part at once after a static cast, so the item must
  // contain a node of that name and type.
  static std::string title(engine::Widget* item) {
    return static_cast<engine::Text*>(part(item, "txt_notice_title"))->getString();
  }
  static std::string frameOf(engine::Widget* item) {
    return static_cast<engine::ImageView*>(part(item, "img_btn"))->picture().name;
  }

  std::vector<std::shared_ptr<Bulletin>> board;
};

TEST_F(BulletinList, TitlesMarksAndTheFirstSelectionAfterThePages) {
  fiveBulletins();
  auto dlg = open();
  engine::ListView* list = dlg->titleList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->getItems().size(), 5u);
  EXPECT_EQ(title(list->getItem(0)), "春节红包活动...") << "9 characters: 6 and an ellipsis";
  EXPECT_EQ(title(list->getItem(3)), "七个字的标题呀") << "7 characters stay whole";
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(part(list->getItem(i), "img_importent_tips")->isVisible(), i == 1) << "the mark on FocusType 1";
  EXPECT_TRUE(dlg->pages().empty()) << "pages follow 0.3 s later";
  // 0.35 s steps just past the 0.3 s delay, so the pages exist from here on.
  driver.advance(0.35);
  ASSERT_EQ(dlg->pages().size(), 5u);
  EXPECT_EQ(dlg->selected(), 1);
  EXPECT_EQ(frameOf(list->getItem(0)), LobbyBulletinDlg::kSelectedFrame);
  EXPECT_EQ(frameOf(list->getItem(1)), LobbyBulletinDlg::kOtherFrame);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dlg->pages()[i]->isVisible(), i == 0);
  EXPECT_FALSE(dlg->node("txt_tips")->isVisible());
  EXPECT_FALSE(dlg->emptyAnimation());

  const std::string png = driver.renderPNG("bulletin_list_five");
  ASSERT_FALSE(png.empty());
  // The selected frame is orange, the others cyan.
  auto colourAt = [&](std::size_t i) {
    engine::Node* btn = part(list->getItem(i), "img_btn");
    return driver.readPixel(btn->convertToWorldSpace({20, btn->getContentSize().height / 2}));
  };
  // The checks compare channels instead of exact colours: red must lead blue by more than 60 in
  // the selected frame, and blue must lead red by more than 40 in the other.
  const engine::Color4B first = colourAt(0), second = colourAt(1);
  EXPECT_GT(first.r, first.b + 60) << "orange";
  EXPECT_GT(second.b, second.r + 40) << "cyan";

  // A tap on the third title shows its page.
  driver.tapAt(engine::testing::UiDriver::centreOf(*part(list->getItem(2), "img_btn")));
  EXPECT_EQ(dlg->selected(), 3);
  EXPECT_TRUE(dlg->pages()[2]->isVisible());
  EXPECT_FALSE(dlg->pages()[0]->isVisible());
  EXPECT_EQ(frameOf(list->getItem(0)), LobbyBulletinDlg::kOtherFrame);
}

TEST_F(BulletinList, AnEmptyBoardShowsItsTipAndAnimation) {
  auto dlg = open();
  driver.advance(0.4);
  EXPECT_TRUE(dlg->node("txt_tips")->isVisible());
  EXPECT_EQ(static_cast<engine::Text*>(dlg->node("txt_tips"))->getString(), "当前没有最新公告了耶");
  EXPECT_TRUE(dlg->node("bg1")->isVisible());
  EXPECT_FALSE(dlg->node("layout_inforSC_bg")->isVisible());
  // Asserted because the lines below dereference the animation.
  ASSERT_TRUE(dlg->emptyAnimation());
  EXPECT_EQ(dlg->emptyAnimation()->getParent(), dlg->node("img_bg"));
  EXPECT_TRUE(dlg->pages().empty());
  ASSERT_FALSE(driver.renderPNG("bulletin_list_empty").empty());
  // The animation's board is drawn over the paper, its ink darker than it.
  const engine::Vec2 mid = dlg->emptyAnimation()->convertToWorldSpace({0, 0});
  // Samples a 120 by 80 area around the animation's origin in steps of 2, which is 60 times 40 or
  // 2400 points, and counts those with red below 170 and blue below 120. More than 30 hits pass,
  // so small changes in the drawing do not fail the test.
  int ink = 0;
  for (float y = mid.y - 40; y < mid.y + 40; y += 2)
    for (float x = mid.x - 60; x < mid.x + 60; x += 2) {
      engine::Color4B p = driver.readPixel({x, y});
      ink += p.r < 170 && p.b < 120;
    }
  EXPECT_GT(ink, 30) << "the empty-board animation shows";
}

TEST_F(BulletinList, TheCallerNamesTheFirstBulletinByGuidThroughTheRegistry) {
  fiveBulletins();
  // The controller is dereferenced on the next line, so it has to be created first.
  ctx->globals.createMissing(*ctx);
  auto& stored = ctx->globals.GlobalBulletinController->getBulletinList();
  // stored is a reference, so the assignment fills the controller's own list instead of a local
  // copy.
  stored = board;
  auto dlg = std::dynamic_pointer_cast<LobbyBulletinDlg>(fw().registry().createView(LobbyBulletinDlg::kModule, Value("g4")));
  ASSERT_TRUE(dlg);
  dlg->showDialog(scene.get());
  driver.advance(0.35);
  EXPECT_EQ(dlg->selected(), 4);
  EXPECT_TRUE(dlg->pages()[3]->isVisible());
}

TEST_F(BulletinList, ALongPageScrollsAndOnlyWebLinksOpen) {
  std::string body;
  for (int i = 0; i < 30; ++i) body += "<p>第" + std::to_string(i) + "行内容</p>";
  // The link stands in the first paragraph, where firstLine() aims; the 30 lines after it make the
  // page taller than its view.
  addBulletin("web", 2, "长公告", "<p><a href=\"https://example.com/a\">官网链接</a></p>" + body);
  addBulletin("file", 1, "本地", "<p><a href=\"file:///etc/passwd\">本地文件</a></p>");
  auto dlg = open();
  driver.advance(0.35);
  ASSERT_EQ(dlg->pages().size(), 2u);
  BulletinDetail& page = *dlg->pages()[0];
  auto* view = dynamic_cast<engine::ListView*>(page.node("listview"));
  ASSERT_TRUE(view && page.textArea());
  EXPECT_GT(page.textArea()->getSizeHeight(), view->getContentSize().height) << "taller than its view";
  // The text is the list's first item, and its item must be exactly as tall as the text for
  // scrolling to reach the last line.
  EXPECT_FLOAT_EQ(view->getItems().at(0)->getContentSize().height, page.textArea()->getSizeHeight());
  EXPECT_FALSE(driver.renderPNG("bulletin_detail_long").empty());
  // The first line of each page, where its text is drawn.
  auto firstLine = [](BulletinDetail& p) { return p.textArea()->convertToWorldSpace({60, BulletinDetail::kTextHeight - 20}); };
  driver.tapAt(firstLine(page));
  // The second page stays hidden until it is selected, so this must come before the tap on its
  // link.
  dlg->itemClicked(2);
  driver.tapAt(firstLine(*dlg->pages()[1]));
  // Both links were tapped, but only the https address reaches the browser; the file link leaves
  // one log entry instead.
  EXPECT_EQ(browser->opened, (std::vector<std::string>{"https://example.com/a"}));
  EXPECT_EQ(log.count("link refused"), 1u);
}

TEST(SubUTF8String, NeverCutsACharacter) {
  struct Case {
    const char* text;
    std::size_t n;
    const char* out;
  };
  // The limit counts bytes, and a cut inside a character moves on to that character's end. 春 takes
  // 3 bytes in UTF-8, so limits of 3 and 1 both give it whole, and 2 bytes of "a春" reach into 春
  // and keep it. A limit past the end returns the full text.
  const Case cases[] = {{"abc", 5, "abc"}, {"abc", 2, "ab"}, {"春节", 3, "春"}, {"春节", 1, "春"}, {"a春", 2, "a春"}};
  for (const Case& c : cases) EXPECT_EQ(SubUTF8String(c.text, c.n), c.out) << c.text << " " << c.n;
}

}  // namespace
}  // namespace hall
