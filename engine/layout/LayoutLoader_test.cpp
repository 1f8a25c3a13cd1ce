/*
 * Loads layouts, some from the csb/test fixtures and some written on the spot into assets.dir, and
 * checks the built trees and the log. Several tests load csb/test/all_types through ui.load and
 * look nodes up by name, so they depend on the names and values in that file. Most tests of bad
 * input write a small JSON file, start a log::Capture before loading and then check both whether a
 * root came back and what was logged. The last test follows a list's item template through cloning
 * and positioning.
 */
#include "engine/layout/LayoutLoader.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/FrameAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/scene/Layer.h"
#include "engine/testsupport/UiFixtures.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PagedItemView.h"
#include "engine/ui/RichTextBox.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TableView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine {
namespace {

using testing::UiTest;

class LayoutLoaderTest : public UiTest {};

// A dynamic_cast, so subclasses pass too; is<Node> accepts whatever was found, and a null pointer
// gives false. Each instance is a plain function, which lets the table below hold it as a pointer.
template <typename T>
bool is(Node* n) {
  return dynamic_cast<T*>(n) != nullptr;
}

TEST_F(LayoutLoaderTest, EveryTypeIsBuiltAndFoundByName) {
  auto root = ui.load("csb/test/all_types");
  ASSERT_TRUE(root);
  EXPECT_TRUE(is<Layer>(root.get()));
  struct Case {
    const char* name;
    bool (*check)(Node*);
  };
  // Each name in the fixture is paired with the type its node must have. "text", for one, sits
  // inside the scroll view, so nested nodes are covered as well.
  const Case cases[] = {
      {"layout_main@bg@5", is<Layout>},   {"group", is<Node>},
      {"plain_widget", is<Widget>},       {"anim", is<FrameAnimation>},
      {"icon", is<Sprite>},               {"sprite_file", is<Sprite>},
      {"frame_bg", is<Scale9Sprite>},     {"dots", is<DrawNode>},
      {"clip_head", is<ClippingNode>},    {"head", is<Sprite>},
      {"label_title", is<Label>},         {"btn_confirm", is<Button>},
      {"btn_disabled", is<Button>},       {"txt_tips", is<Text>},
      {"img_bg", is<ImageView>},          {"tf_account", is<TextField>},
      {"tf_password", is<TextField>},     {"cb_remember", is<CheckBox>},
      {"slider_music", is<Slider>},       {"bar_progress", is<LoadingBar>},
      {"scrollview", is<ScrollView>},     {"text", is<Text>},
      {"list_items", is<ListView>},       {"row_1", is<Layout>},
      {"pages", is<PageView>},            {"page_2", is<Layout>},
      {"paged", is<PagedItemView>},       {"p7", is<ImageView>},
      {"table", is<TableView>},           {"rich", is<RichTextBox>},
      {"hall_loading", is<Armature>},     {"loading_text", is<Text>},
      {"layout_content@cx@8", is<Node>},
  };
  for (const auto& c : cases) {
    Node* n = ui.find(c.name);
    // Fatal, since the check below reports a wrong type and a missing node would read the same.
    ASSERT_TRUE(n) << c.name;
    EXPECT_TRUE(c.check(n)) << c.name << " has the wrong type";
  }
}

TEST_F(LayoutLoaderTest, CommonPropertiesApply) {
  // Started before the load, or the messages checked at the end would be missed.
  log::Capture logs;
  ASSERT_TRUE(ui.load("csb/test/all_types"));
  auto* p = ui.find<Layout>("layout_main@bg@5");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getTag(), 7);
  EXPECT_EQ(p->getPosition(), (Vec2{10, 20}));
  EXPECT_EQ(p->getAnchorPoint(), (Vec2{0, 0}));
  EXPECT_EQ(p->getContentSize(), (Size{200, 100}));
  EXPECT_FLOAT_EQ(p->getScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(p->getScaleY(), 2.0f);
  EXPECT_FLOAT_EQ(p->getRotation(), 30);
  EXPECT_FALSE(p->isVisible());
  EXPECT_EQ(p->getLocalZOrder(), 3);
  EXPECT_EQ(p->getOpacity(), 128);
  EXPECT_EQ(p->getColor(), (Color3B{0x10, 0x20, 0x30}));
  EXPECT_TRUE(p->isCascadeOpacityEnabled());
  EXPECT_TRUE(p->isTouchEnabled());
  EXPECT_EQ(p->getBackGroundColorType(), BackGroundColorType::Solid);
  EXPECT_EQ(p->getBackGroundColor(), (Color3B{200, 30, 40}));
  EXPECT_EQ(p->getBackGroundColorOpacity(), 100);
  EXPECT_TRUE(p->getBackGroundImage());
  EXPECT_TRUE(p->isBackGroundImageScale9Enabled());
  EXPECT_TRUE(p->isClippingEnabled());
  // The fixture uses only known properties and images that exist.
  EXPECT_FALSE(logs.contains("is not known")) << logs.lines().front();
  EXPECT_FALSE(logs.contains("not found"));
  // Children keep the file's order.
  auto& kids = ui.find("root")->getChildren();
  ASSERT_GE(kids.size(), 2u);
  EXPECT_EQ(kids[0]->getName(), "layout_main@bg@5");
  EXPECT_EQ(kids[1]->getName(), "group");
}

TEST_F(LayoutLoaderTest, TypePropertiesApply) {
  ASSERT_TRUE(ui.load("csb/test/all_types"));

  auto* btn = ui.find<Button>("btn_confirm");
  EXPECT_EQ(btn->getTitleText(), "确定\n取消");
  EXPECT_FLOAT_EQ(btn->getTitleFontSize(), 26);
  EXPECT_EQ(btn->getTitleFontName(), "ttf/jcy.TTF");
  EXPECT_TRUE(btn->getTitleLabel().style().effects.outline);
  EXPECT_EQ(btn->getTitleLabel().style().effects.outlineColor, (Color4B{7, 131, 13, 255}));
  EXPECT_EQ(btn->getTitleLabel().getLineCount(), 2u);
  EXPECT_EQ(btn->getContentSize(), (Size{120, 48}));  // from the normal image
  EXPECT_TRUE(btn->isTouchEnabled());
  auto* off = ui.find<Button>("btn_disabled");
  EXPECT_FALSE(off->isEnabled());
  EXPECT_EQ(off->getContentSize(), (Size{240, 60}));  // scale-nine keeps the file's size

  auto* label = ui.find<Label>("label_title");
  EXPECT_EQ(label->getString(), "提示");
  EXPECT_EQ(label->getContentSize(), (Size{500, 128}));
  EXPECT_EQ(label->getTextColor(), (Color3B{179, 114, 69}));
  EXPECT_EQ(label->style().hAlign, TextHAlign::Center);

  auto* txt = ui.find<Text>("txt_tips");
  EXPECT_EQ(txt->getString(), "Hello 你好");
  // Counts characters, not bytes: six for "Hello " with its space and two for 你好, which take six
  // bytes in UTF-8.
  EXPECT_EQ(txt->getStringLength(), 8u);
  EXPECT_EQ(txt->getTextColor(), (Color3B{0xff, 0xee, 0x00}));
  EXPECT_FLOAT_EQ(txt->getContentSize().width, 300);
  EXPECT_TRUE(txt->label().style().effects.shadow);

  auto* img = ui.find<ImageView>("img_bg");
  EXPECT_TRUE(img->isScale9Enabled());
  EXPECT_EQ(img->getContentSize(), (Size{300, 40}));

  auto* account = ui.find<TextField>("tf_account");
  EXPECT_EQ(account->getPlaceHolder(), "请输入账号");
  EXPECT_TRUE(account->isMaxLengthEnabled());
  EXPECT_EQ(account->getMaxLength(), 11u);
  EXPECT_EQ(account->getInputMode(), TextInputMode::PhoneNumber);
  EXPECT_EQ(account->getContentSize(), (Size{300, 50}));
  EXPECT_TRUE(ui.find<TextField>("tf_password")->isPasswordEnabled());

  EXPECT_TRUE(ui.find<CheckBox>("cb_remember")->isSelected());
  EXPECT_EQ(ui.find<Slider>("slider_music")->getPercent(), 40);
  EXPECT_FLOAT_EQ(ui.find<LoadingBar>("bar_progress")->getPercent(), 25);
  EXPECT_EQ(ui.find<LoadingBar>("bar_progress")->getDirection(), LoadingBarDirection::Right);

  auto* scroll = ui.find<ScrollView>("scrollview");
  EXPECT_EQ(scroll->getInnerContainerSize(), (Size{300, 600}));
  // A scroll view hands its children to the inner container, so they move with the scrolling.
  EXPECT_EQ(ui.find("text")->getParent(), scroll->getInnerContainer());
  // With y pointing up, the top shows when the inner bottom lies at view height minus inner
  // height: -400 for 600 means a view 200 high.
  EXPECT_EQ(scroll->getInnerContainerPosition(), (Vec2{0, -400}));  // showing the top

  auto* list = ui.find<ListView>("list_items");
  ASSERT_EQ(list->getItems().size(), 2u);
  EXPECT_FLOAT_EQ(list->getItemsMargin(), 5);
  // The template is held apart from the two items counted above.
  ASSERT_TRUE(list->getItemModel());
  EXPECT_EQ(list->getItemModel()->getName(), "item");

  auto* pages = ui.find<PageView>("pages");
  EXPECT_EQ(pages->getPageCount(), 3u);
  EXPECT_TRUE(pages->isUsingCustomScrollThreshold());
  EXPECT_FLOAT_EQ(pages->getCustomScrollThreshold(), 50);
  EXPECT_EQ(pages->getPage(1)->getContentSize(), (Size{400, 300}));

  auto* paged = ui.find<PagedItemView>("paged");
  EXPECT_EQ(paged->getPageCount(), 2);  // seven items, six a page
  EXPECT_TRUE(paged->params().circular);

  auto* table = ui.find<TableView>("table");
  EXPECT_EQ(table->getVerticalFillOrder(), VerticalFillOrder::BottomUp);
  EXPECT_EQ(table->getContentSize(), (Size{300, 400}));

  EXPECT_EQ(ui.find<RichTextBox>("rich")->elementCount(), 2u);

  auto* clip = ui.find<ClippingNode>("clip_head");
  ASSERT_TRUE(clip->getStencil());
  EXPECT_EQ(clip->getStencil()->getName(), "stencil");
  EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.1f);
  EXPECT_EQ(clip->getChildrenCount(), 1u);  // the stencil is not a child

