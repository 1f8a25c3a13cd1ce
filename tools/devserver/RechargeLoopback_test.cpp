// A purchase against the local servers on the manual clock: the guest in
// the hall taps the buy button, picks an amount on the recharge window and
// pays; the hall issues the order, the pay server gets it and answers the
// dev pay page, which the browser opens. Gold and VIP change only once the
// test pays that page. The failures end in their texts with nothing opened.
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/util/NamedClass.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/newHall/childLayer/ChargeLayer.h"
#include "app/newHall/childLayer/VipShopLayer.h"
#include "app/newHall/message/RechargeController.h"
#include "app/newHall/rootLayer/QZHallLayer.h"
#include "app/testsupport/ThemedAppUiFixture.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Text.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/RechargeWorld.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/SampleServerProtocol.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

using childLayer::ChargeLayer;
using childLayer::GameVipShop;
using rootLayer::QZHallLayer;
using Script = devserver::RechargeWorld::PayScript;

class RechargeLoopback : public testing::ThemedAppUiTest {
 protected:
  RechargeLoopback() {
    EXPECT_TRUE(server.start()) << server.error();
    EXPECT_TRUE(web.start()) << web.error();
    login = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
    recharge = std::make_unique<devserver::RechargeWorld>(server, web, *login);
  }
  void TearDown() override {
    AppUiTest::TearDown();
    ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    ThemedAppUiTest::configure();
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), server.login().port(), web.port()));
    // As the entry sets it: the web time-outs run on the frame clock.
    ctx->http.setClock(driver.director.clock());
  }
  void step(double seconds = 0.1) {
    driver.advance(seconds, 0.1);
    ctx->http.poll();
    (void)devserver::testing::Peers::of(server, *ctx, web).settle();
  }
  bool pumpUntil(const std::function<bool()>& done, int frames = 1500) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  std::string running() const { return std::string(classNameOf(driver.director.getRunningScene())); }
  static QZHallLayer* findHallLayer(const engine::Node& n) {
    for (const auto& c : n.getChildren()) {
      if (auto* l = dynamic_cast<QZHallLayer*>(c.get())) return l;
      if (auto* l = findHallLayer(*c)) return l;
    }
    return nullptr;
  }
  QZHallLayer* hall() const {
    auto* s = driver.director.getRunningScene();
    return s ? findHallLayer(*s) : nullptr;
  }
  // Into the hall as a guest, the running scene shown by the driver.
  void enterHall() {
    makeLoginServices();
    fw().adapter().replaceScene(LoginScene::kModule);
    ASSERT_TRUE(pumpUntil([&] { return running() == "TotalScene" && hall(); })) << running();
    driver.scene = std::static_pointer_cast<engine::Scene>(driver.director.getRunningScene()->shared_from_this());
    step();
  }
  ChargeLayer* charge() const {
    return hall() ? dynamic_cast<ChargeLayer*>(hall()->getChildByTag(QZHallLayer::kTagCharge)) : nullptr;
  }
  void tap(std::string_view name) {
    ASSERT_TRUE(driver.tap(name)) << name;
    step();
  }
  // The buy button, the amount tab, an amount typed or preset, then pay.
  void buy(std::string_view amount, bool preset = true) {
    if (!charge()) tap("button_buyCoin");
    ASSERT_TRUE(charge());
    step(0.3);
    driver.tapAt(engine::testing::UiDriver::centreOf(*charge()->tabs()[1]));
    step();
    tap("button_clearInputBtn");
    if (preset) {
      tap("Button_" + std::string(amount));
    } else {
      ASSERT_TRUE(driver.tap("textField_payField"));
      ctx->ui->textInput.insertText(amount);
    }
    tap("button_payBtn");
  }
  std::size_t orders() {
    std::size_t n = 0;
    for (const auto& r : server.hall().received()) n += r.name == "CS_Recharge_Order_Req";
    return n;
  }
  std::size_t posts() const {
    std::size_t n = 0;
    for (const auto& r : web.received()) n += r.path == "/recharge/pay";
    return n;
  }
  bool loading() const { return ToolKitScreens::hasLoadingDialog(*ctx->uiFramework); }
  bool toasted(std::string_view text) const {
    for (const auto& t : toasts())
      if (t == text) return true;
    return false;
  }
  bool pending() const { return ctx->rechargeController && ctx->rechargeController->pending(); }

  engine::testing::TempDir dir;
  devserver::testing::SampleServerProtocol serverProtocol;
  devserver::DevServer server{serverProtocol.protocol()};
  devserver::HttpDevServer web;
  std::unique_ptr<devserver::LoginWorld> login;
  std::unique_ptr<devserver::RechargeWorld> recharge;
};

