/*
 * Builds the widgets on a test framework and checks them by their stored values, by pixels read
 * back from a rendered frame, and by simulated taps and drags. Tests that read pixels first put
 * the node into the scene and render it, since the counts are taken from that frame. Links end in
 * an opener that records addresses instead of starting a browser, so the size of its list tells
 * whether a tap got through.
 */
#include "app/hall/base/ui/RichTextWidgets.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/RichMarkup.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "native/UrlOpener.h"

namespace hall {
namespace {

// Records every address it is handed, openable or not.
struct RecordingOpener final : native::UrlOpener {
  // Reports success, so the widget takes the browser as started. It filters nothing itself: an
  // address missing from the list was stopped by the widget.
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

class RichTextWidgetsTest : public testing::UiFrameworkTest {
 protected:
  // The test framework builds a new fixture for each test, so the list starts empty every time.
  RecordingOpener opener;

  // Pixels of the frame inside a world rectangle that match.
  int count(engine::Rect r, const std::function<bool(engine::Color4B)>& match, float* meanX = nullptr) {
    // Samples one point per unit, starting at the rectangle's origin.
    int n = 0;
    double sx = 0;
    for (float y = r.origin.y; y < r.origin.y + r.size.height; y += 1)
      for (float x = r.origin.x; x < r.origin.x + r.size.width; x += 1)
        if (match(driver.readPixel({x, y}))) ++n, sx += x;
    // Without a match the mean is 0 instead of a division by zero, so check the count before
    // comparing means.
    if (meanX) *meanX = n ? float(sx / n) : 0;
    return n;
  }
  // Loose limits, because glyph edges blend with the background. The two tests cannot both match:
  // red needs green below 90, white needs it above 200.
  static bool red(engine::Color4B c) { return c.r > 180 && c.g < 90 && c.b < 90; }
  static bool white(engine::Color4B c) { return c.r > 200 && c.g > 200 && c.b > 200; }
};

TEST_F(RichTextWidgetsTest, RichLabelShowsColouredRunsInPlace) {
  auto label = RichLabel::create(fw, {.text = "[color=#ff0000]红色的字[/color]白色的字", .width = 600, .height = 60,
                                      .fontSize = 40});
  ASSERT_TRUE(label);
  // The third element is the empty run in front of the opening tag.
  EXPECT_EQ(label->box().elementCount(), 3u);
  // Eight Chinese characters at full width and no ASCII outside the brackets: 8 * 40 = 320.
  EXPECT_FLOAT_EQ(label->getTextWidth(), 40 * 8);
  label->setPosition(100, 400);
  scene->addChild(label);
  ASSERT_FALSE(driver.renderPNG("rich_label_runs").empty());
  float redX = 0, whiteX = 0;
  engine::Rect area{{100, 400}, {600, 60}};
  EXPECT_GT(count(area, red, &redX), 50);
  EXPECT_GT(count(area, white, &whiteX), 50);
  EXPECT_LT(redX, whiteX) << "the red run comes first";
}

TEST_F(RichTextWidgetsTest, RichLabelDefaultsWidenByTheAsciiCharacters) {
  auto label = RichLabel::create(fw, {.text = "ab中"});
  // Two ASCII characters at the default size 30 widen the 1280 screen by 30; the Chinese one adds
  // nothing.
  EXPECT_FLOAT_EQ(label->getContentSize().width, 1280 + 2 * 30 / 2.0f);
  EXPECT_FLOAT_EQ(label->getContentSize().height, 1);
  label->setText("changed");
  label->setFontSize(10);
  EXPECT_EQ(label->box().elementCount(), 1u) << "setters only store";
}

TEST_F(RichTextWidgetsTest, ColorLabelTakesTheFirstColourAndMeasuresWithoutTags) {
  auto label = ColorLabel::create(fw, {.text = R"(<font color="#ff0000">词</font>&nbsp;<b>b</b>)", .width = 400,
                                       .height = 40, .fontSize = 30});
  EXPECT_EQ(label->getString(), "词 <b>b</b>");
  EXPECT_EQ(label->getTextColor(), (engine::Color3B{255, 0, 0}));
  // The measured text keeps the entity as written, while the string on screen has a space in its
  // place and still shows the <b> tags.
  auto probe = engine::Text::create(driver.ui, "词&nbsp;b", "黑体", 30);
  EXPECT_FLOAT_EQ(label->getTextWidth(), probe->getAutoRenderSize().width);
  auto second = ColorLabel::create(fw, {.text = "x", .lineNum = 3});
  EXPECT_EQ(second->getString(), "\n\nx");
}

TEST_F(RichTextWidgetsTest, TextAreaLaysOutLinesDownFromItsTop) {
  auto area = ColorTextArea::create(fw, &opener,
                                    {.text = "<p>第一段</p><p>second<br>third</p>", .width = 800, .height = 400,
                                     .fontSize = 20});
  // The lines are the first paragraph, "second", "third" and the empty piece after the last
  // "</p>".
  ASSERT_EQ(area->lines().size(), 4u);
  EXPECT_FLOAT_EQ(area->lines()[0]->getPosition().y, 400);
  // The first paragraph is 9 bytes long and takes one line of 33, so the next label hangs from
  // 367.
  EXPECT_FLOAT_EQ(area->lines()[1]->getPosition().y, 400 - 1.65f * 20);
  EXPECT_FLOAT_EQ(area->getSizeHeight(), 4 * 1.65f * 20);
  EXPECT_EQ(area->getContentSize(), (engine::Size{800, 400}));
  area->setText("");
  // Empty text still gives one empty line, which takes the height of a normal one.
  ASSERT_EQ(area->lines().size(), 1u);
  EXPECT_FLOAT_EQ(area->getLineNum(), 1.65f * 20);
  EXPECT_EQ(area->getChildrenCount(), 1u) << "earlier lines removed";
}

TEST_F(RichTextWidgetsTest, TextAreaWebSizesAndLongLines) {
  auto area = ColorTextArea::create(fw, nullptr,
                                    {.text = R"(<font size="3">web</font><br><font size="9">nine</font>)",
                                     .width = 800, .height = 400, .fontSize = 20, .isWebSize = true});
  ASSERT_EQ(area->lines().size(), 2u);
  EXPECT_FLOAT_EQ(area->lines()[0]->getFontSize(), 16.0f / 12 * 20);
  EXPECT_FLOAT_EQ(area->lines()[1]->getFontSize(), 20);
  // A line past 10 bytes that is three area widths wide takes three lines.
  std::string wide(60, 'W');
  auto narrow = ColorTextArea::create(fw, nullptr, {.text = wide, .width = 100, .height = 400, .fontSize = 20});
  // The width of the text depends on the font, so the expected count is worked out from the
  // measured width. The check for more than two makes sure the text really wraps.
  const int lines = markup::areaAdvance(wide, narrow->lines()[0]->getTextWidth(), 100);
  EXPECT_GT(lines, 2);
  EXPECT_FLOAT_EQ(narrow->getSizeHeight(), float(lines) * 1.65f * 20);
}

TEST_F(RichTextWidgetsTest, TextAreaRendersItsBody) {
  auto area = ColorTextArea::create(
      fw, nullptr,
      {.text = R"(<p><font color="#ff0000">公告标题</font></p><p>正文第一行<br>正文第二行</p>)", .width = 900,
       .height = 300, .fontSize = 32});
  area->setPosition(100, 200);
  scene->addChild(area);
  ASSERT_FALSE(driver.renderPNG("color_text_area").empty());
  // The area's top is at 200 + 300 = 500 and a line at size 32 takes 52.8, so the title lies
  // between about 447 and 500. The two body lines follow down to about 342, inside the second
  // rectangle.
  EXPECT_GT(count({{100, 440}, {400, 60}}, red), 50) << "the red title at the top";
  EXPECT_GT(count({{100, 330}, {400, 110}}, white), 50) << "white body lines below it";
}

TEST_F(RichTextWidgetsTest, LinkTapOpensHttpAddressesOnly) {
  auto make = [&](const std::string& href) {
    // Clears the area of the previous step, so that only the newest link can answer the tap.
    scene->removeAllChildren();
    auto area = ColorTextArea::create(fw, &opener,
                                      {.text = "<a href=\"" + href + "\">打开链接</a>", .width = 600, .height = 200,
                                       .fontSize = 30});
    area->setPosition(100, 300);
    scene->addChild(area);
    return area;
  };
  // The area spans y 300 to 500, so this point is 20 below its top and 30 in from its left edge,
  // on the first line.
  const engine::Vec2 onText{130, 480};
  make("https://example.com/page?a=1");
  driver.tapAt(onText);
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], "https://example.com/page?a=1");