  EXPECT_EQ(ui.find<DrawNode>("dots")->shapes().size(), 2u);
  EXPECT_EQ(ui.find<Scale9Sprite>("frame_bg")->getContentSize(), (Size{300, 80}));
  EXPECT_EQ(ui.find<Sprite>("icon")->getContentSize(), (Size{16, 16}));
  EXPECT_EQ(ui.find<Sprite>("sprite_file")->getContentSize(), (Size{100, 100}));

  auto* arm = ui.find<Armature>("hall_loading");
  EXPECT_EQ(arm->getContentSize(), (Size{200, 120}));
  EXPECT_EQ(arm->getChildrenCount(), 1u);
  EXPECT_TRUE(arm->isPlaying());
}

TEST_F(LayoutLoaderTest, FrameAnimationLoops) {
  ASSERT_TRUE(ui.load("csb/test/all_types"));
  auto* anim = ui.find<FrameAnimation>("anim");
  ASSERT_TRUE(anim->isPlaying());
  EXPECT_EQ(anim->currentFrame(), 0u);
  // Each step of 0.1 moves on one frame, and the second wraps, so the animation has two.
  ui.advance(0.1);
  EXPECT_EQ(anim->currentFrame(), 1u);
  ui.advance(0.1);
  EXPECT_EQ(anim->currentFrame(), 0u);  // round again
  // Reads the texture at the left edge of the current frame's rectangle, so the picture shown is
  // checked and not just the index.
  EXPECT_EQ(anim->getTexture()->pixel(anim->getTextureRect().origin.x, 0), (Color4B{255, 0, 0, 255}));
}

