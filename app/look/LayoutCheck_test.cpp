/*
 * Plants small faulty layouts in a temporary folder, runs the checks on them and searches the
 * reported lines for the expected layout, node and wording. The fixture gives its driver both that
 * folder and the packaged res/, so a planted layout can name real images and fonts. A layout has
 * to be planted before it is checked or loaded, since it is read by name from disk. One test works
 * the other way and demands no problem at all, and another builds its tree by hand and needs no
 * layout file.
 */
#include "app/look/LayoutCheck.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/look/Theme.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/testsupport/TempDir.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/ui/Button.h"

namespace hall::look {
namespace {

// Planted faults, each in a layout of its own next to the packaged res/.
class LayoutCheckTest : public ::testing::Test {
 protected:
  // Must stay above the driver: members are initialised in the order they are declared, and the
  // driver's initialiser reads this folder's path.
  engine::testing::TempDir planted;
  // The second path is relative, so the tests have to run from a directory that contains res/.
  engine::testing::UiDriver driver{{planted.path(), "res/"}};

  // Pastes the children unescaped into a 1280x720 root layer. They must be whole JSON objects
  // separated by commas, with no comma at the end. Planting the same name again replaces the
  // earlier file.
  void plant(const std::string& name, const std::string& children) {
    // An ofstream creates no folders, so without this the write would fail silently. Calling it
    // again for a folder that exists is harmless.
    std::filesystem::create_directories(planted / "csb/planted");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as the method returns.
    std::ofstream(planted / ("csb/planted/" + name + ".layout.json"))
        << R"({"type": "Layer", "name": "root", "size": [1280, 720], "children": [)" << children << "]}";
  }
  // Joins the problems of both checks, those of the references first. `visible` reaches only the
  // tree check: the layout keeps its 1280x720 root, which is how a node can end up above a shorter
  // screen.
  std::vector<LayoutProblem> check(const std::string& name, engine::Size visible = {1280, 720}) {
    std::string layout = "csb/planted/" + name;
    auto problems = checkReferences(driver.ui, layout);
    auto root = engine::loadLayout(driver.ui, layout);
    // When the layout gives no tree, the reference problems are still returned and only the tree
    // check is skipped.
    if (root) {
      auto more = checkTree(*root, layout, visible);
      problems.insert(problems.end(), more.begin(), more.end());
    }
    return problems;
  }
};

TEST_F(LayoutCheckTest, EachFaultIsNamedWithItsLayoutNodeAndNumbers) {
  // Left open on purpose inside its children array: each case that uses it adds its texts and then
  // closes with "]}". Position [120, 40] is the middle of this 240x80 box.
  const std::string panel = R"({"type": "ImageView", "name": "img_box", "image": "ui/panel.png", "scale9": true,
      "capInsets": [30, 30, 30, 30], "size": [240, 80], "position": [640, 300], "children": [)";
  struct Case {
    const char* name;
    std::string children;
    // The off-screen case uses a 19.5:9 screen: 1280 * 9 / 19.5 is 590.77, reported as 590.8, so a
    // coin centred at y 640 lies above it although it would fit within 720.
    engine::Size visible;
    const char* node;
    // A part of the expected message, matched literally, so rewording a message or changing the
    // size of a skin breaks it. In the overlap case the buttons are 220 x 84 and centred at x 600
    // and 700, so they start at 490 and 590 and share 120 units. In the edge case the panel's
    // lower edge is at 289 - 135 = 154, and the button spans 105 to 189.
    const char* numbers;
  } cases[] = {
      {"tall_text", panel + R"({"type": "Text", "name": "label_tip", "text": "这是一段故意放得太长的提示文字，它放不进这个小小的框里",
          "fontSize": 26, "area": [200, 40], "position": [120, 40]}]})", {1280, 720}, "label_tip", "in a box 40 tall"},
      {"wide_text", panel + R"({"type": "Text", "name": "label_gold", "text": "金币 9,876,543,210,000", "fontSize": 30,
          "position": [120, 40]}]})", {1280, 720}, "label_gold", "leaves its parent \"img_box\""},
      {"long_title", R"({"type": "Button", "name": "btn_ok", "normal": "ui/btn_confirm.png", "position": [640, 300],
          "title": "确定并且前往商城购买", "titleFontSize": 30})", {1280, 720}, "btn_ok", "the title is"},
      {"off_screen", R"({"type": "Sprite", "name": "sprite_coin", "image": "ui/icon_coin.png", "position": [640, 640]})",
       {1280, 1280 * 9 / 19.5f}, "sprite_coin", "outside the visible [0, 0, 1280 x 590.8]"},
      {"overlap", R"({"type": "Button", "name": "btn_a", "normal": "ui/btn_confirm.png", "position": [600, 300]},
          {"type": "Button", "name": "btn_b", "normal": "ui/btn_cancel.png", "position": [700, 300]})", {1280, 720}, "btn_a",
       "overlaps button \"btn_b\": [490, 258, 220 x 84] and [590, 258, 220 x 84]"},
      {"missing_image", R"({"type": "Sprite", "name": "sprite_gone", "image": "ui/no_such.png", "position": [640, 300]})",
       {1280, 720}, "sprite_gone", "image \"ui/no_such.png\" does not exist"},
      {"unknown_font", R"({"type": "Text", "name": "label_font", "text": "字", "font": "ttf/other.ttf", "position": [640, 300]})",
       {1280, 720}, "label_font", "font \"ttf/other.ttf\" is neither shipped"},
      // The service number laid over the line that introduces it.
      {"text_over_text", panel + R"({"type": "Text", "name": "label_intro", "text": "验证失败，请联系客服：", "fontSize": 26,
          "position": [120, 40]}, {"type": "Text", "name": "label_phone", "text": "400-800-8888", "fontSize": 26,
          "position": [110, 34]}]})", {1280, 720}, "label_phone", "is drawn over text \"验证失败，请联系客服：\""},
      // A scroll view drawing its own framed panel and clipping at its very edge.
      {"cut_over_border", R"({"type": "ScrollView", "name": "scroll_terms", "size": [400, 100], "position": [400, 300],
          "backgroundImage": "ui/panel_light.png", "backgroundScale9": true, "capInsets": [30, 30, 30, 30], "children": [
          {"type": "Text", "name": "label_terms", "text": "一、账号\n二、游戏币\n三、行为规范\n四、隐私", "fontSize": 26,
           "anchor": [0, 1], "position": [20, 110]}]})", {1280, 720}, "label_terms", "is cut at the edge of \"scroll_terms\""},
      // The green button half on the cream panel's lower edge.
      {"button_on_edge", R"({"type": "ImageView", "name": "img_content", "image": "ui/panel_light.png", "scale9": true,
          "capInsets": [30, 30, 30, 30], "size": [600, 270], "position": [640, 289]},
          {"type": "Button", "name": "btn_ok", "normal": "ui/btn_confirm.png", "position": [640, 147], "title": "确定"})",
       {1280, 720}, "btn_ok", "crosses the edge of \"img_content\""},
      // A panel opened over the buttons of the screen below it, no shade between.
      {"panel_over_buttons", R"({"type": "Button", "name": "btn_guest", "normal": "ui/btn_plain.png", "position": [640, 100]},
          {"type": "ImageView", "name": "img_panel", "image": "ui/dialog_frame.png", "scale9": true,
          "capInsets": [64, 64, 64, 64], "size": [640, 400], "position": [640, 300]})", {1280, 720}, "img_panel",
       "covers control \"btn_guest\""},
      {"tiny_text", R"({"type": "Text", "name": "label_small", "text": "斗地主", "fontSize": 13, "position": [640, 300]})",
       {1280, 720}, "label_small", "text is 13 tall at 1280x720"},
      {"developer_note", R"({"type": "Text", "name": "label_note", "text": "对话框", "fontSize": 30, "position": [640, 300]})",
       {1280, 720}, "label_note", "shows a developer's note \"对话框\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plant(c.name, c.children);
    auto problems = check(c.name, c.visible);
    // Has to be an ASSERT: the failure message below calls front(), which is undefined on an empty
    // vector. It also ends the whole test, so the cases after a silent one do not run.
    ASSERT_FALSE(problems.empty());
    bool found = false;
    for (const auto& p : problems) {
      std::string line = p.str();
      // Layout, node and numbers must all be in the same problem; matching them across several
      // would let a wrong report pass. Further problems in the same layout are tolerated.
      found = found || (line.find("csb/planted/" + std::string(c.name)) != std::string::npos &&
                        line.find(std::string("node \"") + c.node + "\"") != std::string::npos &&
                        line.find(c.numbers) != std::string::npos);
    }
    EXPECT_TRUE(found) << problems.front().str();
  }
}

