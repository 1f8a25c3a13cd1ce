/*
 * Checks UIAdapter through simulated touches and advanced time, reading back node state, delivered
 * events, audio calls and log lines. AdapterTest covers name rules, fonts, taps and the two touch
 * listeners. SceneStackTest registers small scenes by path, each with its own music file, so the
 * recorded music shows which scene was told to start. Expected positions rest on a screen of 1280
 * x 720.
 */
#include "app/hall/base/ui/UIAdapter.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/ViewNavigator.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/ErrorGuard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::TestPage;
using testing::TestScene;

class AdapterTest : public testing::UiFrameworkTest {
 protected:
  // A full-screen view under the test's nodes, counting the taps that reach it.
  int belowTaps = 0;
  // Call this before adding the node under test: the later child lies above this view and is
  // offered the touch first. belowTaps then tells whether the touch was swallowed.
  void addViewBelow() {
    auto below = engine::Layout::create(driver.ui);
    below->setContentSize({1280, 720});
    below->setTouchEnabled(true);
    below->addClickEventListener([this](engine::Widget&) { ++belowTaps; });
    scene->addChild(below);
  }
};

// The text after the child's first "@" and the state expected from it. Rows with anchor 0.3 and
// position 10, 10 expect those starting values to survive; scales not given are expected to stay
// 1.
struct RuleCase {
  const char* rules;
  engine::Vec2 anchor, position;
  engine::Size size;
  float sx = 1, sy = 1;
};

// A 100 x 50 child of a 400 x 200 parent.
const RuleCase kRules[] = {
    {"1", {0, 1}, {0, 200}, {100, 50}},
    {"2", {0.5f, 1}, {200, 200}, {100, 50}},
    {"3", {1, 1}, {400, 200}, {100, 50}},
    {"4", {0, 0.5f}, {0, 100}, {100, 50}},
    {"5", {0.5f, 0.5f}, {200, 100}, {100, 50}},
    {"6", {1, 0.5f}, {400, 100}, {100, 50}},
    {"7", {0, 0}, {0, 0}, {100, 50}},
    {"8", {0.5f, 0}, {200, 0}, {100, 50}},
    {"9", {1, 0}, {400, 0}, {100, 50}},
    {"cx@8", {0.5f, 0}, {200, 0}, {400, 50}},
    {"cx@cy", {0.3f, 0.3f}, {10, 10}, {100, 200}},  // both from the sizes taken first
    {"cfull", {0.3f, 0.3f}, {10, 10}, {400, 200}},
    {"sfull", {0.3f, 0.3f}, {10, 10}, {100, 50}, 4, 4},
    {"sx", {0.3f, 0.3f}, {10, 10}, {100, 50}, 4, 1},
    {"sy", {0.3f, 0.3f}, {10, 10}, {100, 50}, 1, 4},
    {"bg", {0.5f, 0.5f}, {640, 360}, {1280, 720}},  // the screen, not the small parent
    {"abc@5", {0.5f, 0.5f}, {200, 100}, {100, 50}},
    {"5@", {0.5f, 0.5f}, {200, 100}, {100, 50}},
    {"@9", {1, 0}, {400, 0}, {100, 50}},
};

TEST_F(AdapterTest, NameRulesPlaceAndSizeTheNodeAndCutTheName) {
  for (const auto& c : kRules) {
    SCOPED_TRACE(c.rules);
    // Every row needs a new tree, because adapter changes the child and cuts its rules from the
    // name.
    auto root = engine::Node::create();
    auto parent = engine::Node::create();
    parent->setName("parent");
    parent->setContentSize({400, 200});
    auto child = engine::Node::create();
    // The row "@9" makes the name "child@@9", whose rules start with an empty one.
    child->setName(std::string("child@") + c.rules);
    child->setContentSize({100, 50});
    // No keypad rule or "bg" yields this anchor or position, so an unwanted move shows up.
    child->setAnchorPoint({0.3f, 0.3f});
    child->setPosition(10, 10);
    parent->addChild(child);
    root->addChild(parent);
    // The parent's name has no rule, so it keeps 400 x 200 while the root grows to the screen.
    // That difference separates rules that measure the parent from "bg", which measures the
    // screen.
    ASSERT_TRUE(fw.adapter().adapter(root.get()));
    EXPECT_EQ(root->getContentSize(), (engine::Size{1280, 720})) << "a root takes the screen";
    EXPECT_EQ(parent->getContentSize(), (engine::Size{400, 200}));
    EXPECT_EQ(child->getName(), "child");
    EXPECT_EQ(root->findDescendant("child"), child.get());
    EXPECT_EQ(child->getAnchorPoint(), c.anchor);
    EXPECT_EQ(child->getPosition(), c.position);
    EXPECT_EQ(child->getContentSize(), c.size);
    EXPECT_FLOAT_EQ(child->getScaleX(), c.sx);
    EXPECT_FLOAT_EQ(child->getScaleY(), c.sy);
  }
  // The log puts a tab between the two printed parts. Just one row holds "abc", and its "5" must
  // still apply after the unknown rule.
  EXPECT_EQ(log.count("UIAdapter:adapter-----> unknown suffix: \tabc"), 1u);
  // "5@" and "@9" each carry one empty rule.
  std::size_t empties = 0;
  // The whole line is compared, because a search for the prefix would count the "abc" line too.
  // Each match adds 1.
  for (const auto& line : log.lines()) empties += line == "UIAdapter:adapter-----> unknown suffix: \t";
  EXPECT_EQ(empties, 2u);
  EXPECT_FALSE(fw.adapter().adapter(nullptr));
}

