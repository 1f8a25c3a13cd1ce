/*
 * Plays whole purchases against a RechargeController with no live server behind it. The fixture
 * records what the controller sends, feeds order answers in through the hall's dispatcher and
 * hands the pay server's reply straight to onPayReply. Results are then read from the recorded
 * broadcasts, the opened browser pages, the loading dialog and the log. A purchase has to run in
 * that order, doRecharge, order, onPayReply, because the controller drops an answer it is not
 * waiting for. Other tests call the list, parameter and App Store methods directly, against a
 * small pay table written for them.
 */
#include "app/newHall/message/RechargeController.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/util/Md5.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/testsupport/AppUiFixture.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;

// Gold rows 60-62 and room-card rows 70-71 beside row 51 of the shipped table.
constexpr std::string_view kRows = R"({
  "1": {"InterfaceID": 1, "funcId": 32, "prodId": "[101]", "channelNum": "", "goodsType": 1, "goldRate": "", "sort": ""},
  "50": {"InterfaceID": 45, "funcId": 28, "prodId": "[102]", "channelNum": "", "goodsType": 0, "goldRate": 10000, "sort": 5},
  "51": {"InterfaceID": 43, "funcId": 26, "prodId": "[102,103]", "channelNum": "", "goodsType": 0, "goldRate": 10000,
         "costRMB": "[10,30,50]", "isExtraRMB": 0, "sort": 2},
  "60": {"InterfaceID": 55, "funcId": 27, "prodId": "[102,102]", "channelNum": "", "goodsType": 0, "goldRate": "",
         "costRMB": "[5]", "isExtraRMB": 1, "sort": 1},
  "61": {"InterfaceID": 56, "funcId": 27, "prodId": "[102]", "channelNum": "", "goodsType": 0, "goldRate": 8000, "sort": 3},
  "62": {"InterfaceID": 67, "funcId": 27, "prodId": "[103]", "channelNum": "1020010001", "goodsType": 0, "goldRate": 7, "sort": 4},
  "63": {"InterfaceID": 99999, "funcId": 27, "prodId": "[102]", "channelNum": "", "goodsType": 0, "goldRate": 1, "sort": 6},
  "70": {"InterfaceID": 68, "funcId": 28, "prodId": "[102]", "channelNum": "", "goodsType": 2, "roomcardRate": 3, "sort": 1},
  "80": {"InterfaceID": 69, "funcId": 26, "prodId": "[102]", "channelNum": "", "goodsType": 3, "sort": 1},
  "90": {"InterfaceID": 70, "funcId": 99, "prodId": "[102]", "channelNum": "", "goodsType": 2, "roomcardRate": "", "sort": 1}
})";

class Recharge : public testing::AppUiTest {
 protected:
  void configure() override { writeTable("VjoPayCfg", kRows); }

  // Builds the controller from the context's real Deps and swaps in only the sender and the pay
  // address. A test that calls this twice first resets ctl, since assigning to ctl would build the
  // new controller while the old one still lives. It also empties owner, or each broadcast would
  // be recorded twice.
  RechargeController& make() {
    RechargeController::Deps deps = RechargeController::depsOf(*ctx);
    deps.send = [this](std::string_view name, const Value::List& values) { sent.emplace_back(name, values); };
    // Reads the fixture's member at the time of the call, so a test can change the address between
    // two purchases of one controller.
    deps.payUrl = [this] { return payUrl; };
    ctx->player.setAccountID(4321);
    // The & in the name shows whether a value was encoded when it lands in an address.
    ctx->player.setAccountName("dev&guest");
    ctl = std::make_unique<RechargeController>(std::move(deps));
    // Both messages go into one list and their names are not kept, so a test tells them apart by
    // their arguments alone.
    for (std::string_view n : {MSG_RECHARGE_RESULT, MSG_MALL_ITEM_AVAILABLE})
      ctx->bus.addMsgCallBack(owner, n, [this](std::string_view, const MsgArgs& a) { heard.push_back(a); });
    return *ctl;
  }
  // The callbacks hold this and write to heard, so they are taken off before the members go.
  ~Recharge() override { owner.removeAll(); }
  // Goes through the dispatcher as a lobby message, so the controller's own registration is tested
  // too. Result 0 accepts the order, and the refusal test uses -12.
  void order(std::int64_t result, std::string number = "ORD-1") {
    ctx->network->dispatcher().onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_Recharge_Order_Ack",
                                              Value::record({{"m_nResult", result}, {"m_sOrder", number}}));
  }
  // A request that ran to its end, whatever its status: a 500 is also a completed event, not a
  // failed one.
  static HttpEvent completed(long status, std::string body) {
    HttpEvent e;
    e.name = HttpEvent::kCompleted;
    e.status = status;
    e.text = std::move(body);
    return e;
  }
  // Keeps order and duplicates, so both the sorting and a row listed twice show in the result.
  std::vector<std::int64_t> ids(const std::vector<Value>& list) {
    std::vector<std::int64_t> out;
    for (const Value& v : list) out.push_back(v.getInt("id"));
    return out;
  }
  bool loading() { return ToolKitScreens::hasLoadingDialog(fw()); }

  std::optional<std::string> payUrl = "http://127.0.0.1:1/recharge/pay";
  std::vector<std::pair<std::string, Value::List>> sent;
  std::vector<MsgArgs> heard;
  MsgOwner owner;
  std::unique_ptr<RechargeController> ctl;
};

