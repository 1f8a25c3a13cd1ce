// The two share dialogs on a phone played by the fake bridge, against the
// local hall's share records and reward submits: what a share's outcome
// leads to, whose reward a result shows, and what the dialogs draw.
#include <gtest/gtest.h>

#include "app/hall/bag/view/GetGoodsLayer.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/share/view/DailyShareDialog.h"
#include "app/hall/share/view/GetTeleFareLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/nodes/LabelAtlas.h"
#include "engine/ui/Text.h"
#include "native/HostApi.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ShareWorld.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

using engine::Value;

// Connects the themed app to a local hall server with share records and lets the fake bridge play
// the phone. A test opens a dialog, taps its share button, gives the phone's answer by hand and
// then looks at toasts and at the submits the server received.
class ShareDialogs : public testing::ThemedAppUiTest {
 protected:
  std::unique_ptr<devserver::DevServer> server;
  std::unique_ptr<devserver::ShareWorld> world;

  // The share calls below are answered for the Android host class, so the bridge has to report
  // that platform.
  void configure() override {
    ThemedAppUiTest::configure();
    bridge->setTargetPlatform(native::TargetPlatform::Android);
  }
  void SetUp() override {
    ThemedAppUiTest::SetUp();
    // The phone takes the share and answers later.
    bridge->answerValue(native::host::android::PalvoPublicUtil, "wxShare", Value());
    makeLoginServices();
    ASSERT_TRUE(ctx->shareUtil);
    // The server is built on the client's own protocol object, so both ends encode with the same
    // catalogue.
    server = std::make_unique<devserver::DevServer>(ctx->network->protocol());
    ASSERT_TRUE(server->start()) << server->error();
    world = std::make_unique<devserver::ShareWorld>(*server);
    auto& connections = ctx->network->connections();
    ASSERT_TRUE(connections.connect2Server("LOBBY_SERVER", "127.0.0.1", server->hall().port()));
    ASSERT_TRUE(pumpUntil([&] { return connections.isConnectSvr("LOBBY_SERVER") == true; }));
    // The dialogs draw from the share records, and the daily dialog shares record 1. Waiting for
    // it here means no test opens a dialog before its data is there.
    ctx->shareUtil->updateDailyShareInfo();
    ASSERT_TRUE(pumpUntil([&] { return ctx->shareUtil->shareInfo().contains(1); }));
  }
  void TearDown() override {
    // The connection is closed while the context and the server both still exist; the base
    // teardown comes after.
    ctx->network->connections().closeConnect("LOBBY_SERVER");
    ThemedAppUiTest::TearDown();
  }

  // Alternates client time and server work for at most 100 rounds of 0.1 s, that is 10 s of client
  // time. The condition is read once more at the end, so success in the last round counts. Given a
  // condition that stays false, it runs all rounds, which the tests use to show that nothing more
  // happens.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) {
      driver.advance(0.1, 0.1);
      (void)devserver::testing::Peers{{server.get()}}.settle();
    }
    return done();
  }
  // Opens a dialog the way the app does, by a bus message naming its module, and gives it 0.3 s to
  // appear. Returns the newest dialog of the type, or null if none came up, so callers have to
  // check.
  template <typename T>
  std::shared_ptr<T> open() {
    ctx->bus.sendMsg(MSG_GOTO_STACK_LAYER, Value::record({{"layer", T::kModule}}));
    driver.advance(0.3);
    auto shown = dialogs<T>();
    return shown.empty() ? nullptr : shown.back();
  }
  // Taps the centre of the named node through the driver, so a dialog lying on top would take the
  // tap. A node that is not found fails the test but returns just from this helper.
  void tap(ShareDialog& d, std::string_view name) {
    engine::Node* n = d.node(name);
    ASSERT_TRUE(n) << name;
    driver.tapAt(driver.centreOf(*n));
    driver.advance(0.01);
  }
  // The phone's answer to the WeChat share just asked for.
  void phoneAnswers(const char* outcome) {
    ASSERT_TRUE(bridge->answerCallback(native::host::android::PalvoPublicUtil, "wxShare", Value(outcome)));
  }
  // Counts every submit since the server started; the comparison adds 1 for a match and 0
  // otherwise.
  std::size_t submits() const {
    std::size_t n = 0;
    for (const auto& r : server->hall().received()) n += r.name == "CS_ShareSubmit_Req";
    return n;
  }
  // Compares the whole text, so a toast that merely contains it is not counted.
  std::size_t toastsSaying(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& t : toasts()) n += t == text;
    return n;
  }
};

TEST_F(ShareDialogs, ACancelledShareToastsHalfASecondLaterAndAsksForNoReward) {
  auto d = open<DailyShareDialog>();
  ASSERT_TRUE(d);
  tap(*d, "share_btn");
  phoneAnswers("0");
  // The toast is due 0.5 s after the answer. The test looks at 0.4 s, when it must not be there,
  // and at 0.7 s, when it must be there once.
  driver.advance(0.4);
  EXPECT_EQ(toastsSaying("分享取消"), 0u) << "not before 0.5 s";
  driver.advance(0.3);
  EXPECT_EQ(toastsSaying("分享取消"), 1u);
  // Runs the full 10 s, so a submit that was merely late would still be seen.
  pumpUntil([] { return false; });
  EXPECT_EQ(submits(), 0u);
}

TEST_F(ShareDialogs, ADialogClosedWithinHalfASecondSendsNothing) {
  auto d = open<DailyShareDialog>();
  ASSERT_TRUE(d);
  tap(*d, "share_btn");
  phoneAnswers("1");
  // The phone reported success, but the dialog closes at 0.3 s, before the half second is over, so
  // the pending submit must be dropped with it.
  driver.advance(0.3);
  d->closeDialog();
  pumpUntil([] { return false; });
  EXPECT_EQ(submits(), 0u);
}