TEST_F(AdapterTest, TextGetsTheHallFontAndNamesWithoutRulesStay) {
  auto root = engine::Node::create();
  auto text = engine::Text::create(driver.ui, "x", "Arial", 20);
  text->setName("label_title");
  auto button = engine::Button::create(driver.ui);
  button->setName("btn");
  root->addChild(text);
  root->addChild(button);
  // With isRoot false the root keeps its initial size of 0 x 0, and the empty callback means no
  // taps are wired.
  ASSERT_TRUE(fw.adapter().adapter(root.get(), {}, false));
  EXPECT_EQ(text->getFontName(), UIAdapter::kFont);
  EXPECT_EQ(button->getTitleFontName(), UIAdapter::kFont);
  EXPECT_EQ(text->getName(), "label_title");
  EXPECT_EQ(root->getContentSize(), (engine::Size{0, 0})) << "not a root";
}

TEST_F(AdapterTest, TapsReachTheHandlerAndOnlyButtonsSound) {
  auto root = engine::Node::create();
  auto button = engine::Button::create(driver.ui);
  // Rules 7 and 9 put the two widgets in the bottom left and bottom right corners of the
  // screen-sized root, so a tap on one cannot hit the other.
  button->setName("btn_ok@7");
  // Lets the button keep the size set next instead of taking one from its content.
  button->ignoreContentAdaptWithSize(false);
  button->setContentSize({100, 100});
  auto panel = engine::Layout::create(driver.ui);
  panel->setName("panel@9");
  panel->setContentSize({100, 100});
  panel->setTouchEnabled(true);
  root->addChild(button);
  root->addChild(panel);
  std::vector<std::string> taps;
  // The handler reads the name at the tap, when the rules are already cut off, so it records
  // "btn_ok" and not "btn_ok@7".
  fw.adapter().adapter(root.get(), [&](engine::Widget& w) { taps.push_back(w.getName()); });
  scene->addChild(root);
  // Drops earlier audio calls, so the count below covers the two taps alone.
  fw.standInAudio().clearCalls();
  driver.tap("btn_ok");
  driver.tap("panel");
  EXPECT_EQ(taps, (std::vector<std::string>{"btn_ok", "panel"}));
  // Two taps give one sound: the panel is a Layout, not a Button, and reaches its handler
  // silently.
  ASSERT_EQ(audio().calls().size(), 1u);
  EXPECT_EQ(audio().calls()[0], (engine::SilentAudio::Call{"playEffect", "audio/click_audio.mp3"}));
  // A null node is logged and nothing is wired.
  fw.adapter().registClickCallBack(nullptr, [](engine::Widget&) {});
  EXPECT_TRUE(log.contains("get nil btn or handler when registClickCallBack"));
}