  // Exactly the slop, which already counts as a drag; the 29 below is the longest whole step that
  // still opens.
  driver.drag(onText, onText + engine::Vec2{30, 0});
  EXPECT_EQ(opener.opened.size(), 1u) << "a 30-point drag opens nothing";
  driver.drag(onText, onText + engine::Vec2{0, 29});
  EXPECT_EQ(opener.opened.size(), 2u) << "under 30 points is a tap";

  // A touch the system takes away is no tap, however short.
  driver.touchDown(onText);
  driver.touchCancel(onText);
  EXPECT_EQ(opener.opened.size(), 2u) << "a cancelled touch opens nothing";
  // Starts at y 520, above the area's top of 500. The line never claims this touch, so a release
  // on the text does nothing.
  driver.touchDown(onText + engine::Vec2{0, 40});
  driver.touchUp(onText);
  EXPECT_EQ(opener.opened.size(), 2u) << "begun off the line";

  // Each address is built into a real link line and tapped, so the refusal under test is the one
  // made when the touch ends. The last two have a missing colon and no host.
  for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "http//broken", "https://"}) {
    make(bad);
    driver.tapAt(onText);
    EXPECT_EQ(opener.opened.size(), 2u) << bad;
  }
}

TEST_F(RichTextWidgetsTest, LinesWithoutLinksTakeNoTouches) {
  auto area = ColorTextArea::create(fw, &opener, {.text = "plain", .width = 600, .height = 200});
  // A touch handler is attached only to lines that carry an address.
  EXPECT_FALSE(area->lines()[0]->isTouchEnabled());
}

}  // namespace
}  // namespace hall