TEST_F(LayoutLoaderTest, MissingFileGivesNothingAndLogsThePath) {
  log::Capture logs;
  // The path is passed without its extension, and the log has to show the full file name that was
  // looked for.
  EXPECT_FALSE(loadLayout(ui.ui, "csb/common/no_such_layer"));
  EXPECT_TRUE(logs.contains("csb/common/no_such_layer.layout.json"));
}

TEST_F(LayoutLoaderTest, FileWithAnExtensionIsTakenAsItIs) {
  EXPECT_EQ(layoutFilePath("csb/common/alert_layer"), "csb/common/alert_layer.layout.json");
  EXPECT_EQ(layoutFilePath("a/b.layout.json"), "a/b.layout.json");
  EXPECT_TRUE(loadLayout(ui.ui, "csb/test/render_scene.layout.json"));
}

TEST_F(LayoutLoaderTest, FileAheadInTheSearchPathsWins) {
  FileUtils::createDirectories(assets.dir / "csb/test");
  // Same relative path as the fixture file, but under assets.dir, which is searched first; the
  // name "updated" tells the two apart.
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "csb/test/render_scene.layout.json", R"({"type": "Node", "name": "updated"})"));
  auto root = loadLayout(ui.ui, "csb/test/render_scene");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->getName(), "updated");
}