TEST_F(AdapterTest, ALabelButtonLightsWhilePressedAndFiresOnRelease) {
  auto label = engine::Text::create(driver.ui, "找回密码", {}, 30);
  // The colour is set before binding, because bindingLabelBtn stores the one it finds as the
  // colour to restore.
  label->setColor({10, 20, 30});
  label->setPosition(300, 300);
  scene->addChild(label);
  int fired = 0;
  fw.adapter().bindingLabelBtn(label.get(), [&] { ++fired; });
  engine::Vec2 at = engine::testing::UiDriver::centreOf(*label);
  driver.touchDown(at);
  EXPECT_EQ(label->getColor(), (engine::Color3B{255, 255, 255}));
  driver.touchUp(at);
  EXPECT_EQ(label->getColor(), (engine::Color3B{10, 20, 30}));
  EXPECT_EQ(fired, 1);
  driver.touchDown(at);
  // The colour must return at the move, before the finger lifts. The release outside then leaves
  // the count at 1 from the first press.
  driver.touchMove({1000, 10});
  EXPECT_EQ(label->getColor(), (engine::Color3B{10, 20, 30}));
  driver.touchUp({1000, 10});
  EXPECT_EQ(fired, 1);
}

TEST_F(AdapterTest, TheTouchBridgeClaimsInsideAShownNodeAndDeliversTheRest) {
  addViewBelow();
  auto holder = engine::Node::create();
  scene->addChild(holder);
  auto node = engine::Layout::create(driver.ui);
  node->setContentSize({100, 100});
  node->setPosition(100, 100);
  // Touches start enabled so that the refused call below can be seen to leave them on, and the
  // accepted one to turn them off.
  node->setTouchEnabled(true);
  int ownTaps = 0;
  node->addClickEventListener([&](engine::Widget&) { ++ownTaps; });
  holder->addChild(node);

  EXPECT_EQ(fw.adapter().transNode(node.get(), {}), nullptr) << "no listener, nothing changed";
  EXPECT_TRUE(node->isTouchEnabled());
  EXPECT_EQ(fw.adapter().transNode(nullptr, [](const UIAdapter::NodeTouchEvent&) {}), nullptr);

  std::vector<std::string> events;
  engine::Vec2 lastAt;
  ASSERT_EQ(fw.adapter().transNode(node.get(),
                                   [&](const UIAdapter::NodeTouchEvent& e) {
                                     events.emplace_back(e.name);
                                     lastAt = e.location;
                                   }),
            node.get());
  // The touch begins inside the box, which spans 100 to 200 on both axes, and ends far outside it.
  // Only the beginning is tested against the box.
  driver.touchDown({150, 150});
  driver.touchMove({400, 400});
  driver.touchUp({400, 400});
  EXPECT_EQ(events, (std::vector<std::string>{"began", "moved", "ended"})) << "delivered wherever it goes";
  EXPECT_EQ(lastAt, (engine::Vec2{400, 400}));
  EXPECT_EQ(ownTaps, 0) << "the widget's own touches are off";
  EXPECT_EQ(belowTaps, 0) << "swallowed";

  events.clear();
  // A touch begun outside is not claimed, so it passes to the view below, whose count goes from 0
  // to 1.
  driver.tapAt({50, 50});
  EXPECT_TRUE(events.empty()) << "begun outside";
  EXPECT_EQ(belowTaps, 1);
  // The parent is hidden and not the node itself, so this fails if only the node's own flag is
  // checked.
  holder->setVisible(false);
  driver.tapAt({150, 150});
  EXPECT_TRUE(events.empty()) << "an ancestor hidden";
  holder->setVisible(true);
  // Showing the parent again is enough for touches to be claimed, with no new registration. A
  // cancelled touch ends with "cancelled" and no "ended".
  driver.touchDown({150, 150});
  driver.touchCancel({150, 150});
  EXPECT_EQ(events, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(AdapterTest, TheTouchBridgeWithoutSwallowingLetsTouchesThrough) {
  addViewBelow();
  // A plain node, not a widget, shows that the bridge needs no widget touch support.
  auto node = engine::Node::create();
  node->setContentSize({100, 100});
  node->setPosition(100, 100);
  scene->addChild(node);
  int began = 0;
  // The final false turns swallowing off. The comparison adds 1 for a "began" and 0 for other
  // events.
  fw.adapter().transNode(node.get(), [&](const UIAdapter::NodeTouchEvent& e) { began += e.name == "began"; }, false);
  driver.tapAt({150, 150});
  EXPECT_EQ(began, 1);
  EXPECT_EQ(belowTaps, 1) << "the view below gets it too";
}

// --- the scene stack --------------------------------------------------------

class SceneStackTest : public testing::UiFrameworkTest {
 protected:
  std::vector<std::string> errors;
  void SetUp() override {
    UiFrameworkTest::SetUp();
    // Each factory captures its name by value, since it runs long after the loop variable is gone.
    // The path "app.test.GameA" thus creates a scene named "GameA" with the music
    // "audio/GameA.mp3".
    for (std::string name : {"TotalScene", "GameA", "GameB", "LoginScene"})
      fw.registry().registerScene("app.test." + name, [this, name](const engine::Value&) {
        auto s = makeScene(name);
        s->setMusicPath("audio/" + name + ".mp3");
        return s;
      });
    engine::setErrorHandler([this](std::string_view, std::string_view m) { errors.emplace_back(m); });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the fixture is torn down.
    engine::setErrorHandler({});
    UiFrameworkTest::TearDown();
  }
  UIAdapter& a() { return fw.adapter(); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& s : a().sceneStack()) out.push_back(s->getSceneName());
    return out;
  }
  // Keeps only the music starts, in call order, leaving out effects and other audio operations.
  std::vector<std::string> music() {
    std::vector<std::string> out;
    for (auto& c : audio().calls())
      if (c.op == "playMusic") out.push_back(c.file);
    return out;
  }
};

TEST_F(SceneStackTest, ReplaceOnAnEmptyStackLeavesOneSceneAndStartsNoMusic) {
  // There is no entry to replace yet, so the new scene becomes the only one. The pop that follows
  // is refused, because the bottom scene must stay.
  auto hall = a().replaceScene("app.test.TotalScene");
  ASSERT_TRUE(hall);
  EXPECT_EQ(driver.director.getRunningScene(), hall.get());
  EXPECT_EQ(names(), std::vector<std::string>{"TotalScene"});
  EXPECT_TRUE(music().empty());
  a().popScene();
  EXPECT_TRUE(log.contains("[ERROR] Scene stack size minus when attempt to pop scene!"));
  EXPECT_EQ(names().size(), 1u);
}

TEST_F(SceneStackTest, PushPlaysTheNewScenesMusicAndPopRestartsTheOneBelow) {
  int toastsCleared = 0;
  fw.clearAllToasts = [&] { ++toastsCleared; };
  a().replaceScene("app.test.TotalScene");
  // The hall scene came in through replaceScene without music, so GameA's file is the first one
  // recorded. The pop then adds the hall's.
  a().pushScene("app.test.GameA");
  EXPECT_EQ(names(), (std::vector<std::string>{"TotalScene", "GameA"}));
  EXPECT_EQ(music(), std::vector<std::string>{"audio/GameA.mp3"});
  EXPECT_EQ(a().getPreScene()->getSceneName(), "TotalScene");
  EXPECT_EQ(a().getTotalScene()->getSceneName(), "TotalScene");
  a().popScene();
  EXPECT_EQ(music(), (std::vector<std::string>{"audio/GameA.mp3", "audio/TotalScene.mp3"}));
  // One clearing comes from the replace and one from the push; popScene clears no toasts.
  EXPECT_EQ(toastsCleared, 2);
  EXPECT_FALSE(a().getPreScene());
  EXPECT_TRUE(log.contains("[ERROR]: Get nil when attempt to get pre scene!"));
}

TEST_F(SceneStackTest, RootPopsTheHallScenesStackEvenUnderAGame) {
  // No scene has been entered through the adapter yet, so there is no hall scene to navigate and
  // the call only logs.
  fw.navigator().popToRoot();
  EXPECT_TRUE(log.contains("navigation without the hall scene"));
  auto hall = a().replaceScene("app.test.TotalScene");
  driver.advance(0.05);
  auto hallPage = [&](std::string name) {
    auto p = page(std::move(name));
    EXPECT_TRUE(hall->getStackLayerManager().pushStackLayer(p, ani(STACKANI::NONE)));
    return p;
  };
  hallPage("root");
  auto second = hallPage("second");
  auto game = a().pushScene("app.test.GameA");
  driver.advance(0.05);
  ASSERT_EQ(driver.director.getRunningScene(), game.get());
  // The game gets two pages as well, so a call that went to the running scene's stack would show
  // up as a wrong count.
  game->getStackLayerManager().pushStackLayer(page("g1"), ani(STACKANI::NONE));
  game->getStackLayerManager().pushStackLayer(page("g2"), ani(STACKANI::NONE));
  fw.navigator().popToRoot();
  driver.advance(0.2);
  // The hall drops from two pages to one although GameA is the running scene.
  EXPECT_EQ(hall->getStackLayerManager().size(), 1u);
  EXPECT_FALSE(second->getParent());
  EXPECT_EQ(game->getStackLayerManager().size(), 2u) << "the game's pages stay";
}

TEST_F(SceneStackTest, LeavingAGameForTheHallReloadsOneSecondLaterOnlyIfTheHallIsStillOnTop) {
  a().replaceScene("app.test.TotalScene");
  a().pushScene("app.test.GameA");
  a().popScene();
  // The steps of 0.9 and 0.2 seconds fall on either side of the 1 second delay.
  driver.advance(0.9);
  EXPECT_EQ(a().reloadCount(), 0u);
  driver.advance(0.2);
  EXPECT_EQ(a().reloadCount(), 1u);

  a().pushScene("app.test.GameA");
  a().popScene();
  // The pop has already scheduled a reload. When it comes due GameB is on top, so the count stays
  // at 1.
  a().pushScene("app.test.GameB");  // the hall is not on top when the reload is due
  driver.advance(1.5);
  EXPECT_EQ(a().reloadCount(), 1u);
}

TEST_F(SceneStackTest, PopToRootPassesTheHallOnceAndRestartsTheRootMusic) {
  a().replaceScene("app.test.TotalScene");
  a().pushScene("app.test.GameA");
  a().pushScene("app.test.GameB");
  // Forgets the music of the two pushes, so only the root's restart can appear below.
  fw.standInAudio().clearCalls();
  a().pop2RootScene();
  EXPECT_EQ(names(), std::vector<std::string>{"TotalScene"});
  // The adapter's list and the Director's stack are popped by separate calls, so both depths are
  // checked.
  EXPECT_EQ(driver.director.getSceneStackDepth(), 1u);
  EXPECT_EQ(music(), std::vector<std::string>{"audio/TotalScene.mp3"});
  driver.advance(1.1);
  // Two scenes were removed, but only the step from GameA to the hall schedules a reload.
  EXPECT_EQ(a().reloadCount(), 1u);
  a().pop2RootScene();
  EXPECT_TRUE(log.contains("pop2RootScene already rootScene"));
}

TEST_F(SceneStackTest, AnExitRemoveSceneLeavesWithThePopButNeverTheBottomScene) {
  a().replaceScene("app.test.TotalScene");
  auto middle = a().pushScene("app.test.GameA");
  auto only = std::make_shared<TestPage>(fw);
  middle->getStackLayerManager().pushStackLayer(only);
  // GameA now holds a single page marked for removal, the condition popScene looks for in the
  // scene it uncovers.
  only->setExitRemove(true);
  a().pushScene("app.test.GameB");
  fw.standInAudio().clearCalls();
  a().popScene();
  EXPECT_EQ(names(), std::vector<std::string>{"TotalScene"});
  EXPECT_EQ(driver.director.getRunningScene(), a().getTotalScene().get());
  // The stack goes from three scenes to one in a single popScene: GameB by the call, GameA by its
  // page.
  EXPECT_EQ(driver.director.getSceneStackDepth(), 1u) << "two levels below where it was";
  EXPECT_TRUE(music().empty()) << "no music after an exit-remove drop";

  // The bottom scene with such a page stays.
  auto hall = a().getTotalScene();
  auto root = std::make_shared<TestPage>(fw);
  hall->getStackLayerManager().pushStackLayer(root);
  root->setExitRemove(true);
  a().pushScene("app.test.GameA");
  // Popping GameA uncovers the hall with a single exit-remove page. It is then the last scene
  // left, so the size check keeps it.
  a().popScene();
  EXPECT_EQ(names(), std::vector<std::string>{"TotalScene"});
}

TEST_F(SceneStackTest, AnUnknownSceneGoesToTheErrorHandlerAndChangesNothing) {
  a().replaceScene("app.test.TotalScene");
  auto* running = driver.director.getRunningScene();
  EXPECT_FALSE(a().pushScene("app.hall.none.NoScene"));
  EXPECT_FALSE(a().replaceScene("app.hall.none.NoScene"));
  // Each of the two failed calls reports once. Both stop before changing the stack, so the running
  // scene and the names are as before.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("app.hall.none.NoScene"), std::string::npos);
  EXPECT_EQ(driver.director.getRunningScene(), running);
  EXPECT_EQ(names(), std::vector<std::string>{"TotalScene"});
}

}  // namespace
}  // namespace hall
