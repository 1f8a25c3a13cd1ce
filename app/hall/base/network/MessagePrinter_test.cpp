/*
 * Compares whole printed lines for outgoing values and decoded messages, using a small catalogue
 * made from test files. The fixture loads that catalogue anew for each test.
 */
#include "app/hall/base/network/MessagePrinter.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;
using List = Value::List;

class MessagePrinterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the files exist before the catalogue and the
  // catalogue before the printer that refers to it. The comma expression silences the console
  // before loading starts.
  MessagePrinterTest() : protocol_((engine::log::setConsoleEnabled(false), files_.loaded())), printer_(*protocol_) {}
  testing::ProtocolTestFiles files_;
  std::unique_ptr<Protocol> protocol_;
  MessagePrinter printer_;
};

TEST_F(MessagePrinterTest, MasksSecretFieldsOfOutgoingValues) {
  // The values start at m_accountId because the hidden row is skipped, and the inner list is one
  // structure, named by its own rows.
  std::string text = printer_.formatOutgoing("CS_C2H_LoginReq", {7, "s3cret-key", List{1, -2}});
  EXPECT_EQ(text, "CS_C2H_LoginReq {m_accountId: 7, m_strLoginKey: ***, m_device: {m_pid: 1, m_delta: -2}}");
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

TEST_F(MessagePrinterTest, MasksSecretFieldsOfDecodedMessagesAtAnyDepth) {
  DecodedMessage m{"CS_C2H_LoginReq",
                   Value::record({{"m_vectCustomParam", Value::list()},
                                  {"m_strLoginKey", "s3cret-key"},
                                  {"m_device", Value::record({{"m_itemId", 3}, {"m_password", "hunter2"}})}})};
  std::string text = printer_.format(m);
  EXPECT_EQ(text, "CS_C2H_LoginReq {m_vectCustomParam: [], m_strLoginKey: ***, m_device: {m_itemId: 3, m_password: ***}}");
}

TEST_F(MessagePrinterTest, EscapesControlBytesAndQuotes) {
  // Eight bytes: a, the quote, b, the newline, 0x01 and three for the UTF-8 character.
  DecodedMessage m{"CS_H2C_SendCheckVersion_Nty", Value::record({{"m_version", std::string("a\"b\n\x01名", 8)}})};
  EXPECT_EQ(printer_.format(m), "CS_H2C_SendCheckVersion_Nty {m_version: \"a\\\"b\\x0A\\x01名\"}");
}

}  // namespace
}  // namespace hall
