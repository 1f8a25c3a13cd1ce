/*
 * Checks how a mail is built from server records, from the start values and name mapping to the
 * filling of templates and the text form of parameters. The fixture supplies the design tables and
 * captures the log, so tests can also assert the messages for refused keys. Server texts are
 * written with U2A to pass through the same conversion as in setInfo(), and the expected strings
 * are plain UTF-8.
 */
#include "app/hall/mail/model/Mail.h"

#include <gtest/gtest.h>

#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/testsupport/DesignTablesFixture.h"
#include "engine/base/Log.h"

namespace hall::mail {
namespace {

using engine::Value;

// design has to outlive the mails of a test, as each keeps a bare pointer to design.cfg. Mails are
// locals of the test body, so they go first.
class MailTest : public ::testing::Test {
 protected:
  // A template mail as the server sends it: texts in its code page.
  static Value templated(std::int64_t row, std::string paramsJson) {
    // The server texts differ from those of the template rows, so an assertion can tell which of
    // the two a mail ended up with. The parameter JSON is put through U2A as a whole, matching the
    // single conversion in applyTemplate().
    return Value::record({{"m_ID", 7},
                          {"m_title", U2A("服务器标题")},
                          {"m_content", U2A("服务器正文")},
                          {"m_sender", U2A("系统")},
                          {"m_isTemplateMail", 1},
                          {"m_templateInfo", Value::record({{"m_templateID", row}, {"m_strCustomParam", U2A(paramsJson)}})}});
  }
  testing::DesignTablesFixture design;
  engine::log::Capture log;
};

TEST_F(MailTest, AnEmptyDetailHoldsTheStartValues) {
  Mail m(&design.cfg);
  EXPECT_EQ(m.getID(), 0);
  EXPECT_EQ(m.getTitle(), "");
  EXPECT_EQ(m.getRewardList(), Value::list());
  EXPECT_EQ(m.getState(), 0);
  EXPECT_EQ(m.getIsTemplateMail(), 0);
  // Guards the field set: adding or removing an entry in startValues() changes this count.
  EXPECT_EQ(m.BaseInfo.size(), 11u);
}

TEST_F(MailTest, WireNamesMapToFieldsAndTextsAreConverted) {
  // Compared whole further down: the reward list passes through setInfo() unchanged, inner m_
  // names included.
  const Value rewards = Value::list({Value::record({{"m_type", 1}, {"m_id", 0}, {"m_num", 500}})});
  Mail m(&design.cfg, Value::record({{"m_ID", 42},
                                     {"m_title", U2A("欢迎")},
                                     {"m_content", U2A("你好<br>世界")},
                                     {"m_sender", U2A("客服")},
                                     {"m_rewardList", rewards},
                                     {"m_sendDate", 1700000000},
                                     {"m_isTextMail", 0},
                                     {"m_state", 1},
                                     {"m_extendParams", "x"},
                                     {"State", 2},
                                     {"m_unknown", 1}}));
  EXPECT_EQ(m.getID(), 42);
  EXPECT_EQ(m.getTitle(), "欢迎");
  // Markup in the server's own body stays; only template parameters are escaped.
  EXPECT_EQ(m.getContent(), "你好<br>世界");
  EXPECT_EQ(m.getSender(), "客服");
  EXPECT_EQ(m.getRewardList(), rewards);
  EXPECT_EQ(m.getSendDate(), 1700000000);
  EXPECT_EQ(m.getState(), 2) << "a field's own name sets it too, in the detail's order";
  EXPECT_TRUE(log.contains("m_extendParams (alias) not found in Mail.BaseInfo, Mail.setInfo()A2U"));
  EXPECT_TRUE(log.contains("m_unknown not found in Mail.BaseInfo, Mail.setInfo()"));
}

TEST_F(MailTest, ParamsAreFieldsOnly) {
  Mail m(&design.cfg);
  EXPECT_TRUE(m.setParam("Title", "t"));
  // setParam() knows field names only; the wire names are resolved in setInfo() before it is
  // called.
  EXPECT_FALSE(m.setParam("m_title", "t"));
  ASSERT_TRUE(m.getParam("Title"));
  EXPECT_EQ(*m.getParam("Title"), Value("t"));
  EXPECT_EQ(m.getParam("Nothing"), nullptr);
  // The refused key comes first, which shows that setInfo_() goes on to the next one. Title keeps
  // the "t" set above.
  m.setInfo_(Value::record({{"m_title", U2A("x")}, {"Content", "c"}}));
  EXPECT_EQ(m.getTitle(), "t");
  EXPECT_EQ(m.getContent(), "c");
  EXPECT_TRUE(log.contains("m_title not found in Mail.BaseInfo, Mail.setInfo_()"));
}

// Runs each case through the constructor, so wire mapping, conversion, JSON decoding and filling
// are tested together.
TEST_F(MailTest, TemplateRowsFillTheirPlaceholders) {
  struct Case {
    std::int64_t row;
    std::string params, title, content;
  };
  // Titles and bodies here are those of the VjoMailCfg rows, so an edit of the table may need one
  // here too. unGold is 250.0 and unMoney 250 to show that both number types print alike.
  const Case cases[] = {
      {4, R"({"strPropName":"金钥匙"})", "道具失效通知", "您的道具金钥匙已失效。"},
      {11, R"({"strFriendName":"阿明","unYear":2026,"unMonth":5,"unDay":1,"unMoney":250,"unGold":250.0})", "推广赚金",
       "您推广的好友阿明于2026年5月1日充值250元，您获得推广奖励250金币。"},
      // Both placeholders carry their opening mark only: nothing fills them.
      {22, R"({"roomId":"88","strContent":"赢了"})", "鱼友房结算", "鱼友房@roomId结算：<br>@strContent"},
      // Another player's nickname stays text, never markup.
      {16, R"({"itemName":"玫瑰","itemNum":3,"nickname":"<a href=x>y</a>","id":1001})", "成功赠送",
       "您已成功将玫瑰×3赠送给&lt;a href=x&gt;y&lt;/a&gt;（ID：1001）。"},
      // Missing parameters leave their placeholders; stray ones are ignored.
      {4, R"({"other":1})", "道具失效通知", "您的道具@strPropName@已失效。"},
      {4, "not json", "道具失效通知", "您的道具@strPropName@已失效。"},
      {4, "[1,2]", "道具失效通知", "您的道具@strPropName@已失效。"},
      {4, "", "道具失效通知", "您的道具@strPropName@已失效。"},
  };
  for (const Case& c : cases) {
    Mail m(&design.cfg, templated(c.row, c.params));
    EXPECT_EQ(m.getTitle(), c.title) << c.row << " " << c.params;
    EXPECT_EQ(m.getContent(), c.content) << c.row << " " << c.params;
    // The sender comes from the row as well, so the "系统" sent by the server is gone.
    EXPECT_EQ(m.getSender(), "") << c.row;
  }
}

// The second setInfo() first puts the server texts back and then the template over them. Equal
// records show that no half-filled or twice-escaped text is carried over from the first run.
TEST_F(MailTest, UpdatingATemplateMailReadsTheSame) {
  const Value detail = templated(4, R"({"strPropName":"金钥匙"})");
  Mail m(&design.cfg, detail);
  const Value first = m.BaseInfo;
  m.setInfo(detail);
  EXPECT_EQ(m.BaseInfo, first);
}

TEST_F(MailTest, ServerTextsStayWithoutATemplateFlagOrRow) {
  Value plain = templated(4, R"({"strPropName":"金钥匙"})");
  // Template info and parameters stay in place, so the flag alone decides here.
  plain["m_isTemplateMail"] = 0;
  Mail m(&design.cfg, plain);
  EXPECT_EQ(m.getTitle(), "服务器标题");
  EXPECT_EQ(m.getContent(), "服务器正文");
  // Row 999 is not in the table; the flag is set, but the lookup ends applyTemplate() before
  // anything is written.
  Mail noRow(&design.cfg, templated(999, "{}"));
  EXPECT_EQ(noRow.getTitle(), "服务器标题");
  EXPECT_EQ(noRow.getSender(), "系统");
}

// paramText() is static and reads no table, so this needs no fixture.
TEST(MailParamText, NumbersInPlainDecimal) {
  EXPECT_EQ(Mail::paramText(250), "250");
  EXPECT_EQ(Mail::paramText(250.0), "250");
  EXPECT_EQ(Mail::paramText(0.5), "0.5");
  EXPECT_EQ(Mail::paramText("a&b"), "a&amp;b");
}

}  // namespace
}  // namespace hall::mail
