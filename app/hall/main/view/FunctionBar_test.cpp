// The function bar's buttons and the function popup they open.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/hall/base/ui/FunctionLayer.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/main/view/ItemMenu.h"
#include "app/look/Theme.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"

namespace hall {
namespace {

using engine::Value;

// Node 4 with `children` children (ids 201...), the i-th of status
// statuses[i] when given, else 0; node 45; a node without a screen (8) and
// one with a screen (3).
std::string nodeTable(int children, const std::vector<int>& statuses = {}) {
  // The text is left without its closing brace so that the children can be appended as further
  // members; the return closes it.
  std::string json = R"({"4": {"name": "功能", "father": 0, "setSort": 1, "switchMode": 0,
      "iconName": "public_function_btn_menu.png", "mobileFunction": "src.app.hall.base.ui.FunctionLayer"},
    "45": {"name": "切换平台", "father": 0, "setSort": 15, "switchMode": 0, "iconName": "dt_btn_add.png",
      "mobileFunction": ""},
    "8": {"name": "新手赚话费", "father": 0, "setSort": 10, "switchMode": 0, "iconName": "dt_btn_add.png",
      "mobileFunction": ""},
    "3": {"name": "背包", "father": 0, "setSort": 3, "switchMode": 0, "iconName": "public_dt_btn_bag.png",
      "mobileFunction": "app.hall.bag.view.BagLayer"})";
  // Sorts fall as ids rise: 201 gets 100, 202 gets 99, 203 gets 98, so three children are shown as
  // 203, 202, 201. The second child, 202, is the one without a screen.
  for (int i = 0; i < children; ++i) {
    const int status = i < static_cast<int>(statuses.size()) ? statuses[static_cast<std::size_t>(i)] : 0;
    // Sorted against their ids, so the order shown is the sort's.
    json += ", \"" + std::to_string(201 + i) + R"(": {"name": "功能)" + std::to_string(i) +
            R"(", "father": 4, "setSort": )" + std::to_string(100 - i) + R"(, "switchMode": )" +
            std::to_string(status) + R"(, "iconName": "public_dt_btn_gift.png", "mobileFunction": ")" +
            (i == 1 ? "" : "app.hall.bag.view.BagLayer") + "\"}";
  }
  return json + "}";
}

class FunctionBarTest : public testing::AppUiTest {
 protected:
  MsgOwner owner;
  int toggles = 0;
  std::vector<Value> gotos;

  void configure() override {
    // The icons are frames of the skins.
    std::string why;
    auto theme = Theme::load(ctx->files, &why);
    // An assertion here ends this function only, so the table below would not be written if the
    // theme failed to load.
    ASSERT_TRUE(theme) << why;
    ASSERT_TRUE(theme->apply(*ctx->ui));
    writeTable("VjoShowNodeCfg", nodeTable(3));
    ctx->funcOpenList = std::set<int>{};  // the server's list came: switch modes apply
  }
  void SetUp() override {
    // The base has to run first, since the listeners below are added to the context's bus.
    AppUiTest::SetUp();
    // The same message is sent for showing and hiding, so this counts both: an odd number means
    // that a popup has opened and not yet gone.
    ctx->bus.addMsgCallBack(owner, MSG_SHOW_HIDE_LOBBY, [this](std::string_view, const MsgArgs&) { ++toggles; });
    ctx->bus.addMsgCallBack(owner, MSG_GOTO_STACK_LAYER,
                            [this](std::string_view, const MsgArgs& a) { gotos.push_back(a.at(0)); });
  }
  // Rewriting the file is not enough once the table has been read: the loaded copy has to be
  // dropped so that the next look-up reads the new text.
  void useTable(int children, const std::vector<int>& statuses = {}) {
    writeTable("VjoShowNodeCfg", nodeTable(children, statuses));
    ctx->design->removeDesign("VjoShowNodeCfg");
  }
  std::shared_ptr<FunctionLayer> popup() {
    return std::make_shared<FunctionLayer>(fw(), &ctx->bus, ctx->design.get(), 4);
  }
  std::shared_ptr<ItemMenu> bar(std::int64_t id) {
    auto item = std::make_shared<ItemMenu>(*ctx, id);
    item->setPosition(100, 400);
    scene->addChild(item);
    return item;
  }
  // Taps a point on the screen and not the button itself, so whatever lies on top there gets the
  // touch. Tests that must reach a covered button call its handler directly.
  void tapBar(ItemMenu& item) {
    driver.tapAt(engine::testing::UiDriver::centreOf(*item.button()));
    driver.advance(0.01);
  }
  std::vector<std::shared_ptr<FunctionLayer>> popups() const { return dialogs<FunctionLayer>(); }
};

