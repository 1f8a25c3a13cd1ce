// The exchange screen's amount rules and the safe box's digit rule, on
// windows over a player of the test's own, and the masks of the account
// line.
#include "app/newHall/childLayer/ExchangeRmbLayer.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/Player.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/newHall/childLayer/BankLayer.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {
namespace {

// The windows work on this player and bus while they live: a test can change the player after a
// window is made and then send a message to have it read again. Both are fixture members, so they
// outlast the windows a test body holds.
class WalletWindows : public testing::UiFrameworkTest {
 protected:
  // The gold is set before the window is made. EXPECT_TRUE is used because the fatal ASSERT form
  // cannot stand in a function that returns a value.
  std::shared_ptr<ExchangeRmbLayer> exchange(std::int64_t goldHundredths) {
    player.setGoldCoinHundredths(goldHundredths);
    auto layer = ExchangeRmbLayer::create(fw, WalletServices{player, bus});
    EXPECT_TRUE(layer);
    return layer;
  }
  static std::string text(const WalletWindow& w, std::string_view name) {
    engine::Node* n = w.node(name);
    if (auto* t = dynamic_cast<engine::Text*>(n)) return t->getString();
    if (auto* f = dynamic_cast<engine::TextField*>(n)) return f->getString();
    return "<none>";
  }
  static int slider(const WalletWindow& w) { return w.find<engine::Slider>("slider_moneySlider")->getPercent(); }

