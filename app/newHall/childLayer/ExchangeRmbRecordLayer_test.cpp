// The record dialog's rows: their texts under a fixed time zone and where
// the rows and the content stand for short and long lists.
#include "app/newHall/childLayer/ExchangeRmbRecordLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/hall/base/util/MsgNames.h"
#include "app/testsupport/UiFrameworkFixture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace hall::childLayer {
namespace {

using engine::Value;

// Builds a record with the field names rowTexts reads; the money is in hundredths and the time in
// seconds since 1970.
Value record(std::string order, std::int64_t type, std::int64_t money, std::int64_t time, std::int64_t status) {
  return Value::record(
      {{"m_order", std::move(order)}, {"m_type", type}, {"m_money", money}, {"m_time", time}, {"m_status", status}});
}

// The records differ in their order number alone, for tests that look at how many rows there are
// and where they stand.
Value records(std::size_t n) {
  Value list = Value::list();
  for (std::size_t i = 0; i < n; ++i) list.push_back(record("DH" + std::to_string(i), 1, 100, 0, 1));
  return list;
}

// Fixes the time zone, as the expected time texts are local times. TZ belongs to the whole
// process, so TearDown puts the former value back for the tests that follow.
class RecordDialog : public testing::UiFrameworkTest {
 protected:
  void SetUp() override {
    UiFrameworkTest::SetUp();
    // The value is copied at once because setenv may invalidate the pointer getenv returned. An
    // empty optional means TZ was not set, which is different from set to an empty text.
    const char* tz = std::getenv("TZ");
    if (tz) savedTz_ = tz;
    setenv("TZ", "Asia/Shanghai", 1);
    // localtime_r need not look at TZ again by itself, so tzset makes the change take effect.
    tzset();
  }
  void TearDown() override {
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    UiFrameworkTest::TearDown();
  }
  static std::string label(const engine::Node& row, std::string_view name) {
    auto* t = dynamic_cast<engine::Text*>(row.findDescendant(name));
    return t ? t->getString() : "<none>";
  }

  MsgEvent bus;
  std::optional<std::string> savedTz_;
};

// 1767225600 is midnight UTC at the start of 2026 and reads 08:00 in Shanghai.
TEST_F(RecordDialog, ARecordReadsAsItsOrderTargetMoneyLocalTimeAndStatus) {
  struct Case {
    Value record;
    std::vector<std::string> texts;
  } cases[] = {
      {record("DH1", 1, 12345, 1767225600, 1), {"DH1", "支付宝", "123.45", "2026/01/01 08:00:00", "审核"}},
      {record("DH2", 2, 100, 0, 2), {"DH2", "银行卡", "1", "1970/01/01 08:00:00", "完成"}},
      {record("DH3", 2, 5, 1767225600, 3), {"DH3", "银行卡", "0.05", "2026/01/01 08:00:00", "失败"}},
      // Unknown kinds are written as nothing, not as the row's last record's.
      {record("DH4", 7, 0, 1767225600, 9), {"DH4", "", "0", "2026/01/01 08:00:00", ""}},
  };
  auto dialog = ExchangeRmbRecordLayer::create(fw, bus, nullptr);
  for (const Case& c : cases) EXPECT_EQ(ExchangeRmbRecordLayer::rowTexts(c.record), c.texts);
  // Both lists fill the same pooled row. The first writes a known target and state, so the empty
  // labels after the second prove that the old texts were overwritten.
  bus.sendMsg(MSG_EXCHANGECOINOUTHIST, Value::list({cases[0].record}));
  bus.sendMsg(MSG_EXCHANGECOINOUTHIST, Value::list({cases[3].record}));
  EXPECT_EQ(label(*dialog->rows()[0], "label_type"), "");
  EXPECT_EQ(label(*dialog->rows()[0], "label_status"), "");
}

// The counts run in one dialog, so each case starts from the rows the one before it left. Five
// rows are exactly the view height, 5 * 84 = 420, and six are the first to exceed it. The closing
// 2 after 60 checks that the height shrinks again and the surplus rows are hidden.
TEST_F(RecordDialog, RowsStandFromTheTopOfAContentAtLeastTheViewHigh) {
  auto dialog = ExchangeRmbRecordLayer::create(fw, bus, nullptr);
  ASSERT_TRUE(dialog->scrollView());
  ASSERT_EQ(dialog->rows().size(), ExchangeRmbRecordLayer::kPrebuiltRows);
  EXPECT_FALSE(dialog->node("item_node_test")->isVisible());
  for (auto& row : dialog->rows()) {
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(label(*row, "label_type"), "支付宝");
    EXPECT_EQ(label(*row, "label_status"), "审核");
    EXPECT_EQ(row->getContentSize(), (engine::Size{880, 84}));
  }

  struct Case {
    std::size_t count;
    float contentY, innerHeight;
  } cases[] = {{0, 420, 420}, {3, 420, 420}, {5, 420, 420}, {6, 504, 504}, {60, 5040, 5040}, {2, 420, 420}};
  // The pool grows to the largest count so far and does not shrink: 55 up to the case of 6, then
  // 60, and still 60 for the last case.
  std::size_t built = ExchangeRmbRecordLayer::kPrebuiltRows;
  for (const Case& c : cases) {
    bus.sendMsg(MSG_EXCHANGECOINOUTHIST, records(c.count));
    built = std::max(built, c.count);
    std::size_t shown = 0;
    for (auto& row : dialog->rows()) shown += row->isVisible();
    EXPECT_EQ(shown, c.count);
    EXPECT_EQ(dialog->rows().size(), built) << "rows are made only when needed, and kept";
    EXPECT_EQ(dialog->content()->getPosition().y, c.contentY) << c.count;
    EXPECT_EQ(dialog->scrollView()->getInnerContainer()->getContentSize().height, c.innerHeight) << c.count;
    if (c.count > 0) {
      EXPECT_EQ(dialog->rows()[0]->getPosition(), (engine::Vec2{440, -48}));
      // The last row's y follows from its number: for 6 rows, -84 * 6 + 36 = -468.
      EXPECT_EQ(dialog->rows()[c.count - 1]->getPosition().y, -84.0f * static_cast<float>(c.count) + 36);
    }
  }
}

TEST_F(RecordDialog, TheCloseButtonClosesItAndAClosedDialogHearsNoList) {
  auto dialog = ExchangeRmbRecordLayer::create(fw, bus, nullptr);
  dialog->showDialog();
  driver.advance(0.3);
  ASSERT_TRUE(dialog->isShown());
  driver.tap("btn_close");
  driver.advance(0.1);
  EXPECT_TRUE(dialog->isClosed());
  // Closed, it hears no more lists.
  dialog.reset();
  // The test has let go of the dialog, so there is nothing left to compare. It passes when the
  // message reaches no callback of the dialog that is gone.
  bus.sendMsg(MSG_EXCHANGECOINOUTHIST, records(3));
}

}  // namespace
}  // namespace hall::childLayer
