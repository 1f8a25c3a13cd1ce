/*
 * Runs the product queries, the button states and the exit prompts against the fixture's tables,
 * with the node table replaced by a small one. The queries are compared directly, while the
 * prompts are tapped through the driver and judged by what follows: a message on the bus, a closed
 * box or an ended director. Tests change the product, channel, account kind and open list on the
 * shared context, so the order of steps within a test matters.
 */
#include "app/hall/base/toolkit/ToolKitProduct.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/MessageBox.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

using testing::AppUiTest;

// A small node tree: 1 root, 2 under it, 3 under 2; 7 and 8 each other's
// parent; 16 the security phone; 21 switch account; 30 hidden, 31 greyed.
constexpr std::string_view kNodes = R"({
  "1": {"father": 0, "name": "根", "switchMode": 0, "mobileFunction": ""},
  "2": {"father": 1, "name": "二", "switchMode": 0, "mobileFunction": ""},
  "3": {"father": 2, "name": "三", "switchMode": 0, "mobileFunction": ""},
  "7": {"father": 8, "name": "七", "switchMode": 0, "mobileFunction": ""},
  "8": {"father": 7, "name": "八", "switchMode": 0, "mobileFunction": ""},
  "16": {"father": 0, "name": "密保手机", "switchMode": 0, "mobileFunction": "app.hall.userinfo.view.PhoneLayer"},
  "21": {"father": 0, "name": "切换账号", "switchMode": 1, "mobileFunction": ""},
  "30": {"father": 0, "name": "隐藏", "switchMode": 1, "mobileFunction": ""},
  "31": {"father": 0, "name": "变灰", "switchMode": 2, "mobileFunction": ""}
})";

// Supplies the node table and helpers for the prompts. After listenGotoStack, every screen request
// lands in sent, in the order of arrival.
class ToolKitProductTest : public AppUiTest {
 protected:
  void configure() override { writeTable("VjoShowNodeCfg", kNodes); }
  ConfigUtil& design() { return *ctx->design; }
  void listenGotoStack() {
    ctx->bus.addMsgCallBack(owner, MSG_GOTO_STACK_LAYER, [this](std::string_view, const MsgArgs& a) {
      // A message without arguments is kept as a null value, so sent still counts it.
      sent.push_back(a.empty() ? engine::Value() : a[0]);
    });
  }
  void tapButton(DlgAlert& box, std::string_view name) {
    driver.advance(0.2);
    driver.tapAt(engine::testing::UiDriver::centreOf(*box.node(name)));
  }
  // Reads a button's title or a label's string. A missing name or another kind of node gives "",
  // which then fails the comparison.
  static std::string text(DlgAlert& box, std::string_view name) {
    if (auto* b = dynamic_cast<engine::Button*>(box.node(name))) return b->getTitleText();
    if (auto* t = dynamic_cast<engine::Text*>(box.node(name))) return t->getString();
    return {};
  }
  MsgOwner owner;
  std::vector<engine::Value> sent;
};

TEST_F(ToolKitProductTest, SinglePacksAndHallLayoutOfThisBuild) {
  struct Case {
    int product;
    bool single;
    std::int64_t game;
  };
  // 102 has a row but no game, as its layout below shows, while 999 stands for an unknown product.
  // Both must give false and 0.
  for (const Case& c : {Case{107, true, 100000}, Case{108, true, 200000}, Case{102, false, 0}, Case{999, false, 0}}) {
    ctx->conf.PRODUCT_ID = c.product;
    EXPECT_EQ(ToolKitProduct::isSinglePack(*ctx), std::make_pair(c.single, c.game)) << c.product;
  }
  ctx->conf.PRODUCT_ID = 102;
  EXPECT_EQ(ToolKitProduct::getLobbyShowType(*ctx), 4);
  ASSERT_TRUE(ctx->g_ProdAndEntry);
  ctx->conf.PRODUCT_ID = 101;  // the cached row answers from now on
  EXPECT_EQ(ToolKitProduct::getLobbyShowType(*ctx), 4);
  // showBigCion already reads the row of 101, while getLobbyShowType above still answers 4 from
  // the stored row of 102.
  EXPECT_TRUE(ToolKitProduct::showBigCion(*ctx));  // 101 has icon layout 1
  // Without the reset the stored row would go on answering 4, and the default of 2 for an unknown
  // product would never be reached.
  ctx->g_ProdAndEntry.reset();
  ctx->conf.PRODUCT_ID = 999;
  EXPECT_EQ(ToolKitProduct::getLobbyShowType(*ctx), 2);
  EXPECT_TRUE(log.contains(ToolKitProduct::kNoProduct));
  EXPECT_FALSE(ToolKitProduct::showBigCion(*ctx));
}