TEST_F(Recharge, PayListsFilterByProductSwitchAndGoodsAndSortBySort) {
  ctx->funcOpenList = std::set<int>{43, 55, 68, 69};  // 56 and 45 fall back to their switchMode
  auto& c = make();
  // 60 names the product twice; 63's node is no row of the product's table.
  std::vector<std::int64_t> gold = ids(c.getRechargeList());
  // Row 62 is missing because it names product 103 only. Rows 1, 70, 80 and 90 are other kinds of
  // goods. The rest follow their sort values 1, 1, 2, 3, 5, 6.
  EXPECT_EQ(gold, (std::vector<std::int64_t>{60, 60, 51, 61, 50, 63}));
  EXPECT_EQ(ids(c.getRoomCardList()), (std::vector<std::int64_t>{70, 90}));
  // The first row with a numeric rate, whatever row is paid.
  EXPECT_EQ(c.getRate(), 10000);
  // Row 70 gives the 3. For gold, row 60 comes first but its rate is an empty string, so the
  // search goes on to row 51 and its 10000.
  EXPECT_EQ(c.getRoomCardRate(), 3);
}

TEST_F(Recharge, AHiddenRowLeavesTheListAndAPartnerChannelListsItsOwnRowsOnly) {
  writeTable("VjoShowNodeCfg", R"({"43": {"switchMode": 1, "father": 0}, "55": {"switchMode": 2, "father": 0}})");
  ctx->design->removeDesign("VjoShowNodeCfg");
  // With no node in the open list, switchMode decides: mode 1 on node 43 hides row 51, while mode
  // 2 on node 55 keeps both entries of row 60.
  ctx->funcOpenList = std::set<int>{};
  EXPECT_EQ(ids(make().getRechargeList()), (std::vector<std::int64_t>{60, 60, 61, 50, 63}));

  ctx->conf.CHANNEL_ID = "1030010001";
  // Rows 51 and 62 both name product 103, yet the list stays empty: on a partner channel the
  // product is not enough, the row's channelNum has to match.
  ctx->conf.PRODUCT_ID = 103;
  ctl.reset();
  owner.removeAll();
  EXPECT_EQ(ids(make().getRechargeList()), std::vector<std::int64_t>{});
  ctx->conf.CHANNEL_ID = "1020010001";
  ctl.reset();
  owner.removeAll();
  EXPECT_EQ(ids(make().getRechargeList()), std::vector<std::int64_t>{62});
  // The first store channel lists by product like the official one.
  ctx->conf.CHANNEL_ID = "1020009001";
  ctx->conf.PRODUCT_ID = 102;
  ctl.reset();
  owner.removeAll();
  EXPECT_EQ(ids(make().getRechargeList()).size(), 5u);
}