TEST_F(ShareDialogs, ASharesRewardShowsOnlyOnTheDialogThatAskedForIt) {
  auto gift = open<GetTeleFareLayer>();
  // The daily dialog is opened second and lies on top, so it receives the tap while the gift
  // dialog stays open below and hears the same result message.
  auto daily = open<DailyShareDialog>();
  ASSERT_TRUE(gift && daily);
  tap(*daily, "share_btn");
  phoneAnswers("1");
  ASSERT_TRUE(pumpUntil([&] { return submits() == 1; }));
  auto submit = server->hall().waitFor("CS_ShareSubmit_Req");
  ASSERT_TRUE(submit);
  EXPECT_EQ(submit->msgs.getInt("m_nShareId"), 1);
  const std::string reward = "分享1分享成功，获得奖励";
  ASSERT_TRUE(pumpUntil([&] { return toastsSaying(reward) > 0; }));
  // Leaves time for a second toast from the other dialog before counting; checking at once could
  // miss it.
  driver.advance(0.2);
  EXPECT_EQ(toastsSaying(reward), 1u) << "the gift dialog stays quiet";
  // The daily dialog shows its own reward in the goods dialog.
  EXPECT_TRUE(log.contains(bag::GetGoodsLayer::kLayout)) << "the daily dialog shows its own reward";
  EXPECT_FALSE(daily->awaitingReward());

  // A result nobody asked for, and one of another share: nothing.
  ctx->bus.sendMsg(MSG_ACT_SHARE_SUCCESS, Value::record({{"name", "分享7"}, {"success", true}, {"shareId", 7}}));
  // This result names the daily dialog's own share, but its reward has already been shown and it
  // waits for none, so the toast count must stay at 1.
  ctx->bus.sendMsg(MSG_ACT_SHARE_SUCCESS, Value::record({{"name", "分享1"}, {"success", true}, {"shareId", 1}}));
  driver.advance(0.2);
  EXPECT_EQ(toastsSaying("分享7分享成功，获得奖励"), 0u);
  EXPECT_EQ(toastsSaying(reward), 1u);
}

TEST_F(ShareDialogs, TheDialogsDrawTheirNumbers) {
  auto gift = open<GetTeleFareLayer>();
  ASSERT_TRUE(gift);
  engine::Node* holder = gift->node("Node_3");
  ASSERT_TRUE(holder);
  std::vector<std::pair<std::string, engine::Vec2>> digits;
  // The holder may have other children, so the cast picks out the digit labels; their order among
  // the children is the order checked below.
  for (const auto& child : holder->getChildren())
    if (auto* label = dynamic_cast<engine::LabelAtlas*>(child.get())) {
      EXPECT_TRUE(label->hasCharMap());
      digits.emplace_back(label->getString(), label->getPosition());
    }
  ASSERT_EQ(digits.size(), 2u);
  EXPECT_EQ(digits[0], (std::pair<std::string, engine::Vec2>{"1", {12, 5}}));
  EXPECT_EQ(digits[1], (std::pair<std::string, engine::Vec2>{"8", {72, 10}}));
  driver.render();
  // The digits' gold, inside the cell of the "8".
  const engine::Color4B eight = driver.readPixel(holder->convertToWorldSpace({72 + 51, 10 + 30}));
  EXPECT_GT(eight.r, 150);
  EXPECT_FALSE(driver.renderPNG("share_gift_18").empty());
  // The gift dialog is closed and given time to go, so it is not in the picture taken of the daily
  // one.
  gift->closeDialog();
  driver.advance(0.3);

  auto daily = open<DailyShareDialog>();
  ASSERT_TRUE(daily);
  auto* num = dynamic_cast<engine::Text*>(daily->node("num_txt"));
  ASSERT_TRUE(num);
  EXPECT_EQ(num->getString(), "100") << "the count of the record's first reward";
  // The icon follows the text at a gap of 4. With the text at x 200 and 60 wide it would stand at
  // 264, so it has to be placed after the text is set and its width known.
  EXPECT_FLOAT_EQ(daily->node("icon")->getPosition().x, num->getPosition().x + num->getContentSize().width + 4);
  EXPECT_FALSE(driver.renderPNG("share_daily").empty());
}

TEST_F(ShareDialogs, WithoutItsRecordTheDailyDialogKeepsItsLayoutAndAnEmptyListKeepsTheText) {
  auto layout = loadDialogLayout(fw(), DailyShareDialog::kLayout);
  ASSERT_TRUE(layout);
  // The position is read before the first call, since the second one moves the icon.
  const float iconX = layout->findDescendant("icon")->getPosition().x;
  // A null record changes nothing: the icon stays where the layout file put it.
  DailyShareDialog::showReward(*layout, nullptr);
  EXPECT_FLOAT_EQ(layout->findDescendant("icon")->getPosition().x, iconX);
  const Value empty = Value::record({{"m_shareRewardList", Value::list()}});
  // A record with an empty reward list has no count to show, so the layout's own 1000 stays, but
  // the icon is still lined up behind that text. This is what sets it apart from the null case.
  DailyShareDialog::showReward(*layout, &empty);
  auto* num = dynamic_cast<engine::Text*>(layout->findDescendant("num_txt"));
  EXPECT_EQ(num->getString(), "1000");
  EXPECT_FLOAT_EQ(layout->findDescendant("icon")->getPosition().x,
                  num->getPosition().x + num->getContentSize().width + 4);
}

}  // namespace
}  // namespace hall