  Player player;
  MsgEvent bus;
};

// Gold of 20000000 hundredths is 200000. Typed 156789 drops to 150000, which is 75 percent and
// leaves 50000, shown as 5万. Typed 5000 drops to 0 and empties the field, and 250000 is held to
// the 200000 there is.
TEST_F(WalletWindows, EditingEndsWithTheAmountInTenThousandsOfTheGold) {
  struct Case {
    std::int64_t gold;  // hundredths
    std::string typed, field;
    int slider;
    std::string goldLabel;
  } cases[] = {
      {20000000, "156789", "150000", 75, "5万"},
      {20000000, "5000", "", 0, "20万"},
      {20000000, "250000", "200000", 100, "0"},
      {0, "10000", "", 0, "0"},
  };
  for (const Case& c : cases) {
    auto layer = exchange(c.gold);
    layer->find<engine::TextField>("TextField_number")->setString(c.typed);
    layer->onEditingEnded();
    EXPECT_EQ(text(*layer, "TextField_number"), c.field) << c.typed;
    EXPECT_EQ(slider(*layer), c.slider) << c.typed;
    EXPECT_EQ(text(*layer, "bmfont_myMoneyLabel"), c.goldLabel) << c.typed;
    EXPECT_EQ(text(*layer, "text_perentLabel"), "0%") << "editing leaves the percentage";
  }
}

TEST_F(WalletWindows, ATypedSignOrLetterIsRefusedAndCleared) {
  // The digits in these inputs are not salvaged: one sign or letter empties the whole field.
  for (std::string typed : {"-10000", "12a", "+5"}) {
    auto layer = exchange(20000000);
    layer->find<engine::TextField>("TextField_number")->setString(typed);
    layer->onEditingEnded();
    EXPECT_EQ(text(*layer, "TextField_number"), "") << typed;
  }
}

TEST_F(WalletWindows, TheSliderAndTheMaximumKeepWholeGoldBelowTheBalance) {
  // 800 hundredths is 8 gold. 40 percent of it is 3.2, cut to 3, and the label then tells the true
  // share, 3 / 8 = 37.5%. The slider holds an int, so it goes back to 37.
  auto layer = exchange(800);
  layer->onPercentChanged(40);
  EXPECT_EQ(text(*layer, "TextField_number"), "3");
  EXPECT_EQ(text(*layer, "text_perentLabel"), "37.5%");
  EXPECT_EQ(slider(*layer), 37);

  // 12345.67 gold gives 12345: the fraction is dropped, yet the slider and the label read a full
  // 100.
  layer = exchange(1234567);
  layer->pressMax();
  EXPECT_EQ(text(*layer, "TextField_number"), "12345") << "no 10000 rule here";
  EXPECT_EQ(slider(*layer), 100);
  EXPECT_EQ(text(*layer, "text_perentLabel"), "100%");

  layer = exchange(0);
  layer->onPercentChanged(60);
  EXPECT_EQ(text(*layer, "TextField_number"), "");
  EXPECT_EQ(text(*layer, "text_perentLabel"), "0%");
  EXPECT_EQ(slider(*layer), 0);
}

TEST_F(WalletWindows, TheAccountLineMasksTheBoundAccountOfTheTab) {
  player.setStrBankID("6222020012345678");
  player.setStrAlipayID("13812345678");
  // No tab is selected first, so this reads the bank card, the tab a new window starts on.
  auto layer = exchange(100);
  EXPECT_EQ(text(*layer, "text_alipayAccount"), "**** 5678");
  layer->selectTab(ExchangeRmbLayer::zfb);
  EXPECT_EQ(text(*layer, "text_alipayAccount"), "138****5678");
  // An account that is not a phone number keeps its first and last character; a card of fewer than
  // four digits shows what it has.
  EXPECT_EQ(ExchangeRmbLayer::maskAlipay("ab@c.cn"), "a****n");
  EXPECT_EQ(ExchangeRmbLayer::maskCard("123"), "**** 123");
  // A refused binding changes nothing; a success on the other tab neither.
  player.setStrAlipayID("");
  // The player's Alipay account is already empty here, so the old text proves that a bank answer
  // does not redraw the Alipay tab. The Alipay answer below does.
  bus.sendMsg(MSG_BANKBIND_ACK, engine::Value::record({{"m_nRetCode", 0}}));
  EXPECT_EQ(text(*layer, "text_alipayAccount"), "138****5678");
  bus.sendMsg(MSG_ALIPAYBIND_ACK, engine::Value::record({{"m_nRetCode", 0}}));
  EXPECT_EQ(text(*layer, "text_alipayAccount"), "未绑定支付宝");
}

TEST_F(WalletWindows, TheSafeBoxTakesADigitOnlyBelowTheModesBalance) {
  struct Case {
    std::int64_t hand, box;  // hundredths
    bool deposit;
    std::string keys, field;
  } cases[] = {
      {0, 25050, false, "2500", "250"},  // 2500 is not below 250.5
      {30000, 0, true, "300", "30"},     // 300 is not below 300
      {30000, 0, true, "299", "299"},
      {30000, 0, false, "1", ""},        // nothing in the box
      {0, 99999999999, false, "9999999999999", "999999999"},
  };
  // The balances are set before the window is made, and the window goes into the scene so that the
  // tap on its deposit tab can reach it.
  for (const Case& c : cases) {
    player.setGoldCoinHundredths(c.hand);
    player.setBankGoldCoinHundredths(c.box);
    auto layer = BankLayer::create(fw, WalletServices{player, bus});
    ASSERT_TRUE(layer);
    driver.scene->addChild(layer);
    if (c.deposit) {
      driver.tap("panel_tab2");
      driver.advance(0.02);
      ASSERT_EQ(layer->mode(), BankLayer::kDepositMode);
    }
    // A key that would bring the amount up to the balance is dropped and the earlier digits stay.
    // With 999999999.99 in the box nine nines fit, and the remaining four keys change nothing.
    for (char k : c.keys) layer->pressDigit(k - '0');
    EXPECT_EQ(layer->amountText(), c.field) << c.keys;
    // Taken out of the scene so that the next case's tap finds its own panel_tab2.
    layer->removeFromParent();
  }
}

TEST_F(WalletWindows, DigitsAreAnAmountOnlyWithoutASign) {
  // A leading zero is allowed and adds nothing. Below, the empty text and thirteen digits give no
  // value, just as signs, letters and spaces do.
  EXPECT_EQ(BankLayer::digitsValue("0250"), 250);
  for (std::string_view bad : {"", "-5", "+5", "5a", " 5", "1234567890123"})
    EXPECT_FALSE(BankLayer::digitsValue(bad)) << bad;
}

}  // namespace
}  // namespace hall::childLayer