// Near misses that must stay silent: a font path differing only in case, an underline drawn over
// its link, a marquee longer than the panel that clips it, and a text inside another's area. The
// area of label_tip spans y 20 to 100 and label_gold is centred at 30, so comparing whole areas
// would report an overlap.
TEST_F(LayoutCheckTest, FittingTextBackgroundsAndAliasedFontsPass) {
  // Theme's font aliases and skins live in res/.
  plant("fine", R"({"type": "ImageView", "name": "img_bg", "image": "ui/hall_bg.png", "position": [640, 360]},
      {"type": "ImageView", "name": "img_box", "image": "ui/panel.png", "scale9": true, "capInsets": [30, 30, 30, 30],
       "size": [400, 120], "position": [640, 300], "children": [
        {"type": "Text", "name": "label_tip", "text": "提示", "font": "ttf/jcy.TTF", "fontSize": 26, "area": [360, 80],
         "position": [200, 60]},
        {"type": "Text", "name": "label_gold", "text": "9,876", "font": "ttf/jcy.ttf", "fontSize": 26, "position": [200, 30]}]},
      {"type": "Text", "name": "text_link", "text": "忘记密码", "fontSize": 30, "position": [640, 500], "children": [
        {"type": "Text", "name": "line", "text": "__________", "fontSize": 30, "position": [60, 0]}]},
      {"type": "Panel", "name": "layer_marquee", "size": [400, 48], "position": [440, 200], "clipping": true, "children": [
        {"type": "Text", "name": "txt_marquee", "text": "一条比它的横幅和屏幕都长得多的滚动公告，滚动公告，滚动公告，滚动公告，滚动公告",
         "fontSize": 30, "position": [200, 24]}]},
      {"type": "Armature", "name": "anim_loading", "file": "tx/hall_loading", "position": [640, 400], "children": [
        {"type": "Text", "name": "label_loading", "text": "正在进入游戏，请稍候", "fontSize": 26, "position": [48, -20]}]},
      {"type": "Button", "name": "btn_a", "normal": "ui/btn_confirm.png", "position": [400, 100], "title": "确定"},
      {"type": "Button", "name": "btn_b", "normal": "ui/btn_cancel.png", "position": [880, 100], "title": "取消"})");
  // The shorter screen tests the background rule: centred at y 360, a picture that reaches down to
  // 0 must also reach 720, well past the top at 590.8, and still counts as on screen.
  for (engine::Size visible : {engine::Size{1280, 720}, engine::Size{1280, 1280 * 9 / 19.5f}}) {
    auto problems = check("fine", visible);
    for (const auto& p : problems) ADD_FAILURE() << p.str();
  }
}

