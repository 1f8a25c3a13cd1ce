// The exchange of the real client against the bank world: binding a bank
// card through the form, the amount field's 10000 rule, the exchange and the
// withdrawal record it leaves, and the refusals that send nothing.
#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/childLayer/BindYHKLayer.h"
#include "app/newHall/childLayer/ExchangeRmbLayer.h"
#include "app/newHall/childLayer/ExchangeRmbRecordLayer.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Slider.h"
#include "tools/devserver/testsupport/WalletLoopback.h"

namespace hall {
namespace {

using engine::Value;
using childLayer::BindYHKLayer;

// Steps shared by the exchange tests. The wallet, the scripted bank and the login come from the
// base fixture; amounts typed on screen are whole coins, while the wallet and the messages hold
// hundredths.
class ExchangeLoopback : public testing::WalletLoopback {
 protected:
  void openExchange() {
    tap("button_exchangeBtn");
    pumpFor(0.3);
    ASSERT_TRUE(driver.find("ChangeView"));
  }
  // The last check compares the whole field, so this suits a field that starts empty and takes the
  // value unchanged.
  void typeInto(std::string_view field, std::string_view value) {
    // The client's own text input, not the driver's.
    auto* f = driver.find<engine::TextField>(field);
    ASSERT_TRUE(f) << field;
    // A field that already has the input is not tapped again.
    if (!f->isAttached()) tap(field);
    ASSERT_TRUE(f->isAttached()) << field;
    ctx->ui->textInput.insertText(value);
    frame(0.05);
    EXPECT_EQ(text(field), value) << field;
  }
  // Leaving the field is what applies the 10000 rule; while typing, the raw number stays visible,
  // as typeInto checks.
  void endEditing(std::string_view field) {
    auto* f = driver.find<engine::TextField>(field);
    ASSERT_TRUE(f);
    f->detachWithIME();
    frame(0.05);
  }
  // Null once the form is closed, which the tests use to see that it closed or stayed open.
  BindYHKLayer* bankForm() const {
    engine::Node* root = driver.find("BindBankpayView");
    return root ? dynamic_cast<BindYHKLayer*>(root->getParent()) : nullptr;
  }
};

TEST_F(ExchangeLoopback, ABoundCardIsShownMaskedAndAnExchangeLeavesARecordUnderReview) {
  testing::DebugLog debug;
  ASSERT_TRUE(enterHall());
  // 20000000 hundredths are 200000 coins, the base for the slider and remainder figures below.
  fund(20000000, 0);
  openExchange();
  EXPECT_EQ(text("text_alipayAccount"), "未绑定银行卡");

  tap("button_bindAlipayBtn");
  ASSERT_TRUE(bankForm());
  typeInto("textField_nameInput", "张三丰");
  typeInto("textField_bankCodeInput", "6222020012345678");
  typeInto("textField_openCardBankInput", "深圳南山支行");
  typeInto("textField_cityInput", "深圳");
  tap("button_openBankList");
  auto* list = driver.find<engine::ListView>("listView_bankList");
  ASSERT_TRUE(list && list->isVisible() && list->getParent()->isVisible());
  ASSERT_EQ(list->getItems().size(), 13u);
  // The tap goes to the item's place on screen, so the last of the 13 banks has to be scrolled
  // into view first.
  list->jumpToBottom();
  frame(0.05);
  driver.tapAt(engine::testing::UiDriver::centreOf(*list->getItem(12)));
  frame(0.05);
  EXPECT_EQ(text("text_bankName"), "中国邮储银行");
  EXPECT_FALSE(driver.find("panel_bankListBg")->isVisible()) << "a pick closes the list";

  tap("button_bindBtn");
  // waitFor blocks the test's thread, and the client does not run meanwhile, so the request must
  // already have left during the tap. The answer, by contrast, needs pumping.
  auto bind = server.hall().waitFor("CS_C2H_BankBind_Req");
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->msgs["m_strBankId"], Value("6222020012345678"));
  EXPECT_EQ(bind->msgs["m_strRealName"], Value("张三丰"));
  ASSERT_TRUE(pumpUntil([&] { return toasted("绑定成功!"); }));
  ASSERT_TRUE(pumpUntil([&] { return !bankForm(); })) << "the form closes on success";
  // The label shows only the last four digits, while the player data keeps the full number.
  EXPECT_EQ(text("text_alipayAccount"), "**** 5678");
  EXPECT_EQ(ctx->player.getStrBankID(), "6222020012345678");

