/*
 * Checks the detail dialog from its text clean-up to the claim. The text cases call trimBody()
 * directly; the others build dialogs from made-up mails or a bulletin string and read the laid-out
 * nodes back. Only the claim test passes a controller, since the rest send nothing.
 */
#include "app/hall/mail/view/MailDetail.h"

#include <gtest/gtest.h>

#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/mail/control/MailController.h"
#include "app/hall/mail/model/Mail.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace hall::mail {
namespace {

using engine::Value;

class MailDetailTest : public testing::AppUiTest {
 protected:
  // Rewards cycle through the ids 102 to 106 with amounts 1, 2, 3 and so on. isText other than 0
  // makes the mail one without a claim button, whatever its rewards.
  std::shared_ptr<Mail> mail(int nRewards, std::int64_t state, std::int64_t isText = 0) {
    Value list = Value::list();
    for (int k = 0; k < nRewards; ++k) list.push_back(Value::record({{"m_type", 3}, {"m_id", 102 + k % 5}, {"m_num", k + 1}}));
    auto m = std::make_shared<Mail>(nullptr);
    m->setInfo_(Value::record({{"ID", 7}, {"Content", "正文"}, {"IsTextMail", isText}, {"RewardList", list}, {"State", state}}));
    return m;
  }
  engine::ScrollView* strip(MailDetail& d) { return dynamic_cast<engine::ScrollView*>(d.node("awardScrol")); }
  engine::Widget* getBtn(MailDetail& d) { return dynamic_cast<engine::Widget*>(d.node("getBtn")); }
};

// The third case fixes the order of the entities: only one level of escaping is undone. The second
// shows that markup written as entities survives, because tags are stripped before the entities
// are turned back.
TEST(MailDetailTrim, LineMarksTagsSpacesAndEntities) {
  const std::pair<std::string, std::string> cases[] = {
      {"你好<br>世界，&nbsp;请看<b>粗体</b>。", "你好\n世界， 请看粗体。"},
      {"&lt;a href=x&gt;y&lt;/a&gt;", "<a href=x>y</a>"},
      {"a &amp;lt; b", "a &lt; b"},
      {"no close <here", "no close <here"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MailDetail::trimBody(in), out) << in;
}

TEST_F(MailDetailTest, TheStripHoldsEveryRewardAndIsAtLeast570Wide) {
  // One count on each side of the least width: 2 * 120 = 240 is raised to 570, 7 * 120 = 840
  // stands.
  for (auto [n, width] : {std::pair{7, 840.0f}, std::pair{2, 570.0f}}) {
    MailDetail d(fw(), ctx->itemInfo.get(), nullptr, mail(n, Mail::kRead), 1);
    ASSERT_TRUE(strip(d));
    EXPECT_EQ(strip(d)->getInnerContainerSize().width, width) << n;
    EXPECT_EQ(strip(d)->getInnerContainer()->getChildren().size(), static_cast<std::size_t>(n));
    auto* second = strip(d)->getInnerContainer()->getChildByName("award_2");
    ASSERT_TRUE(second);
    // Cells are named from 1 but placed from 0, so award_2 sits one step of 120 in.
    EXPECT_EQ(second->getPosition().x, 120);
    EXPECT_TRUE(getBtn(d)->isVisible());
    EXPECT_TRUE(getBtn(d)->isEnabled());
  }
}

// A claimed mail keeps its button, only disabled; a text mail and a bulletin hide it.
TEST_F(MailDetailTest, AClaimedMailOpensDisabledAndATextMailHasNoButtonOrStrip) {
  MailDetail claimed(fw(), ctx->itemInfo.get(), nullptr, mail(2, Mail::kClaimed), 1);
  EXPECT_FALSE(getBtn(claimed)->isEnabled());
  MailDetail text(fw(), ctx->itemInfo.get(), nullptr, mail(0, Mail::kRead, 1), 1);
  EXPECT_FALSE(getBtn(text)->isVisible());
  EXPECT_FALSE(text.node("awardScrol")->isVisible());
  MailDetail bulletin(fw(), std::string("公告<br>内容"));
  EXPECT_EQ(bulletin.funType(), 2);
  EXPECT_FALSE(getBtn(bulletin)->isVisible());
  EXPECT_EQ(dynamic_cast<engine::Text*>(bulletin.node("content"))->getString(), "公告\n内容");
}

TEST_F(MailDetailTest, TheClaimButtonClaimsOnce) {
  MailController mails(*ctx);
  mails.getMailList().push_back(mail(2, Mail::kRead));
  // Positions in the box count from 1, so the sole mail is at 1 both for the lookup and for the
  // claim.
  auto d = std::make_shared<MailDetail>(fw(), ctx->itemInfo.get(), &mails, mails.mailAt(1), 1);
  d->showDialog();
  driver.advance(0.5, 0.1);
  ASSERT_TRUE(getBtn(*d)->isEnabled());
  driver.tapAt(engine::testing::UiDriver::centreOf(*getBtn(*d)));
  driver.advance(0.1, 0.1);
  EXPECT_FALSE(getBtn(*d)->isEnabled());
  EXPECT_TRUE(mails.isSending()) << "the claim went to the controller";
  // The button changes at once but the mail's state does not, as no answer arrives in this test.
  EXPECT_NE(mails.mailAt(1)->getState(), Mail::kClaimed) << "only the server's answer claims it";
}

TEST_F(MailDetailTest, TheRegistryMakesABulletinDetail) {
  // A record with just a content entry yields the bulletin form, not a mail.
  auto view = std::dynamic_pointer_cast<MailDetail>(
      fw().registry().createView(MailDetail::kModule, Value::record({{"content", "文本"}})));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->funType(), 2);
}

}  // namespace
}  // namespace hall::mail