TEST_F(RechargeLoopback, APaidPageCreditsGoldAndVipThroughTheHallsPushesOnly) {
  enterHall();
  const double goldBefore = ctx->player.getGoldCoin();
  tap("button_buyCoin");
  ASSERT_TRUE(charge());
  step(0.3);
  driver.renderPNG("recharge_from_the_hall");

  buy("100");
  ASSERT_TRUE(pumpUntil([&] { return !browser->opened.empty() && !pending(); }));
  ASSERT_EQ(orders(), 1u);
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
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(ctx->player.getGoldCoin(), goldBefore);
  EXPECT_EQ(ctx->player.getVipLevel(), 0);

  httplib::Client browserSide("127.0.0.1", web.port());
  auto paid = browserSide.Get("/pay/page?order=" + number + "&pay=1");
  ASSERT_TRUE(paid && paid->status == 200);
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getVipLevel() == 1; }));
  EXPECT_DOUBLE_EQ(ctx->player.getGoldCoin(), goldBefore + 1000000);
  EXPECT_EQ(ctx->player.getVipMoney(), 100);
  auto* coins = dynamic_cast<engine::Text*>(hall()->node("bmfont_userCoinsText"));
  ASSERT_TRUE(coins);
  EXPECT_EQ(coins->getString(), "1000123.45");

  tap("button_closeBtn");
  step(0.3);
  tap("Button_VIP");
  step(0.3);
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
  for (std::string_view amount : {"-5", "1.5", "abc", "4294967296"}) {
    buy(amount, false);
    EXPECT_TRUE(toasted(ChargeLayer::kBadAmount)) << amount;
  }
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(orders(), 0u);
}

TEST_F(RechargeLoopback, ARefusedOrderTakesTheDialogDownAtOnceWithItsTipAndPostsNothing) {
  enterHall();
  recharge->setOrderResult(-12);
  buy("30");
  ASSERT_TRUE(pumpUntil([&] { return !pending(); }, 50));
  EXPECT_FALSE(loading());
  EXPECT_FALSE(toasts().empty());
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(browser->opened.empty());
}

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
    ASSERT_TRUE(pumpUntil([&] { return posts() == n + 1 && !pending(); })) << text;
    ++n;
    step();
    EXPECT_TRUE(toasted(text)) << text;
    EXPECT_FALSE(loading());
  }
  EXPECT_TRUE(browser->opened.empty());
}

TEST_F(RechargeLoopback, ASilentPayServerFailsAtTheTimeOutAndASecondPayMeanwhileSendsNothing) {
  enterHall();
  web.setSilent(true);
  buy("50");
  ASSERT_TRUE(pumpUntil([&] { return web.held() == 1; }, 100));
  tap("button_payBtn");
  step();
  EXPECT_EQ(orders(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return !pending(); }, 400));
  step();
  EXPECT_TRUE(toasted(RechargeController::kFailText));
  EXPECT_TRUE(browser->opened.empty());
  web.setSilent(false);
}

TEST_F(RechargeLoopback, AnOrderAnswerAfterTwentySecondsPostsNothing) {
  enterHall();
  server.hall().on("CS_Recharge_Order_Req").goSilent();
  buy("10");
  ASSERT_TRUE(server.hall().waitFor("CS_Recharge_Order_Req"));
  for (int i = 0; i < 205; ++i) step();
  EXPECT_FALSE(pending());
  server.hall().push("CS_Recharge_Order_Ack", engine::Value::record({{"m_nResult", 0}, {"m_sOrder", "LATE1"}}));
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(browser->opened.empty());
}

}  // namespace
}  // namespace hall
