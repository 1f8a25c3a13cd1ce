// A purchase against the local servers on the manual clock: the guest in
// the hall taps the buy button, picks an amount on the recharge window and
// pays; the hall issues the order, the pay server gets it and answers the
// dev pay page, which the browser opens. Gold and VIP change only once the
// test pays that page. The failures end in their texts with nothing opened.
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "app/newHall/childLayer/VipShopLayer.h"
#include "app/newHall/message/RechargeController.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/ui/Text.h"
#include "tools/devserver/RechargeWorld.h"
#include "tools/devserver/testsupport/HallLoopback.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"

namespace hall {
namespace {

using childLayer::ChargeLayer;
using childLayer::GameVipShop;
using rootLayer::QZHallLayer;
using Script = devserver::RechargeWorld::PayScript;

class RechargeLoopback
    : public testing::HallLoopbackTest<testing::ThemedAppUiTest, devserver::testing::SampleServerProtocol> {
 protected:
  RechargeLoopback() {
    // Each frame is 0.1 s, so the frame counts in the tests can be read as time: 205 frames are
    // 20.5 s.
    tick = 0.1;
    // The recharge world is given both servers, since an order issued by the hall has to be known
    // to the pay page on the web side.
    recharge = std::make_unique<devserver::RechargeWorld>(server, web, *world);
  }
  void configure() override {
    HallLoopbackTest::configure();
    // As the entry sets it: the web time-outs run on the frame clock.
    ctx->http.setClock(driver.director.clock());
  }
  // Web answers and time-outs are handled only when the client is polled, so every frame does it.
  void onFrame() override { ctx->http.poll(); }
  QZHallLayer* hall() const { return hallLayer(); }
  // Into the hall as a guest, the running scene shown by the driver.
  void enterHall() {
    openLogin();
    ASSERT_TRUE(untilHall([&] { return hall() != nullptr; })) << running();
    frame();
  }
  // Null when there is no hall or the window is not open. buy() relies on this to decide whether
  // to open it.
  ChargeLayer* charge() const {
    return hall() ? dynamic_cast<ChargeLayer*>(hall()->getChildByTag(QZHallLayer::kTagCharge)) : nullptr;
  }
  void tap(std::string_view name) {
    ASSERT_TRUE(driver.tap(name)) << name;
    frame();
  }
  // The buy button, the amount tab, an amount typed or preset, then pay.
  void buy(std::string_view amount, bool preset = true) {
    if (!charge()) tap("button_buyCoin");
    ASSERT_TRUE(charge());
    frame(0.3);
    driver.tapAt(engine::testing::UiDriver::centreOf(*charge()->tabs()[1]));
    frame();
    tap("button_clearInputBtn");
    if (preset) {
      tap("Button_" + std::string(amount));
    } else {
      ASSERT_TRUE(driver.tap("textField_payField"));
      ctx->ui->textInput.insertText(amount);
    }
    tap("button_payBtn");
  }
  // Counts the posts over the whole test, so a loop compares with a running number.
  std::size_t posts() const {
    std::size_t n = 0;
    for (const auto& r : web.received()) n += r.path == "/recharge/pay";
    return n;
  }
  bool loading() const { return ToolKitScreens::hasLoadingDialog(*ctx->uiFramework); }
  // A toast up on the running scene now.
  bool showing(std::string_view text) const {
    // Looks only at toasts that are up now, so a test has to ask before the text fades.
    for (const auto& t : toasts())
      if (t == text) return true;
    return false;
  }
  // True from the accepted pay tap until the purchase has opened its page or failed. A controller
  // that does not exist yet counts as not pending.
  bool pending() const { return ctx->rechargeController && ctx->rechargeController->pending(); }

  std::unique_ptr<devserver::RechargeWorld> recharge;
};

TEST_F(RechargeLoopback, APaidPageCreditsGoldAndVipThroughTheHallsPushesOnly) {
  enterHall();
  const double goldBefore = ctx->player.getGoldCoin();
  tap("button_buyCoin");
  ASSERT_TRUE(charge());
  frame(0.3);
  driver.renderPNG("recharge_from_the_hall");

  buy("100");
  // Both conditions are needed: the page has been opened and the controller is free again. The
  // amount of 100 stands in the order, and the pay server is told of 1000000 gold for it.
  ASSERT_TRUE(pumpUntil([&] { return !browser->opened.empty() && !pending(); }));
  ASSERT_EQ(received("CS_Recharge_Order_Req"), 1u);
  auto order = server.hall().waitFor("CS_Recharge_Order_Req");
  ASSERT_TRUE(order);
  EXPECT_EQ(order->msgs.getInt("m_nType"), 51);
  EXPECT_EQ(order->msgs.getInt("m_nAmount"), 100);
  auto post = web.waitFor("/recharge/pay");
  ASSERT_TRUE(post);
  std::optional<engine::Value> params = engine::Value::parseJson(post->body);
  ASSERT_TRUE(params);
  const std::string number = params->getString("orderNO");
  EXPECT_EQ(number, "DEV1000001");
  EXPECT_EQ(params->getInt("payAmount"), 100);
  EXPECT_EQ(params->getInt("itemCount"), 1000000);
  EXPECT_EQ(params->getString("PayExtInfo"), "");
  ASSERT_EQ(browser->opened.size(), 1u);
  EXPECT_EQ(browser->opened[0], web.url("/pay/page?order=" + number));
  EXPECT_FALSE(loading());

  // Nothing changes before the page is paid.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(ctx->player.getGoldCoin(), goldBefore);
  EXPECT_EQ(ctx->player.getVipLevel(), 0);

  // A separate client plays the browser. The pay=1 in the address is what pays the order; opening
  // the page alone credits nothing.
  httplib::Client browserSide("127.0.0.1", web.port());
  auto paid = browserSide.Get("/pay/page?order=" + number + "&pay=1");
  ASSERT_TRUE(paid && paid->status == 200);
  // The credit does not come with the page's answer but as pushes over the hall connection, so it
  // takes some frames to arrive.
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getVipLevel() == 1; }));
  EXPECT_DOUBLE_EQ(ctx->player.getGoldCoin(), goldBefore + 1000000);
  EXPECT_EQ(ctx->player.getVipMoney(), 100);
  auto* coins = dynamic_cast<engine::Text*>(hall()->node("bmfont_userCoinsText"));
  ASSERT_TRUE(coins);
  // The label must follow the push too, not just the player's data.
  EXPECT_EQ(coins->getString(), "1000123.45");

  tap("button_closeBtn");
  frame(0.3);
  tap("Button_VIP");
  frame(0.3);
  auto* vip = dynamic_cast<GameVipShop*>(hall()->getChildByTag(QZHallLayer::kTagVipExchange));
  ASSERT_TRUE(vip);
  auto* cur = dynamic_cast<engine::Text*>(vip->node("AtlasLabel_curVip"));
  ASSERT_TRUE(cur);
  EXPECT_EQ(cur->getString(), "1");
  driver.renderPNG("recharge_vip_after");

  // The log names the page's scheme and host, never the order or the account.
  EXPECT_TRUE(log.contains("http 127.0.0.1"));
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find(number), std::string::npos) << line;
    EXPECT_EQ(line.find("PayExtInfo"), std::string::npos) << line;
    EXPECT_EQ(line.find("\"account\""), std::string::npos) << line;
  }
}