TEST_F(Recharge, PayParametersByGoodsKind) {
  auto& c = make();
  // The count is the amount times the gold rate: 3 * 10000 = 30000, which also goes into the
  // subject and the body.
  Value gold = *c.buildPayParams(51, 3, "A1");
  EXPECT_EQ(gold, Value::record({{"platformType", 1},
                                 {"orderNO", "A1"},
                                 {"userID", 4321},
                                 {"account", "dev&guest"},
                                 {"channelNO", "1020001001"},
                                 {"payType", 51},
                                 {"payAmount", 3},
                                 {"itemID", 10000},
                                 {"itemCount", 30000},
                                 {"subject", "30000金币"},
                                 {"body", "30000金币"},
                                 {"PayExtInfo", ""}}));
  Value cards = *c.buildPayParams(70, 10, "A2");
  EXPECT_EQ(cards["itemID"], Value(9999));
  // The expected count is 10 * 100 / 3, written with 14 significant digits. Cards divide by their
  // rate, where gold multiplies.
  EXPECT_EQ(cards["subject"], Value("333.33333333333张房卡"));
  EXPECT_EQ(cards["PayExtInfo"], Value(""));
  Value gift = *c.buildPayParams(80, 3, "A3");
  EXPECT_EQ(gift["itemID"], Value(2005));
  // A gift is named by its price, not by a count, and has no PayExtInfo at all, unlike the empty
  // string of gold and cards.
  EXPECT_EQ(gift["subject"], Value("3元超值礼包"));
  EXPECT_EQ(gift.find("PayExtInfo"), nullptr);
  Value acoin = *c.buildPayParams(1, 3, "A4");
  EXPECT_EQ(acoin.find("itemID"), nullptr);
  EXPECT_FALSE(c.buildPayParams(404, 3, "A5"));
}

TEST_F(Recharge, AStoreChannelOnAndroidAddsItsExtrasAndAnUnsoldPriceDropsTheMember) {
  bridge->setTargetPlatform(native::TargetPlatform::Android);
  ctx->conf.CHANNEL_ID = "1020010001";
  auto& c = make();
  EXPECT_EQ(c.buildPayParams(51, 100, "B1")->operator[]("PayExtInfo")["waresid"], Value(6));
  // 7 has no goods number on this channel. The extras come back null, so the member is left out
  // and an error is logged, but the other parameters are still built.
  EXPECT_EQ(c.buildPayParams(51, 7, "B2")->find("PayExtInfo"), nullptr);
  EXPECT_TRUE(log.contains("ERROR:获取商品号失败！！！"));
}

TEST_F(Recharge, ExtrasGoOnlyWithAndroidGoldAndCardsAndTheTerminalFollowsThePlatform) {
  struct Case {
    int platform;
    const char* channel;
    std::int64_t row;
    std::optional<Value> ext;  // nothing: the member is absent
    int terminal;
  };
  namespace TP = native::TargetPlatform;
  const Value mz = Value::record({{"user_info", ""}, {"pay_type", 0}});
  // An empty string and an absent member are different results here. Gold and cards always carry
  // PayExtInfo in these cases, filled in only for the store channel on Android; the gift row 80
  // never does.
  for (const Case& c : {Case{TP::Linux, "1020009001", 51, Value(""), 1},
                        Case{TP::Linux, "1020009001", 70, Value(""), 1},
                        Case{TP::Android, "1020009001", 51, mz, 3},
                        Case{TP::Android, "1020009001", 70, mz, 3},
                        Case{TP::Android, "1020001001", 51, Value(""), 3},
                        Case{TP::Android, "1020009001", 80, std::nullopt, 3},
                        Case{TP::IPhone, "1020009001", 80, std::nullopt, 2},
                        Case{TP::IPhone, "1020010001", 51, Value(""), 2}}) {
    bridge->setTargetPlatform(c.platform);
    ctx->conf.CHANNEL_ID = c.channel;
    // The platform is copied into Deps as a number, so each case needs a controller built after
    // the bridge was switched.
    ctl.reset();
    owner.removeAll();
    auto& r = make();
    Value p = *r.buildPayParams(c.row, 3, "E");
    const Value* ext = p.find("PayExtInfo");
    if (c.ext) {
      ASSERT_TRUE(ext) << c.platform << " " << c.row;
      EXPECT_EQ(*ext, *c.ext) << c.platform << " " << c.row;
    } else {
      EXPECT_EQ(ext, nullptr) << c.platform << " " << c.row;
    }
    EXPECT_EQ(r.getTerminalID(), c.terminal) << c.platform;
  }
}