TEST_F(FunctionBarTest, RowRules) {
  struct Case {
    int children;
    float height;
    std::size_t lower, upper;
    // One lower cell of a full row is 1200 / 8 = 150 wide, and an upper cell counts 1.4 times
    // that, 210. Four make 840, eight would make 1680 and are held to 1200, and a single one gets
    // 255 instead of 210.
    float upperWidth;  // layout width W = 1200
  } cases[] = {
      {0, 262, 0, 0, 0}, {8, 262, 8, 0, 0}, {9, 368, 8, 1, 255}, {12, 368, 8, 4, 1200.0f / 8 * 1.4f * 4},
      {16, 368, 8, 8, 1200},
  };
  for (const auto& c : cases) {
    useTable(c.children);
    auto layer = popup();
    SCOPED_TRACE(c.children);
    EXPECT_EQ(layer->popupHeight(), c.height);
    EXPECT_EQ(layer->root()->getContentSize().height, c.height);
    EXPECT_EQ(layer->node("img_bg")->getContentSize().width, fw().winSize().width);
    auto* lower = layer->lowerRow();
    auto* upper = layer->upperRow();
    ASSERT_EQ(lower->getItems().size(), c.lower);
    ASSERT_EQ(upper->getItems().size(), c.upper);
    EXPECT_EQ(upper->isVisible(), c.upper > 0);
    EXPECT_EQ(layer->node("img_line")->isVisible(), c.upper > 0);
    // With no children there is no first cell to look at and no count to divide by.
    if (c.lower) {
      EXPECT_FLOAT_EQ(lower->getItems()[0]->getContentSize().width, 1200.0f / static_cast<float>(c.lower));
    }
    // A popup of one row has the lower height, with its row at 262 * 0.2 = 52.4; the checks below
    // need an upper cell.
    if (!c.upper) {
      EXPECT_FLOAT_EQ(lower->getPosition().y, 262 * 0.2f);
      continue;
    }
    EXPECT_FLOAT_EQ(upper->getContentSize().width, c.upperWidth);
    EXPECT_FLOAT_EQ(upper->getItems()[0]->getContentSize().width, c.upperWidth / static_cast<float>(c.upper));
    // Bottom centre at x 640, whatever its width.
    EXPECT_FLOAT_EQ(upper->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(upper->getPosition().x, 640);
    EXPECT_FLOAT_EQ(upper->getPosition().y, 368 * 0.55f);
    EXPECT_FLOAT_EQ(lower->getPosition().y, 368 * 0.05f);
    // The first eight by sort fill the lower row, the rest go up.
    EXPECT_EQ(lower->getItems()[0]->getName(), "cell_" + std::to_string(200 + c.children));
    EXPECT_EQ(upper->getItems()[0]->getName(), "cell_" + std::to_string(200 + c.children - 8));
  }
}

TEST_F(FunctionBarTest, HiddenChildrenGetNoCellAndGreyOnesStillActFromTheirCell) {
  // By id: 201 hidden, 202 normal, 203 greyed, 204 hidden. The two left share the 1200 at 600
  // each, and 203 comes first because its sort, 98, is below 99.
  useTable(4, {1, 0, 2, 1});
  auto layer = popup();
  layer->showDialog();
  // Long enough for the slide-in to end, so the cells are at rest where the taps are aimed.
  driver.advance(0.2);
  auto* lower = layer->lowerRow();
  ASSERT_EQ(lower->getItems().size(), 2u) << "the two of status 1 are left out";
  EXPECT_EQ(lower->getItems()[0]->getName(), "cell_203");
  EXPECT_FLOAT_EQ(lower->getItems()[0]->getContentSize().width, 600);
  auto* grey = dynamic_cast<engine::Button*>(lower->getItems()[0]->getChildByName("btn_203"));
  ASSERT_TRUE(grey);
  EXPECT_FALSE(grey->isEnabled());
  // A touch on the greyed icon ends on its cell, which opens the node.
  driver.tapAt(engine::testing::UiDriver::centreOf(*grey));
  ASSERT_EQ(gotos.size(), 1u);
  EXPECT_EQ(gotos[0].getString("layer"), "app.hall.bag.view.BagLayer");
  EXPECT_EQ(gotos[0].getString("name"), "功能2");
  EXPECT_EQ(gotos[0].getInt("funcId"), 203);
  // The popup's request carries no direction, unlike the one a bar button sends.
  EXPECT_FALSE(gotos[0].contains("direction"));
  EXPECT_TRUE(layer->isSlidingOut()) << "a cell with a screen closes the popup";
}

TEST_F(FunctionBarTest, ACellWithoutAScreenToastsAndStaysOpen) {
  useTable(3);
  auto layer = popup();
  layer->showDialog();
  driver.advance(0.2);
  auto* cell = layer->lowerRow()->getItems()[1].get();  // by sort: 203, 202, 201
  ASSERT_EQ(cell->getName(), "cell_202");
  driver.tapAt(engine::testing::UiDriver::centreOf(*cell));
  EXPECT_TRUE(gotos.empty());
  EXPECT_EQ(toasts(), std::vector<std::string>{"稍等,功能未开通,功能id:202"});
  // Nothing was opened, so the popup stays for another choice; only a cell that leads somewhere
  // closes it.
  EXPECT_FALSE(layer->isSlidingOut());
  EXPECT_FALSE(layer->isClosed());
}

TEST_F(FunctionBarTest, SlidesUpFromTheBottomEdgeAndDownWhenClosed) {
  useTable(9);
  auto layer = popup();
  layer->showDialog();
  // Nine children need two rows, so the popup is 368 high and starts exactly its own height below
  // the edge.
  EXPECT_FLOAT_EQ(layer->root()->getPosition().y, -368);
  driver.advance(0.2);
  EXPECT_FLOAT_EQ(layer->root()->getPosition().y, 0);
  layer->closeDialog();
  // Closing is not immediate: until the slide ends the layer is sliding out but not yet closed,
  // and code that waits for it to be gone must test isClosed.
  EXPECT_TRUE(layer->isSlidingOut());
  EXPECT_FALSE(layer->isClosed());
  driver.advance(0.05);
  // The slide-out moves the layer itself, while the slide-in moved its root, so the two positions
  // are read from different objects.
  EXPECT_LT(layer->getPosition().y, 0);
  EXPECT_GT(layer->getPosition().y, -368);
  driver.advance(0.2);
  EXPECT_TRUE(layer->isClosed());
  EXPECT_FALSE(layer->getParent());
  EXPECT_TRUE(popups().empty());
}

TEST_F(FunctionBarTest, MoreFunctionsOpensOnePopupAtATimeAndTheBroadcastsPair) {
  auto more = bar(4);
  tapBar(*more);
  ASSERT_EQ(popups().size(), 1u);
  auto first = popups()[0];
  EXPECT_EQ(ctx->g_functionDlg.lock(), first);
  EXPECT_EQ(toggles, 1);
  tapBar(*more);  // the popup is open: its backdrop is above the bar, so tap the bar's handler
  more->onTouchCallback(*more->button());
  EXPECT_EQ(popups().size(), 1u) << "nothing while one is open";
  first->closeDialog();
  more->onTouchCallback(*more->button());
  EXPECT_EQ(popups(), std::vector<std::shared_ptr<FunctionLayer>>{first}) << "nothing while it slides out";
  EXPECT_TRUE(first->isSlidingOut());
  driver.advance(0.3);
  // The context keeps only a weak reference, so the test has to let go of its own pointer before
  // the popup can be destroyed and the reference found empty.
  first.reset();
  EXPECT_FALSE(ctx->g_functionDlg.lock()) << "emptied once it has gone";
  // The opening sent one broadcast and the departure the second. The refused attempts in between
  // sent none, or the count would be higher.
  EXPECT_EQ(toggles, 2);
  more->onTouchCallback(*more->button());
  EXPECT_EQ(popups().size(), 1u) << "a new one after the slide-out";
  EXPECT_EQ(toggles, 3);
}

TEST_F(FunctionBarTest, TheBackKeySlidesThePopupOut) {
  auto more = bar(4);
  tapBar(*more);
  auto layer = popups().at(0);
  driver.advance(0.2);
  driver.pressKey(engine::KeyCode::Back);
  EXPECT_TRUE(layer->isSlidingOut());
  // The back key takes the same way out as closeDialog: it starts the slide and does not remove
  // the layer at once.
  EXPECT_TRUE(layer->getParent()) << "still on screen while it slides";
  driver.advance(0.3);
  EXPECT_TRUE(layer->isClosed());
  EXPECT_FALSE(layer->getParent());
  layer.reset();
  EXPECT_FALSE(ctx->g_functionDlg.lock());
  EXPECT_EQ(toggles, 2);
}

TEST_F(FunctionBarTest, BarButtonsFollowTheirNodesStatus) {
  struct Case {
    int status;
    bool visible, enabled;
  } cases[] = {{0, true, true}, {1, false, false}, {2, true, false}};
  for (const auto& c : cases) {
    // A table with this node alone; its screen name only has to be non-empty, since the request is
    // recorded and not carried out.
    writeTable("VjoShowNodeCfg", R"({"3": {"name": "背包", "father": 0, "switchMode": )" +
                                     std::to_string(c.status) +
                                     R"(, "iconName": "public_dt_btn_bag.png", "mobileFunction": "x.y"}})");
    ctx->design->removeDesign("VjoShowNodeCfg");
    auto item = bar(3);
    SCOPED_TRACE(c.status);
    EXPECT_EQ(item->button()->isVisible(), c.visible);
    EXPECT_EQ(item->button()->isEnabled(), c.enabled);
    // Holds for the hidden button too, so a hidden entry still reports a size.
    EXPECT_GT(item->getMenuSize().width, 0);
    tapBar(*item);
    EXPECT_EQ(gotos.size(), c.enabled ? 1u : 0u) << "a greyed or hidden button does not react";
    // The counts are per status, and the old button is taken off the scene because the next one is
    // placed on the same spot.
    gotos.clear();
    item->removeFromParent(true);
  }
}

TEST_F(FunctionBarTest, BarButtonsOpenTheirScreenOrToast) {
  auto bag = bar(3);
  tapBar(*bag);
  ASSERT_EQ(gotos.size(), 1u);
  EXPECT_EQ(gotos[0].getString("layer"), "app.hall.bag.view.BagLayer");
  EXPECT_EQ(gotos[0].getString("name"), "背包");
  // A bar button adds a direction to its request, which a popup cell leaves out.
  EXPECT_EQ(gotos[0].getInt("direction"), 2);
  EXPECT_EQ(gotos[0].getInt("funcId"), 3);
  // Both buttons stand at the same position, so the first must go before the second is tapped.
  bag->removeFromParent(true);
  auto soon = bar(8);
  tapBar(*soon);
  // Still the one request from the bag: a node without a screen answers with a toast that uses its
  // name.
  EXPECT_EQ(gotos.size(), 1u);
  EXPECT_EQ(toasts(), std::vector<std::string>{"新手赚话费敬请期待"});
  // A node gone from the table since the button was made: nothing.
  auto orphan = std::make_shared<ItemMenu>(*ctx, 9999);
  // Called directly because this button was not added to the scene and so cannot be tapped.
  orphan->onTouchCallback(*orphan->button());
  EXPECT_EQ(gotos.size(), 1u);
}

TEST_F(FunctionBarTest, SwitchPlatformAsksFirst) {
  auto item = bar(45);
  tapBar(*item);
  auto boxes = dialogs<DlgAlert>();
  ASSERT_EQ(boxes.size(), 1u);
  // The number of listeners for this message serves as the sign that the application is still
  // running. It is taken with the box already open, so the box itself does not upset the
  // comparison.
  const std::size_t navigation = ctx->bus.listenerCount(MSG_ENTER_SOME_LAYER);
  ASSERT_GT(navigation, 0u);
  driver.tap("btn_cancle");
  EXPECT_TRUE(dialogs<DlgAlert>().empty());
  EXPECT_EQ(ctx->bus.listenerCount(MSG_ENTER_SOME_LAYER), navigation) << "cancel only closes the box";
  // Cancelling must leave the button usable: the second tap has to bring up a new box before there
  // is anything to confirm.
  tapBar(*item);
  driver.tap("btn_confirm");
  EXPECT_EQ(ctx->bus.listenerCount(MSG_ENTER_SOME_LAYER), navigation - 1) << "confirm ends the application";
}

TEST_F(FunctionBarTest, BothOpenFromTheirRegistryPaths) {
  // The registry hands back a general view, and the cast gives null if the path leads to another
  // class. The two views take different arguments: the bar button a bare node id, the popup a
  // record with the id under "_funcId".
  auto item = std::dynamic_pointer_cast<ItemMenu>(fw().registry().createView(ItemMenu::kModule, Value(45)));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->funcId(), 45);
  useTable(9);
  auto layer = std::dynamic_pointer_cast<FunctionLayer>(
      fw().registry().createView("src.app.hall.base.ui.FunctionLayer", Value::record({{"_funcId", 4}})));
  ASSERT_TRUE(layer);
  // Nine children fill the lower row with eight and leave one above, which shows that the id in
  // the record reached the layer.
  EXPECT_EQ(layer->upperRow()->getItems().size(), 1u);
}

}  // namespace
}  // namespace hall