TEST_F(RechargeLoopback, WrongAmountsOrderNothing) {
  enterHall();
  // A negative, a fraction, a word and 4294967296, which is 2 to the power of 32 and would turn
  // into 0 if cut to 32 bits. All are typed, since no preset offers them.
  for (std::string_view amount : {"-5", "1.5", "abc", "4294967296"}) {
    buy(amount, false);
    EXPECT_TRUE(showing(ChargeLayer::kBadAmount)) << amount;
  }
  // An order sent by mistake needs some frames to reach the hall, so the count is taken after
  // them.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(received("CS_Recharge_Order_Req"), 0u);
}

TEST_F(RechargeLoopback, ARefusedOrderTakesTheDialogDownAtOnceWithItsTipAndPostsNothing) {
  enterHall();
  recharge->setOrderResult(-12);
  buy("30");
  // 50 frames are 5 s, well short of the 20 s allowed for an order. The purchase can therefore end
  // in time only through the refusal itself.
  ASSERT_TRUE(pumpUntil([&] { return !pending(); }, 50));
  EXPECT_FALSE(loading());
  EXPECT_FALSE(toasts().empty());
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(browser->opened.empty());
}

// The hall issues every order here and only the pay server's answer differs. Code 99 comes with a
// text of its own, which is shown; code 7 falls back to the unknown-error text, and the other four
// give the general failure text.
TEST_F(RechargeLoopback, PayServerFailuresShowTheirTextAndOpenNothing) {
  enterHall();
  const std::pair<Script, std::string_view> cases[] = {
      {Script::Status500, RechargeController::kFailText}, {Script::Html, RechargeController::kFailText},
      {Script::CodeText99, "订单已存在"},                  {Script::Code7, "未知错误"},
      {Script::NoData, RechargeController::kFailText},    {Script::ScriptData, RechargeController::kFailText}};
  std::size_t n = 0;
  for (const auto& [script, text] : cases) {
    recharge->setPayScript(script);
    buy("10");
    // Waiting for this round's own post matters: the controller is also not pending before the
    // order goes out, and the loop would otherwise look at the toast of the round before.
    ASSERT_TRUE(pumpUntil([&] { return posts() == n + 1 && !pending(); })) << text;
    ++n;
    frame();
    EXPECT_TRUE(showing(text)) << text;
    EXPECT_FALSE(loading());
  }
  EXPECT_TRUE(browser->opened.empty());
}