TEST_F(Recharge, ErrorTexts) {
  struct Case {
    Value code;
    const char* text;
  };
  // A code may come as a number or as numeric text. -1.5 must not be cut to -1, which would show
  // the text for wrong parameters.
  for (const Case& c : {Case{-1, "参数错误"}, Case{"-99", "订单已存在"}, Case{-100, "服务器内部异常"},
                        Case{7, "未知错误"}, Case{Value(), "未知错误"}, Case{"x", "未知错误"}, Case{-1.5, "未知错误"}})
    EXPECT_EQ(RechargeController::getErrorMessage(c.code), c.text) << c.code.dump();
}

TEST_F(Recharge, AnAcceptedOrderPostsAndASuccessfulReplyOpensThePage) {
  auto& c = make();
  ASSERT_TRUE(c.doRecharge(51, 100, GlobalDefine::GoodsType::Coin));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "CS_Recharge_Order_Req");
  // The order carries the pay row and the amount; the goods type stays with the controller.
  EXPECT_EQ(sent[0].second, (Value::List{51, 100}));
  driver.advance(0.5);
  EXPECT_TRUE(loading());
  // A second purchase while this one runs sends nothing.
  EXPECT_FALSE(c.doRecharge(51, 30, GlobalDefine::GoodsType::Coin));
  EXPECT_EQ(sent.size(), 1u);
  // Accepting the order stores its number and starts the post. The reply below is fed by hand in
  // place of the pay server's.
  order(0, "ORD-SECRET-77");
  EXPECT_EQ(c.orderNO(), "ORD-SECRET-77");
  // The code is the text "0" here and the number 0 in the gateway test; both count as success.
  c.onPayReply(completed(200, R"({"code":"0","data":"https://pay.example.com/p?o=ORD-SECRET-77"})"));
  EXPECT_EQ(browser->opened, std::vector<std::string>{"https://pay.example.com/p?o=ORD-SECRET-77"});
  EXPECT_FALSE(loading());
  EXPECT_FALSE(c.pending());
  // Success is silent: MSG_RECHARGE_RESULT is not sent, since the gold arrives by a later push.
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(log.contains("https pay.example.com"));
  EXPECT_FALSE(log.contains("ORD-SECRET-77"));
  EXPECT_FALSE(log.contains("dev&guest"));
}

TEST_F(Recharge, ARefusedOrderEndsAtOnceWithItsCode) {
  auto& c = make();
  c.doRecharge(51, 100, GlobalDefine::GoodsType::Coin);
  driver.advance(0.5);
  order(-12);
  EXPECT_FALSE(loading());
  EXPECT_FALSE(c.pending());
  ASSERT_EQ(heard.size(), 1u);
  // The hall's code is passed on as the number it sent, not turned into a text as the pay server's
  // codes are.
  EXPECT_EQ(heard[0], (MsgArgs{1, -12}));
  EXPECT_TRUE(c.doRecharge(51, 100, GlobalDefine::GoodsType::Coin));
}

TEST_F(Recharge, AnOrderAnswerAfterTheTimeOutOrWithNothingOrderedIsDropped) {
  auto& c = make();
  order(0, "STRAY");
  EXPECT_EQ(c.orderNO(), "");
  c.doRecharge(51, 100, GlobalDefine::GoodsType::Coin);
  // Just past the 20-second limit. The time-out frees the controller for a new purchase but
  // broadcasts nothing, as the empty heard below shows.
  driver.advance(20.5);
  EXPECT_FALSE(c.pending());
  order(0, "LATE");
  EXPECT_EQ(c.orderNO(), "");
  EXPECT_TRUE(heard.empty());
}

TEST_F(Recharge, PayServerFailuresShowTheirTextAndOpenNothing) {
  struct Case {
    HttpEvent event;
    const char* text;
  };
  HttpEvent failed;
  failed.name = HttpEvent::kFailed;
  // A bad status outweighs a good body, and a missing code counts as unknown, not as 0. Code 0
  // still fails without a usable address: no data, a scheme that is no web page, or https with no
  // host. The j in one raw string is needed because its text contains the characters that would
  // otherwise end it.
  std::vector<Case> cases = {
      {completed(500, R"({"code":0,"data":"https://pay.example.com/"})"), "充值失败, 请重新操作"},
      {completed(200, "<html><body>oops</body></html>"), "充值失败, 请重新操作"},
      {completed(200, ""), "充值失败, 请重新操作"},
      {completed(200, R"({"code":"-99"})"), "订单已存在"},
      {completed(200, R"({"code":7})"), "未知错误"},
      {completed(200, R"({"data":"https://pay.example.com/"})"), "未知错误"},
      {completed(200, R"({"code":0})"), "充值失败, 请重新操作"},
      {completed(200, R"j({"code":0,"data":"javascript:alert(1)"})j"), "充值失败, 请重新操作"},
      {completed(200, R"({"code":0,"data":"https://"})"), "充值失败, 请重新操作"},
      {failed, "充值失败, 请重新操作"}};
  auto& c = make();
  for (const Case& k : cases) {
    heard.clear();
    // Also proves that the case before left nothing pending, since a second purchase would be
    // refused.
    ASSERT_TRUE(c.doRecharge(51, 10, GlobalDefine::GoodsType::Coin));
    order(0);
    c.onPayReply(k.event);
    ASSERT_EQ(heard.size(), 1u) << k.event.text;
    EXPECT_EQ(heard[0], (MsgArgs{1, k.text})) << k.event.text;
    EXPECT_FALSE(c.pending());
  }
  EXPECT_TRUE(browser->opened.empty());
}

TEST_F(Recharge, NoRowNoRateOrNoHttpsPayServerOrdersButPostsNothing) {
  auto& c = make();
  // The row is looked up only when the order has been accepted, so an unknown row still sends its
  // order and fails afterwards.
  c.doRecharge(404, 10, GlobalDefine::GoodsType::Coin);
  order(0);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.back(), (MsgArgs{1, "尚未开放"}));
  // Plain http passes for the fixture's loopback address but not for a named host, so nothing is
  // posted.
  payUrl = "http://pay.example.com/recharge/pay";
  c.doRecharge(51, 10, GlobalDefine::GoodsType::Coin);
  order(0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), (MsgArgs{1, "充值失败, 请重新操作"}));
  EXPECT_FALSE(c.pending());
  EXPECT_FALSE(loading());

  // Without a gold rate in the list the Alipay row cannot be priced.
  writeTable("VjoPayCfg", R"({"51": {"InterfaceID": 43, "funcId": 26, "prodId": "[102]", "goodsType": 0,
                                     "goldRate": "", "sort": 1}})");
  // The table was already read above, so it is dropped from the design store for the new
  // controller to see the rewritten row.
  ctx->design->removeDesign("VjoPayCfg");
  ctl.reset();
  owner.removeAll();
  auto& bare = make();
  EXPECT_FALSE(bare.getRate());
  bare.doRecharge(51, 10, GlobalDefine::GoodsType::Coin);
  order(0);
  // heard is not cleared between the controllers, so this third entry is the one failure of the
  // new one.
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard.back(), (MsgArgs{1, "alipay尚未开放"}));
}

TEST_F(Recharge, TheGatewayRowOpensTheGatewayPageWithEncodedValues) {
  auto& c = make();
  c.doRecharge(50, 66, GlobalDefine::GoodsType::Coin);
  order(0, "G 1&x");
  c.onPayReply(completed(200, R"({"code":0,"data":"https://pay.example.com/"})"));
  // Row 50 needs a successful reply but ignores the address in it: the page is built from the
  // configured gateway, the amount and the order number. The space becomes %20 and the & becomes
  // %26, so the number cannot split the query.
  EXPECT_EQ(browser->opened,
            std::vector<std::string>{"http://127.0.0.1:9080/pay/gateway?amount=66&bankcode=904&orderid=G%201%26x"});
}

TEST_F(Recharge, TheH5AddressEncodesEveryValueAndSignsThePlainQuery) {
  auto& c = make();
  // The row and amount come from this purchase, as getH5WebURL itself is given just the order
  // number.
  c.doRecharge(51, 3, GlobalDefine::GoodsType::Coin);
  std::string url = c.getH5WebURL("H5");
  // The names stand in alphabetical order, and the empty PayExtInfo is left out.
  EXPECT_EQ(url.substr(0, url.find("&sign=")),
            "http://127.0.0.1:9080/Recharge/wechath5?account=dev%26guest&body=30000%E9%87%91%E5%B8%81"
            "&channelNO=1020001001&itemCount=30000&itemID=10000&orderNO=H5&payAmount=3&payType=51&platformType=1"
            "&subject=30000%E9%87%91%E5%B8%81&userID=4321");
  // The digest covers the values before encoding, with the sign word added last as signkey. That
  // word is not part of the address itself. The 6 skips the length of "&sign=".
  EXPECT_EQ(url.substr(url.find("&sign=") + 6),
            Md5::of("account=dev&guest&body=30000金币&channelNO=1020001001&itemCount=30000&itemID=10000&orderNO=H5"
                    "&payAmount=3&payType=51&platformType=1&subject=30000金币&userID=4321&signkey=devsignkw"));
}

TEST_F(Recharge, TheDesktopAppStoreReportsFailureAndTheTerminalIsOne) {
  auto& c = make();
  // The desktop bridge has no App Store call, so the failure comes at once, without waiting for a
  // callback.
  c.getAppStoreResultAndReq(6, GlobalDefine::GoodsType::Coin);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], (MsgArgs{1, "充值失败, 请重新操作"}));
  EXPECT_EQ(c.getTerminalID(), 1);
  c.onRechargeCallback(99);
  // One argument here, the result as given, where a failure sends 1 and then its text.
  EXPECT_EQ(heard.back(), (MsgArgs{99}));
}

TEST_F(Recharge, TheIosAppStoreGetsTheProductAndItsFailureCallbackReportsFailure) {
  writeTable("VjoAppstoreCfg", R"({"1": {"goodsType": 0, "RMB": 6, "iOSCode": "com.dev.gold6"}})");
  bridge->setTargetPlatform(native::TargetPlatform::IPhone);
  // A null answer still counts as a call the bridge took, so nothing is reported until the
  // callback runs.
  bridge->answerValue(native::host::ios::PaymentViewController, "purchaseFunc", Value());
  auto& c = make();
  c.getAppStoreResultAndReq(6, GlobalDefine::GoodsType::Coin);
  const auto* call = bridge->lastCall(native::host::ios::PaymentViewController, "purchaseFunc");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args["num1"], Value("com.dev.gold6"));
  EXPECT_TRUE(heard.empty());
  // num2 is the callback's handle, not a function. Calling it with null instead of a receipt is
  // the failed purchase.
  ASSERT_TRUE(bridge->invokeCallback(static_cast<int>(call->args["num2"].asInt()), Value()));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], (MsgArgs{1, "充值失败, 请重新操作"}));
}