TEST_F(ToolKitProductTest, RootOfANodeStopsAtACycle) {
  EXPECT_EQ(ToolKitProduct::getRootFuncid(design(), 1), 1);
  EXPECT_EQ(ToolKitProduct::getRootFuncid(design(), 3), 1);
  EXPECT_EQ(ToolKitProduct::getParentFuncid(design(), 3), 2);
  EXPECT_EQ(ToolKitProduct::getRootFuncid(design(), 12345), std::nullopt);
  EXPECT_TRUE(log.contains(ToolKitProduct::kNoRow));
  EXPECT_EQ(ToolKitProduct::getRootFuncid(design(), std::nullopt), std::nullopt);
  EXPECT_TRUE(log.contains(ToolKitProduct::kInvalidId));
  // The failed lookups above also end by logging kNoParent. The log is emptied so that the line
  // found below can only come from the cycle of 7 and 8.
  log.clear();
  EXPECT_EQ(ToolKitProduct::getRootFuncid(design(), 7), std::nullopt);
  EXPECT_TRUE(log.contains(ToolKitProduct::kNoParent));
}

TEST_F(ToolKitProductTest, RoomCardRateAndTokenRoomChannels) {
  EXPECT_EQ(ToolKitProduct::getRoomCardGiveRate(design()), std::make_pair(std::int64_t{10}, std::int64_t{1}));
  ctx->conf.CHANNEL_ID = "1020001401";
  EXPECT_EQ(ToolKitProduct::checkRoomType(*ctx), 1);
  ctx->conf.CHANNEL_ID = "1020001001";
  EXPECT_EQ(ToolKitProduct::checkRoomType(*ctx), 0);
}

TEST_F(ToolKitProductTest, ButtonStatusFollowsTheNodeSwitch) {
  ctx->funcOpenList = std::set<int>{1};
  struct Case {
    std::int64_t node;
    bool visible, enabled;
  };
  for (const Case& c : {Case{1, true, true}, Case{30, false, false}, Case{31, true, false}}) {
    auto button = engine::Button::create(*ctx->ui);
    auto panel = engine::Layout::create(*ctx->ui);
    // Touch is switched on beforehand, so a panel that ends up untouchable for nodes 30 and 31 got
    // that from the function.
    panel->setTouchEnabled(true);
    ToolKitProduct::setBtnStatusByFuncStatus(design(), *button, c.node);
    ToolKitProduct::setBtnStatusByFuncStatus(design(), *panel, c.node);
    EXPECT_EQ(button->isVisible(), c.visible) << c.node;
    EXPECT_EQ(button->isEnabled(), c.enabled) << c.node;
    EXPECT_EQ(panel->isTouchEnabled(), c.enabled) << c.node;
  }
  auto untouched = engine::Button::create(*ctx->ui);
  // The button starts hidden but enabled, a pair that no status produces: 0 would show it, 1 would
  // disable it and 2 would do both. Finding it unchanged proves that a node without a status is
  // left alone.
  untouched->setVisible(false);
  ToolKitProduct::setBtnStatusByFuncStatus(design(), *untouched, 4242);
  EXPECT_FALSE(untouched->isVisible());
  EXPECT_TRUE(untouched->isEnabled());
}