  typeInto("TextField_number", "156789");
  endEditing("TextField_number");
  // 156789 is cut down to the multiple of 10000 below it, 150000. That is 75 percent of 200000 and
  // leaves 50000, shown as 5万.
  EXPECT_EQ(text("TextField_number"), "150000");
  EXPECT_EQ(driver.find<engine::Slider>("slider_moneySlider")->getPercent(), 75);
  EXPECT_EQ(text("bmfont_myMoneyLabel"), "5万");

  tap("button_changeBtn");
  auto req = server.hall().waitFor("CS_C2H_Exchange2Money_Req");
  ASSERT_TRUE(req);
  EXPECT_EQ(req->msgs["m_type"], Value(2));
  // 150000 coins in hundredths.
  EXPECT_EQ(req->msgs["m_coin"], Value(15000000));
  ASSERT_TRUE(pumpUntil([&] { return toasted("兑换成功"); }));
  EXPECT_EQ(text("TextField_number"), "");
  EXPECT_EQ(driver.find<engine::Slider>("slider_moneySlider")->getPercent(), 0);
  // 20000000 less 15000000. The balance is pumped for separately, as it need not be there when the
  // toast appears.
  ASSERT_TRUE(pumpUntil([&] { return ctx->player.getGoldCoinHundredths() == 5000000; }));

  // Nothing in the hall opens the records: the registry does.
  auto dialog = std::dynamic_pointer_cast<childLayer::ExchangeRmbRecordLayer>(
      fw().registry().createView(childLayer::ExchangeRmbRecordLayer::kModule, Value::record()));
  ASSERT_TRUE(dialog);
  dialog->showDialog();
  ASSERT_TRUE(pumpUntil([&] { return !dialog->rows().empty() && dialog->rows()[0]->isVisible(); }));
  auto* status = dynamic_cast<engine::Text*>(dialog->rows()[0]->findDescendant("label_status"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->getString(), "审核");
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->rows()[0]->findDescendant("label_type"))->getString(), "银行卡");
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->rows()[0]->findDescendant("label_money"))->getString(), "150000");
  // Rows can exist without a record behind them and are then hidden, so the length of rows() says
  // nothing about how many records are shown.
  EXPECT_FALSE(dialog->rows()[1]->isVisible());
  // The order number is made on the server's side, so the expected text is read from the bank's
  // own record.
  const std::string order = bank->wallet(ctx->player.getAccountID())->records.at(0).order;
  EXPECT_EQ(dynamic_cast<engine::Text*>(dialog->rows()[0]->findDescendant("label_order"))->getString(), order);
  expectLogWithout({"6222020012345678", "张三丰", "深圳南山支行", order});
}