// Contrast is measured on the drawn frame: cream on the gold fill, the
// design's dark-blue page dot on dark brown.
TEST_F(LayoutCheckTest, LowContrastTextAndMarksAreFoundInTheDrawnFrame) {
  // Both labels have the same text colour, so only what is drawn behind them can tell them apart:
  // the fill for label_percent, centred on it at [410, 20], and the brown panel for
  // label_readable. By WCAG luminance the cream on brown comes to about 14, while the blue mark on
  // brown comes to about 1.7, under the least contrast of 3.0.
  plant("contrast", R"({"type": "Panel", "name": "layout_dark", "size": [1280, 720], "backgroundColorType": "solid",
      "backgroundColor": "#3b1c0d", "children": [
      {"type": "ImageView", "name": "img_fill", "image": "ui/progress_fill.png", "scale9": true, "size": [820, 40],
       "position": [640, 400], "children": [
        {"type": "Text", "name": "label_percent", "text": "100%", "fontSize": 26, "textColor": "#fff4dc", "position": [410, 20]}]},
      {"type": "Text", "name": "label_readable", "text": "加载资源中", "fontSize": 26, "textColor": "#fff4dc", "position": [640, 300]},
      {"type": "Panel", "name": "page_mark", "size": [24, 24], "position": [640, 200], "backgroundColorType": "solid",
       "backgroundColor": "#0b4d6c"}]})");
  auto root = engine::loadLayout(driver.ui, "csb/planted/contrast");
  // Stops here on a failed load, because the next line dereferences the root.
  ASSERT_TRUE(root);
  // The tree is its own scene, and the pixel size equals the visible size, so one design unit is
  // one pixel.
  auto problems = checkContrast(*root, *root, "csb/planted/contrast", {1280, 720}, {1280, 720});
  std::string all;
  // The line break keeps a search from matching across the end of one problem and the start of the
  // next.
  for (const auto& p : problems) all += p.str() + "\n";
  EXPECT_NE(all.find("node \"label_percent\": text \"100%\" has contrast"), std::string::npos) << all;
  EXPECT_NE(all.find("node \"page_mark\": page mark has contrast"), std::string::npos) << all;
  EXPECT_EQ(all.find("label_readable"), std::string::npos) << all;
}

