/*
 * Opens the information windows by module path, as the hall screen does, and checks their nodes,
 * their tabs and how they close. The fixture registers the windows, puts a recorder in place of
 * the sound service and adds a hall node to the scene. A test opens a window on that node and taps
 * its controls through the driver, then reads the outcome from the window's tab state, the
 * recorded sounds and the children left on the hall node.
 */
#include "app/newHall/childLayer/InfoWindow.h"

#include <gtest/gtest.h>

#include <string>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/AgentLayer.h"
#include "app/newHall/childLayer/InfoWindowViews.h"
#include "app/newHall/childLayer/MailLayer.h"
#include "app/newHall/childLayer/NoticeLayer.h"
#include "app/newHall/childLayer/ShareLayer.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/Widget.h"

namespace hall::childLayer {
namespace {

// Keeps the names of the effects in the order played, so a test can tell a control that reacted
// from one that stayed silent. Music calls do nothing.
struct Sounds final : UiSound {
  std::vector<std::string> effects;
  void playSound(std::string_view file) override { effects.emplace_back(file); }
  void playBGMusic(std::string_view, bool) override {}
  void stopBGMusic() override {}
  void setMusicVolume(float) override {}
  bool getMusicStatus() const override { return true; }
};

class InfoWindowTest : public testing::UiFrameworkTest {
 protected:
  void SetUp() override {
    UiFrameworkTest::SetUp();
    auto owned = std::make_unique<Sounds>();
    // The framework takes ownership of the recorder, so a plain pointer is kept to read it. It is
    // valid as long as the framework keeps this sound service.
    sounds = owned.get();
    fw.setSound(std::move(owned));
    registerInfoWindowViews(fw.registry(), fw);
    hall = engine::Node::create();
    scene->addChild(hall);
  }
  // As the hall screen opens one: a new window over its shade.
  template <typename W>
  std::shared_ptr<W> open(std::string_view module) {
    // A module that gives no window, or one of another class, fails here and returns null, which
    // the caller has to check.
    auto w = std::dynamic_pointer_cast<W>(fw.registry().createWindow(module));
    EXPECT_TRUE(w) << module;
    if (!w) return nullptr;
    w->open(ACTION_TYPE_LAYER::FADE, *hall, {}, 999, 1015, true);
    // Gives the fade time to run before a test taps anything.
    driver.advance(0.3, 0.1);
    return w;
  }
  // A null entry counts as not shown, so a control that was not found lowers the count instead of
  // crashing the test.
  static int shownCount(const std::vector<engine::Node*>& nodes) {
    int n = 0;
    for (auto* p : nodes) n += p && p->isVisible();
    return n;
  }
  // Taps the middle of the node through the driver, so a disabled control is passed over as it
  // would be for a player. The assertion ends this helper alone; the test goes on.
  void tap(engine::Node* n) {
    ASSERT_TRUE(n);
    driver.tapAt(engine::testing::UiDriver::centreOf(*n));
    driver.advance(0.02, 0.01);
  }
  static bool visible(engine::Node* n) { return n && n->isVisible(); }

  Sounds* sounds = nullptr;
  std::shared_ptr<engine::Node> hall;
};

TEST_F(InfoWindowTest, EveryLayoutHasItsNamedNodes) {
  struct Case {
    std::string_view module;
    std::vector<std::string> names;
  };
  // The agent window has empty-state panels for tabs 2 and 4, while the share window has them for
  // tabs 1 to 3. The loop adds the numbered names of both.
  std::vector<std::string> agent = {"center", "image_Bg", "topTab", "Image_background", "button_closeBtn", "panel_empty_2",
                                    "panel_empty_4"};
  std::vector<std::string> share = {"image_bg", "image_bgContent", "ListView_17", "panel_contentPanel", "panel_closepanel"};
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    for (auto s : {"button_" + n, "panel_panel" + n}) agent.push_back(s);
    for (auto s : {"panel_tab_" + n, "panel_content_" + n}) share.push_back(s);
    if (i < 4) share.push_back("panel_empty_" + n);
  }
  const Case cases[] = {{AgentLayer::kModule, agent},
                        {ShareLayer::kModule, share},
                        {MailLayer::kModule, {"center", "image_Bg", "button_closeBtn"}},
                        {NoticeLayer::kModule, {"center", "image_Bg", "button_closeBtn"}}};
  for (const auto& c : cases) {
    // The window is made but not opened, so its nodes must be in place as soon as the registry
    // returns it.
    auto w = std::dynamic_pointer_cast<InfoWindow>(fw.registry().createWindow(c.module));
    ASSERT_TRUE(w) << c.module;
    EXPECT_EQ(w->root()->getLocalZOrder(), InfoWindow::kLayoutZ);
    for (const auto& name : c.names) EXPECT_TRUE(w->node(name)) << c.module << ": " << name;
  }
}

TEST_F(InfoWindowTest, TabbedWindowsOpenOnTabOneWithOneContentPanel) {
  auto agent = open<AgentLayer>(AgentLayer::kModule);
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->currentTab(), 1);
  EXPECT_EQ(shownCount(agent->contents()), 1);
  EXPECT_TRUE(agent->contents()[0]->isVisible());
  EXPECT_EQ(shownCount(agent->empties()), 0) << "tab 1 has no empty state";
  auto share = open<ShareLayer>(ShareLayer::kModule);
  ASSERT_TRUE(share);
  EXPECT_EQ(shownCount(share->contents()), 1);
  EXPECT_TRUE(share->contents()[0]->isVisible());
  EXPECT_EQ(shownCount(share->empties()), 1);
  for (int i = 0; i < 4; ++i) {
    // The tag is the tab number that onTouchCallback passes to selectTab, so it has to be one more
    // than the index.
    EXPECT_EQ(agent->tabs()[i]->getTag(), i + 1);
    EXPECT_EQ(share->tabs()[i]->getTag(), i + 1);
  }
}