TEST_F(LayoutLoaderTest, BadInputIsRefusedOrLoggedWithTheNode) {
  struct Case {
    const char* json;
    bool builds;
    const char* logged;
  };
  // Broken JSON and a root that is not a record give no tree. The rest build: the offending
  // property is logged and skipped, and the unknown type falls back to a plain node.
  const Case cases[] = {
      {"{not json", false, "not valid JSON"},
      {"[1, 2]", false, "root is not a node"},
      {R"({"type": "Gizmo", "name": "g"})", true, "names no known node type"},
      {R"({"type": "Node", "name": "n", "positon": [1, 2]})", true, "positon"},
      {R"({"type": "Node", "name": "n", "position": "left"})", true, "not a pair of numbers"},
      {R"({"type": "Panel", "name": "n", "backgroundColor": "#12"})", true, "is not a colour"},
      {R"({"type": "Panel", "name": "n", "backgroundColorType": "gradient"})", true, "known values"},
      {R"({"type": "Node", "name": "n", "touchEnabled": true})", true, "widgets only"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "bad.layout.json", c.json));
    // A new capture each round, so that a message from an earlier case cannot satisfy this one.
    log::Capture logs;
    auto root = loadLayout(ui.ui, "bad");
    EXPECT_EQ(bool(root), c.builds) << c.json;
    EXPECT_TRUE(logs.contains(c.logged)) << c.json;
    EXPECT_TRUE(logs.contains("bad.layout.json")) << c.json;
  }
}

TEST_F(LayoutLoaderTest, StyleRolesStandForColoursAndSizes) {
  // Roles are looked up by the name after the @, so "@gold" finds this entry and "@title" the size
  // 36 below.
  ui.ui.styles.colors["gold"] = {242, 193, 78, 255};
  ui.ui.styles.colors["veil"] = {0, 0, 0, 150};
  ui.ui.styles.sizes["title"] = 36;
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "roles.layout.json", R"({"type": "Node", "name": "root", "children": [
    {"type": "Text", "name": "t", "text": "提示", "fontSize": "@title", "textColor": "@gold",
     "outline": {"color": "@veil", "width": 2}},
    {"type": "Text", "name": "u", "text": "x", "textColor": "@nosuch"}]})"));
  log::Capture logs;
  auto root = loadLayout(ui.ui, "roles");
  ASSERT_TRUE(root);
  auto* t = dynamic_cast<Text*>(root->findDescendant("t"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->getFontSize(), 36);
  // The alpha of 255 is not part of a Color3B, so only the three channels are compared.
  EXPECT_EQ(t->getTextColor(), (Color3B{242, 193, 78}));
  EXPECT_TRUE(logs.contains("is not a colour")) << "an unknown role is reported like any bad value";
  EXPECT_TRUE(logs.contains("textColor"));
}