TEST_F(ToolKitProductTest, ExitPromptForAGuestAndARegularAccount) {
  listenGotoStack();
  // The table gives node 21 switchMode 1, like the hidden node 30. Naming it in funcOpenList opens
  // it all the same, so for the guest only the account kind removes the switch button.
  ctx->funcOpenList = std::set<int>{21};
  ctx->player.setIsRegularAccount(0);
  auto guest = ToolKitProduct::ZxrExitGame(*ctx);
  EXPECT_EQ(text(*guest, "label_title"), "提示");
  EXPECT_EQ(text(*guest, "btn_confirm"), "取消");
  EXPECT_EQ(text(*guest, "btn_cancle"), "退出");
  // The guest's left button has no action of its own: the box closes and no screen is requested.
  tapButton(*guest, "btn_confirm");
  EXPECT_TRUE(guest->isClosed());
  EXPECT_TRUE(sent.empty());

  ctx->player.setIsRegularAccount(1);
  auto regular = ToolKitProduct::ZxrExitGame(*ctx);
  EXPECT_EQ(text(*regular, "btn_confirm"), "切换账号");
  tapButton(*regular, "btn_confirm");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].getString("layer"), "src.app.hall.userinfo.view.UserAccountLoginLayer");
  EXPECT_EQ(sent[0]["dataTable"].getString("name"), "切换账号");
  EXPECT_TRUE(regular->isClosed());

  // The account is still regular here, so the return of "取消" comes from the node's status alone.
  ctx->funcOpenList = std::set<int>{};  // switch account hidden again
  auto hidden = ToolKitProduct::ZxrExitGame(*ctx);
  EXPECT_EQ(text(*hidden, "btn_confirm"), "取消");
  // Confirms that the two earlier prompts did not end the application, so the end seen after the
  // next tap belongs to the exit button.
  EXPECT_FALSE(driver.director.isEnded());
  tapButton(*hidden, "btn_cancle");
  EXPECT_TRUE(driver.director.isEnded());
}

TEST_F(ToolKitProductTest, PhoneBindingPromptOpensTheNodeScreen) {
  listenGotoStack();
  auto box = ToolKitProduct::toPhoneBunding(*ctx);
  EXPECT_TRUE(box->isShown());
  EXPECT_EQ(text(*box, "label_title"), "温馨提示");
  // No node id was passed, so the default one is used. Its row, 16 in the table above, supplies
  // the layer that arrives in the message.
  tapButton(*box, "btn_confirm");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].getString("layer"), "app.hall.userinfo.view.PhoneLayer");
  EXPECT_EQ(sent[0].getInt("funcId"), 16);
  EXPECT_EQ(sent[0].getInt("direction"), DIRECTION::HORIZONTAL);
  // 4242 has no row, yet a dialog is still returned, because the row is read only at the tap. With
  // show false it stays undisplayed.
  auto quiet = ToolKitProduct::toPhoneBunding(*ctx, nullptr, 4242, false);
  EXPECT_FALSE(quiet->isShown());
}

TEST_F(ToolKitProductTest, StoreChannelExitOnTheDesktopExits) {
  auto box = ToolKitProduct::ThirdpartyExitGame(*ctx);  // no SDK answer: its own dialog
  ASSERT_TRUE(box);
  EXPECT_EQ(text(*box, "btn_cancle"), "退出");
  // The tap goes through reqThirdExitGame, which on a platform other than Android exits at once
  // without asking the bridge.
  tapButton(*box, "btn_cancle");
  EXPECT_TRUE(driver.director.isEnded());
}

TEST_F(ToolKitProductTest, SmallChecks) {
  EXPECT_TRUE(ToolKitProduct::isDebug());
  EXPECT_FALSE(ToolKitProduct::checkUserData(nullptr));
  EXPECT_TRUE(log.contains("错误，传入的对象是空！！！"));
  auto node = engine::Node::create();
  std::weak_ptr<engine::Node> weak = node;
  EXPECT_TRUE(ToolKitProduct::checkUserData(weak));
  // node is the only owner, so the reset destroys the object and the weak pointer expires.
  node.reset();
  EXPECT_FALSE(ToolKitProduct::checkUserData(weak));
}

}  // namespace
}  // namespace hall