TEST_F(Recharge, RecordsAndBuyChecksGoToTheirCallers) {
  auto& c = make();
  Value items;
  c.getRechargeRecord([&](const Value& v) { items = v; });
  c.checkBuyCount(2005, 1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].second, (Value::List{2005, 1}));
  auto& tc = ctx->network->dispatcher();
  tc.onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_Recharge_List_Ack",
                    Value::record({{"m_nType", 0}, {"m_lItemList", Value::list({1, 2})}}));
  // The record list goes to the callback given with the request and is not broadcast.
  EXPECT_EQ(items, Value::list({1, 2}));
  tc.onLogonSvrData(ConnectionId("LOBBY_SERVER"), "CS_H2C_mall_buy_check_Ack", Value::record({{"m_nOpCode", -3}}));
  EXPECT_EQ(heard.back(), (MsgArgs{-3}));
  // This is the costRMB of row 60, the first by sort; the 10, 30 and 50 of row 51 do not join it.
  EXPECT_EQ(c.getRmbList(), (Value::List{5}));
  // Row 51 lists 30 among its amounts. Row 60 lists only 5 but has isExtraRMB set, which lets it
  // take other amounts, and it appears twice as in the gold list.
  EXPECT_EQ(ids(c.getWaysByRmb(30)), (std::vector<std::int64_t>{60, 60, 51}));
}

}  // namespace
}  // namespace hall