// A carousel's window: the pictures parked beside it are not drawn, so a
// button over one of them crosses no panel; inside the window it does.
TEST_F(LayoutCheckTest, PanelsOutsideAClippingWindowAreNotRead) {
  auto root = engine::Node::create();
  root->setContentSize({1280, 720});
  // The stencil is an empty node, so the content size set below is the only extent the window is
  // given: x 100 to 332 and y 100 to 508 in the root.
  auto window = engine::ClippingNode::create(engine::Node::create());
  window->setPosition(100, 100);
  window->setContentSize({232, 408});
  root->addChild(window);
  // Centres inside the window. Each picture is scaled to 232 wide, so the first spans 0 to 232 and
  // fills the window, and the second spans 232 to 464 and lies wholly beyond its right edge.
  for (float x : {116.f, 348.f}) {
    auto picture = engine::Sprite::create(driver.ui, "ui/hall_bg.png");
    picture->setScale(232 / picture->getContentSize().width, 408 / picture->getContentSize().height);
    picture->setPosition(x, 204);
    window->addChild(picture);
  }
  auto parked = engine::Button::create(driver.ui, "ui/btn_confirm.png");
  parked->setName("btn_parked");
  // Centred on the right edge of the parked picture, at 100 + 464 = 564. The button would cross
  // that edge if the clipping were ignored.
  parked->setPosition(332 + 232, 300);
  root->addChild(parked);
  auto inside = engine::Button::create(driver.ui, "ui/btn_confirm.png");
  inside->setName("btn_inside");
  // Centred on the window's right edge at x 332, where the visible picture ends. At 220 wide the
  // button spans 222 to 442 and does cross it.
  inside->setPosition(332, 200);
  root->addChild(inside);
  std::string all;
  for (const auto& p : checkTree(*root, "carousel", {1280, 720})) all += p.str() + "\n";
  EXPECT_EQ(all.find("btn_parked"), std::string::npos) << all;
  EXPECT_NE(all.find("node \"btn_inside\": control"), std::string::npos) << all;
}

TEST(LayoutFiles, AreFoundBelowAFolderByName) {
  engine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "csb/a");
  std::ofstream(dir / "csb/a/one.layout.json") << "{}";
  // Ends in .json but not in .layout.json, so it must be left out.
  std::ofstream(dir / "csb/a/notes.json") << "{}";
  // The expected name has neither the folder nor the suffix, the same form in which the other
  // tests pass a layout to the loader.
  EXPECT_EQ(findLayouts(dir.path()), (std::vector<std::string>{"csb/a/one"}));
}

}  // namespace
}  // namespace hall::look