TEST_F(RechargeLoopback, ASilentPayServerFailsAtTheTimeOutAndASecondPayMeanwhileSendsNothing) {
  enterHall();
  web.setSilent(true);
  buy("50");
  // One held request means that the order is done and the post is waiting at the pay server, so
  // the second tap falls into the middle of the purchase. It must not even ask the hall for
  // another order.
  ASSERT_TRUE(pumpUntil([&] { return web.held() == 1; }, 100));
  tap("button_payBtn");
  frame();
  EXPECT_EQ(received("CS_Recharge_Order_Req"), 1u);
  // Up to 400 frames, 40 s, leave room for the web time-out to run out on the frame clock.
  ASSERT_TRUE(pumpUntil([&] { return !pending(); }, 400));
  frame();
  EXPECT_TRUE(showing(RechargeController::kFailText));
  EXPECT_TRUE(browser->opened.empty());
  web.setSilent(false);
}

TEST_F(RechargeLoopback, AnOrderAnswerAfterTwentySecondsPostsNothing) {
  enterHall();
  server.hall().on("CS_Recharge_Order_Req").goSilent();
  buy("10");
  ASSERT_TRUE(server.hall().waitFor("CS_Recharge_Order_Req"));
  // 205 frames pass the 20 s limit by half a second, so the purchase has been given up before the
  // answer is sent.
  for (int i = 0; i < 205; ++i) frame();
  EXPECT_FALSE(pending());
  // Pushed by hand with result 0 and an order number, as a successful answer would be. With no
  // purchase waiting it must be ignored, or a page would open long after the player was told of
  // the failure.
  server.hall().push("CS_Recharge_Order_Ack", engine::Value::record({{"m_nResult", 0}, {"m_sOrder", "LATE1"}}));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(browser->opened.empty());
}

}  // namespace
}  // namespace hall