TEST_F(LayoutLoaderTest, DeepNestingIsRefused) {
  std::string json;
  // Each round adds one node level but two JSON levels, an object and a list. The innermost value
  // sits 201 deep, under the JSON limit of 512, so the refusal comes from the node limit of 64.
  for (int i = 0; i < 100; ++i) json += R"({"type": "Node", "children": [)";
  json += R"({"type": "Node"})";
  for (int i = 0; i < 100; ++i) json += "]}";
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "deep.layout.json", json));
  log::Capture logs;
  EXPECT_FALSE(loadLayout(ui.ui, "deep"));
  EXPECT_EQ(logs.count("nests deeper"), 1u);
  // The limit itself still loads.
  json.clear();
  // The root is depth 0, so 64 wrappers put the leaf at depth 64, the deepest that is accepted.
  for (int i = 0; i < 64; ++i) json += R"({"type": "Node", "children": [)";
  json += R"({"type": "Node", "name": "leaf"})";
  for (int i = 0; i < 64; ++i) json += "]}";
  ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "deep.layout.json", json));
  auto root = loadLayout(ui.ui, "deep");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->findDescendant("leaf"));
}

// The JSON under a layout is bounded before the node walk sees it: a value
// nested past the parser's limit refuses the file, logged with its name.
TEST_F(LayoutLoaderTest, JsonDepthLimitTable) {
  // Pairs total JSON depth with the outcome: 512 is the last that loads and 513 the first refused.
  // The 100000 case checks that far deeper input is refused the same way, without exhausting the
  // stack.
  struct Case {
    std::size_t depth;
    bool builds;
  } cases[] = {{511, true}, {512, true}, {513, false}, {100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    // The node itself is one level: the user data holds the rest.
    std::string json = R"({"type": "Node", "name": "n", "userData": )";
    // For a depth of 512 this is 511 opening brackets and 511 closing ones.
    json += std::string(c.depth - 1, '[') + std::string(c.depth - 1, ']') + "}";
    ASSERT_TRUE(FileUtils::writeFileAtomic(assets.dir / "jsondeep.layout.json", json));
    log::Capture logs;
    auto root = loadLayout(ui.ui, "jsondeep");
    EXPECT_EQ(bool(root), c.builds);
    if (!c.builds) {
      EXPECT_TRUE(logs.contains("jsondeep.layout.json"));
      EXPECT_TRUE(logs.contains("JSON nested deeper than 512 levels"));
    }
  }
}

TEST_F(LayoutLoaderTest, ListTemplateItemsAreFreshCopies) {
  ASSERT_TRUE(ui.load("csb/test/all_types"));
  auto* list = ui.find<ListView>("list_items");
  // Each call builds the template again from its layout description, so the copies are separate
  // widgets with children of their own.
  auto a = list->pushBackDefaultItem();
  auto b = list->pushBackDefaultItem();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a, list->getItemModel());
  EXPECT_EQ(a->getName(), "item");
  EXPECT_TRUE(a->getChildByName("item_btn"));
  EXPECT_EQ(list->getItems().size(), 4u);
  // Items stack from the top: 60, 80, 60, 60 with margins of 5, in a view 300 high.
  EXPECT_EQ(list->getInnerContainerSize().height, 300);
  // Four items take 60 + 80 + 60 + 60 plus three margins of 5, which is 275. That is less than the
  // 300 of the view, so the inner container keeps the view's height and b ends 25 above its
  // bottom.
  EXPECT_FLOAT_EQ(b->getPosition().y, 300 - 275);
  auto c = list->pushBackDefaultItem();
  // A fifth item needs 340, more than the view, so the inner container grows to fit.
  EXPECT_EQ(list->getInnerContainerSize().height, 275 + 5 + 60);
  EXPECT_FLOAT_EQ(c->getPosition().y, 0);
  // The first item has moved too: its bottom was at 300 - 60 = 240 and is now at 280, since
  // positions count from the container's bottom.
  EXPECT_FLOAT_EQ(list->getItem(0)->getPosition().y, 340 - 60);
  // A widget made in code has no description to copy.
  log::Capture logs;
  // The template can still be set; it is the push that fails, returning null with a warning from
  // cloneFromLayout.
  list->setItemModel(Button::create(ui.ui));
  EXPECT_FALSE(list->pushBackDefaultItem());
  EXPECT_TRUE(logs.contains("cannot clone"));
}

}  // namespace
}  // namespace engine