TEST_F(ExchangeLoopback, AnIncompleteFormAndAnExchangeWithoutABindingSendNothing) {
  ASSERT_TRUE(enterHall());
  fund(5000000, 0);
  openExchange();
  typeInto("TextField_number", "10000");
  endEditing("TextField_number");
  tap("button_changeBtn");
  EXPECT_TRUE(toasted("未绑定银行卡号"));
  tap("panel_tab2");
  EXPECT_EQ(text("text_alipayAccount"), "未绑定支付宝");
  EXPECT_EQ(text("TextField_number"), "") << "a tab change clears the field";
  tap("button_changeBtn");
  // The tab change has just emptied the amount, yet the toast names the missing binding, so that
  // refusal takes precedence over an empty amount.
  EXPECT_TRUE(toasted("未绑定支付宝账号"));

  // The Alipay form with the name missing, then the card form with every
  // field but the bank.
  tap("button_bindAlipayBtn");
  typeInto("textField_accountStr", "13812345678");
  tap("button_sureBtn");
  EXPECT_TRUE(toasted(BindYHKLayer::kIncomplete));
  // The form's own close button, not the screen's.
  engine::Node* close = driver.find("BindAlipayView")->findDescendant("button_closeBtn");
  driver.tapAt(engine::testing::UiDriver::centreOf(*close));
  pumpFor(0.3);
  EXPECT_FALSE(driver.find("BindAlipayView"));
  tap("panel_tab1");
  tap("button_bindAlipayBtn");
  ASSERT_TRUE(bankForm());
  typeInto("textField_nameInput", "张三丰");
  typeInto("textField_bankCodeInput", "6222020012345678");
  typeInto("textField_openCardBankInput", "深圳南山支行");
  typeInto("textField_cityInput", "深圳");
  // The Alipay form has already raised this same text; without clearing, the next check would pass
  // on the old toast.
  shownToasts.clear();
  pumpFor(4);
  tap("button_bindBtn");
  EXPECT_TRUE(toasted(BindYHKLayer::kIncomplete));
  // Leaves time for a request sent by mistake to reach the server before the counts of zero are
  // taken.
  pumpFor(0.3);
  for (const char* name : {"CS_C2H_Exchange2Money_Req", "CS_C2H_AliPayBind_Req", "CS_C2H_BankBind_Req"})
    EXPECT_EQ(received(name), 0u) << name;
  EXPECT_TRUE(bankForm()) << "a refused form stays open";
}

TEST_F(ExchangeLoopback, ARefusedBindingShowsItsTipOnTheFormThatStaysOpen) {
  testing::DebugLog debug;
  ASSERT_TRUE(enterHall());
  openExchange();
  tap("panel_tab2");
  tap("button_bindAlipayBtn");
  typeInto("textField_accountStr", "13812345678");
  typeInto("textField_bindNameStr", "李小龙");
  // Set before the form is sent, so that the bank refuses this very request.
  bank->setBindResult(devserver::BankWorld::kBadRequest);
  tap("button_sureBtn");
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_AliPayBind_Req"));
  ASSERT_TRUE(pumpUntil([&] { return !shownToasts.empty(); }));
  // Comparing the whole list also proves that exactly one toast appeared, with the client's own
  // text for that error id.
  EXPECT_EQ(shownToasts, std::vector<std::string>{ctx->design->getErrorTipById(devserver::BankWorld::kBadRequest)->tip});
  EXPECT_TRUE(driver.find("BindAlipayView")) << "the form stays open";
  // The label still says unbound, so the refused account was not taken over on screen.
  EXPECT_EQ(text("text_alipayAccount"), "未绑定支付宝");
  expectLogWithout({"13812345678", "李小龙"});
}

TEST_F(ExchangeLoopback, SixtyRecordsFromTheServerShowSixtyRows) {
  ASSERT_TRUE(enterHall());
  bank->setScriptedRecords(60);
  auto dialog = std::dynamic_pointer_cast<childLayer::ExchangeRmbRecordLayer>(
      fw().registry().createView(childLayer::ExchangeRmbRecordLayer::kModule, Value::record()));
  ASSERT_TRUE(dialog);
  dialog->showDialog();
  ASSERT_TRUE(pumpUntil([&] { return dialog->rows().size() == 60; }));
  std::size_t shown = 0;
  // Hidden rows count towards rows().size(), so visibility is summed separately, each visible row
  // adding 1.
  for (auto& row : dialog->rows()) shown += row->isVisible();
  EXPECT_EQ(shown, 60u);
  // 60 rows at 84 each, 5040 in all.
  EXPECT_EQ(dialog->content()->getPosition().y, 60 * 84);
  // A single request brings all sixty records; the dialog does not ask page by page.
  EXPECT_EQ(received("CS_C2H_LoadExchangeCoinOutHist_Req"), 1u);
}

}  // namespace
}  // namespace hall