TEST_F(InfoWindowTest, TheAgentWindowsSelectedTabTakesNoTap) {
  auto agent = open<AgentLayer>(AgentLayer::kModule);
  ASSERT_TRUE(agent);
  ASSERT_EQ(agent->empties().size(), 2u);
  struct Step {
    int tap, current;
    bool empty2, empty4, heard;
  };
  // The path taps tab 1 while it is selected and tab 2 twice; these repeats must be silent and
  // change nothing. It visits both tabs with an empty state and ends on tab 1 to show that leaving
  // a tab enables it again.
  for (Step s : {Step{1, 1, false, false, false}, Step{2, 2, true, false, true}, Step{2, 2, true, false, false},
                 Step{4, 4, false, true, true}, Step{3, 3, false, false, true}, Step{1, 1, false, false, true}}) {
    // Sounds pile up over the steps, so each step compares with the count just before its tap.
    const std::size_t before = sounds->effects.size();
    tap(agent->tabs()[s.tap - 1]);
    // A tab that reacts clicks; the selected one is disabled and silent.
    EXPECT_EQ(sounds->effects.size() > before, s.heard) << s.tap;
    EXPECT_EQ(agent->currentTab(), s.current) << s.tap;
    EXPECT_EQ(shownCount(agent->contents()), 1) << s.tap;
    EXPECT_TRUE(agent->contents()[s.current - 1]->isVisible()) << s.tap;
    // empties() holds two panels: index 0 belongs to tab 2 and index 1 to tab 4.
    EXPECT_EQ(agent->empties()[0]->isVisible(), s.empty2) << s.tap;
    EXPECT_EQ(agent->empties()[1]->isVisible(), s.empty4) << s.tap;
    for (int i = 0; i < 4; ++i) {
      engine::Widget* t = agent->tabs()[i];
      EXPECT_EQ(t->isEnabled(), i + 1 != s.current) << s.tap;
      EXPECT_EQ(visible(t->findDescendant("btntext_Selected")), i + 1 == s.current);
      EXPECT_EQ(visible(t->findDescendant("btntext_unSelected")), i + 1 != s.current);
    }
  }
}

TEST_F(InfoWindowTest, TheShareWindowsTabsShowTheirEmptyStatesButTabFour) {
  auto share = open<ShareLayer>(ShareLayer::kModule);
  ASSERT_TRUE(share);
  // Tab 4 is tapped twice because share tabs stay enabled when selected, unlike those of the agent
  // window; the second tap must leave the same state.
  for (int k : {2, 3, 4, 4, 1}) {
    tap(share->tabs()[k - 1]);
    EXPECT_EQ(share->currentTab(), k);
    EXPECT_EQ(shownCount(share->contents()), 1) << k;
    EXPECT_TRUE(share->contents()[k - 1]->isVisible()) << k;
    EXPECT_EQ(shownCount(share->empties()), k < 4 ? 1 : 0) << k;
    if (k < 4) {
      EXPECT_TRUE(share->empties()[k - 1]->isVisible()) << k;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(visible(share->tabs()[i]->findDescendant("image_bgSelected")), i + 1 == k);
      EXPECT_EQ(visible(share->tabs()[i]->findDescendant("image_textSelected")), i + 1 == k);
      EXPECT_TRUE(share->tabs()[i]->isEnabled());
    }
  }
}

TEST_F(InfoWindowTest, TheSharePanelClosesWithTheCloseSoundOnly) {
  auto share = open<ShareLayer>(ShareLayer::kModule);
  ASSERT_TRUE(share);
  ASSERT_TRUE(share->getShade());
  // Clears whatever opening the window played, so the comparison below covers this one tap. The
  // list must hold the close sound and nothing else, which means the panel adds no click of its
  // own.
  sounds->effects.clear();
  tap(share->node("panel_closepanel"));
  EXPECT_EQ(sounds->effects, std::vector<std::string>{std::string(GAME_SOUND_CLOSE)});
  EXPECT_FALSE(share->getParent());
  EXPECT_FALSE(share->getShade());
  // No time is advanced for an exit animation beyond the 0.02 seconds of the tap, so the window
  // and its shade must leave the hall node at once.
  EXPECT_TRUE(hall->getChildren().empty());
}

TEST_F(InfoWindowTest, CloseButtonsCloseAndAWindowOpenedAgainStartsOnTabOne) {
  for (std::string_view module : {MailLayer::kModule, NoticeLayer::kModule, AgentLayer::kModule}) {
    // Opened as the base class, since the test needs just node and getParent, which all three
    // windows share.
    auto w = open<InfoWindow>(module);
    ASSERT_TRUE(w);
    tap(w->node("button_closeBtn"));
    EXPECT_FALSE(w->getParent()) << module;
    EXPECT_EQ(sounds->effects.back(), GAME_SOUND_CLOSE) << module;
    EXPECT_TRUE(hall->getChildren().empty()) << module << ": the shade goes too";
  }
  // The first window is left on tab 3 before it closes, so a tab carried over to the next one
  // would show.
  auto first = open<AgentLayer>(AgentLayer::kModule);
  tap(first->tabs()[2]);
  EXPECT_EQ(first->currentTab(), 3);
  first->close();
  driver.advance(0.02, 0.01);
  auto again = open<AgentLayer>(AgentLayer::kModule);
  // first still owns the closed window, so its address cannot be reused and the comparison really
  // tells two objects apart.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->currentTab(), 1);
  EXPECT_TRUE(again->contents()[0]->isVisible());
}

}  // namespace
}  // namespace hall::childLayer
