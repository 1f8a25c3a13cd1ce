/*
 * Pins the byte format and failure behaviour of PacketBuffer by comparing encoded messages with
 * literal hex and decoding literal hex into records. The fixture loads a registry from test files
 * and builds one codec on it; frame() encodes through that codec, and parse() feeds its stream
 * buffer, where an unfinished frame stays for the next parse() in the same test. A frame is a
 * little-endian length word counting the bytes after it, the message id, then the fields, each
 * with its own length word, a two-byte number and a value.
 */
#include "app/hall/base/network/PacketBuffer.h"

#include <gtest/gtest.h>

#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Log.h"

namespace engine {
// gtest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of Value; a
// failed comparison then shows the dump text.
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.dump(); }
}  // namespace engine

namespace hall {
namespace {

using engine::Value;
using List = Value::List;

// "04 00 00 00" -> the four bytes.
std::string hex(std::string_view text) {
  // Characters that are not hex digits are skipped, so spaces may group the bytes freely. nibble
  // holds a waiting high digit and is -1 when none waits: for "4E" it becomes 4, then 4 * 16 + 14
  // gives 78. A single digit left over at the end is dropped.
  std::string out;
  int nibble = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

// The length word counts the id and the fields but not itself: a bare id gives 4, and the whole
// frame is 8 bytes.
const char* const kPing = "04 00 00 00 35 2B 00 00";
// Length 0x19 is 25: 4 for the id, 8 for the hidden list's field and 13 for the text field. The
// text field's own length, 9, covers its two-byte number, the four-byte text length and the three
// characters.
const char* const kVersionNotice =
    "19 00 00 00 63 3B 00 00 04 00 00 00 21 4E 00 00 09 00 00 00 01 00 03 00 00 00 31 2E 32";
// A relay body starts at the id and has no frame length word: 4 + 8 + 10 + 10 = 32 bytes.
const char* const kEnterRelayBody =
    "CD 7D 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00 06 00 00 00 02 00 00 00 00 00";
// Everything of the outer frame up to the embedded body. Its length 0x4A is 74, of which the last
// field takes 4 + 0x26, or 42: length word, number, text length 0x20 and the 32 body bytes that
// follow this head.
const char* const kHandleMsgHead =
    "4A 00 00 00 D8 32 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00 "
    "06 00 00 00 02 00 00 00 00 00 26 00 00 00 03 00 20 00 00 00";

// Switches console logging off and does not switch it back on. As the fixture's first member it
// takes effect before the catalogue is loaded.
struct QuietLog {
  QuietLog() { engine::log::setConsoleEnabled(false); }
};

// Members are built in the order of their declaration, not of the initializer list: files_ has to
// exist before protocol_ is loaded from it, and protocol_ before codec_ is given the registry.
class PacketBufferTest : public ::testing::Test {
 protected:
  PacketBufferTest() : protocol_(files_.loaded()), codec_(*protocol_) {}

  // A refused message marks the test as failed but lets it run on with an empty string, so later
  // comparisons in the same test still report.
  std::string frame(std::string_view name, const List& values = {}) {
    auto bytes = codec_.createPacket(name, values);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
  }
  // Bytes go into the stream buffer of codec_, so calls within a test build on one another. An
  // incomplete frame is no error here; only a length that cannot be right is.
  std::vector<DecodedMessage> parse(std::string_view bytes) {
    ParseResult r = codec_.parsePackets(bytes);
    EXPECT_FALSE(r.protocolError) << r.error;
    return std::move(r.messages);
  }

  QuietLog quiet_;
  testing::ProtocolTestFiles files_;
  std::unique_ptr<Protocol> protocol_;
  PacketBuffer codec_;
};

// ---- the worked examples ---------------------------------------------------

TEST_F(PacketBufferTest, PingWithoutValuesIsTheBareId) {
  // An empty value list means no fields at all, not even the hidden one, which is why such a frame
  // stops after the id.
  EXPECT_EQ(frame("CS_C2H_PingReq"), hex(kPing));
  EXPECT_EQ(frame("CS_C2H_PingReq", {}), hex(kPing));
  // Also when the descriptor has rows, and with no descriptor at all.
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty"), hex("04 00 00 00 63 3B 00 00"));
  EXPECT_EQ(frame("CS_H2C_KickNty"), hex("04 00 00 00 39 2B 00 00"));
}

TEST_F(PacketBufferTest, VersionNoticeEncodesAndDecodesByteForByte) {
  // The caller passes only the visible value. The codec writes the hidden list itself, with a
  // count of zero, and decoding gives it back as the empty list m_vectCustomParam.
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", {"1.2"}), hex(kVersionNotice));

  auto got = parse(hex(kVersionNotice));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "CS_H2C_SendCheckVersion_Nty");
  EXPECT_EQ(got[0].msgs, Value::record({{"m_vectCustomParam", Value::list()}, {"m_version", "1.2"}}));
}

TEST_F(PacketBufferTest, SceneRelayBodyInsideTheHallFrame) {
  // The last argument, false, leaves out the frame length word, because the body travels as a text
  // value inside another frame.
  auto body = codec_.makePacket("CS_C2M_Enter_Req", {101, ""}, false);
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, hex(kEnterRelayBody));
  EXPECT_EQ(body->size(), 32u);

  // The body contains zero bytes, so it has to pass as a counted string; the text length, not a
  // terminator, ends it. The total is 4 + 74 = 78 bytes.
  std::string outer = frame("CS_C2H_HandleMsg_Req", {101, 0, *body});
  EXPECT_EQ(outer, hex(kHandleMsgHead) + hex(kEnterRelayBody));
  EXPECT_EQ(outer.size(), 78u);

  // The relay parser takes the body as it is, starting at the id, and returns the values that were
  // put in.
  auto inner = codec_.parseByteStringPackets(*body);
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].id, "CS_C2M_Enter_Req");
  EXPECT_EQ(inner[0].msgs["m_gameAtomTypeId"], Value(101));
  EXPECT_EQ(inner[0].msgs["m_strParam"], Value(""));
}

TEST_F(PacketBufferTest, EncodingLeavesTheCallersListAlone) {
  const List values{"1.2"};
  List copy = values;
  // Encoding the same list twice would differ if the codec put the hidden row's value into the
  // caller's list instead of handling it apart.
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", copy), frame("CS_H2C_SendCheckVersion_Nty", copy));
  EXPECT_EQ(copy, values);
}

// ---- encoding: types and failures -----------------------------------------

TEST_F(PacketBufferTest, WritesEveryTypeAtItsWidth) {
  std::string got = frame("CS_C2H_AddItem_Req", {-1, 4294967295LL, -2, 65535, 255, "ab"});
  // Each field length is the value's width plus 2 for the number: 6 for four-byte integers, 4 for
  // the short ones, 3 for a single byte. With id and hidden field the sum is 4 + 8 + 10 + 10 + 8 +
  // 8 + 7 + 12 = 67, or 0x43.
  EXPECT_EQ(got, hex("43 00 00 00  F9 2E 00 00  04 00 00 00 21 4E 00 00"
                     "06 00 00 00 01 00 FF FF FF FF"
                     "06 00 00 00 02 00 FF FF FF FF"
                     "04 00 00 00 03 00 FE FF"
                     "04 00 00 00 04 00 FF FF"
                     "03 00 00 00 05 00 FF"
                     "08 00 00 00 06 00 02 00 00 00 61 62"));
  auto back = parse(got);
  ASSERT_EQ(back.size(), 1u);
  // -1 and 4294967295 are the same four bytes on the wire; only the declared type of the row tells
  // them apart when decoding.
  EXPECT_EQ(back[0].msgs["m_int"], Value(-1));
  EXPECT_EQ(back[0].msgs["m_uint"], Value(4294967295LL));
  EXPECT_EQ(back[0].msgs["m_short"], Value(-2));
  EXPECT_EQ(back[0].msgs["m_ushort"], Value(65535));
  EXPECT_EQ(back[0].msgs["m_ubyte"], Value(255));
  EXPECT_EQ(back[0].msgs["m_str"], Value("ab"));
}

TEST_F(PacketBufferTest, ByteIsCarriedWithAnErrorLineEachWay) {
  engine::log::Capture log;
  std::string got = frame("CS_C2H_DonateItem_Req", {-3});
  // The last seven bytes are the whole field: length word, number and one value byte, where -3 is
  // stored as 0xFD.
  EXPECT_EQ(got.substr(got.size() - 7), hex("03 00 00 00 01 00 FD"));
  auto back = parse(got);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].msgs["m_byte"], Value(-3));
  // One line comes from encoding and one from decoding, and the value still gets through both
  // times.
  EXPECT_EQ(log.count("[ERROR] PacketBuffer: then BYTE value can not be supported !!!"), 2u);
}

TEST_F(PacketBufferTest, ArrayLimitAllowsTwentyAndRefusesTwentyOne) {
  List twenty(20, Value(7));
  // The inner Value makes the twenty numbers one value for the one visible row, rather than twenty
  // values for twenty rows.
  std::string got = frame("CS_C2H_BagCombine_Req", List{Value(twenty)});
  // Length word, id, hidden field, field length, number, element count, then the elements: 24 + 80
  // = 104 bytes. Elements carry no length or number of their own.
  EXPECT_EQ(got.size(), 4u + 4 + 8 + 4 + 2 + 2 + 20 * 4);
  EXPECT_EQ(parse(got)[0].msgs["m_vecItemIds"], Value(twenty));

  engine::log::Capture log;
  List twentyOne(21, Value(7));
  // One element over the limit refuses the whole message; the list is not cut down to twenty.
  EXPECT_FALSE(codec_.createPacket("CS_C2H_BagCombine_Req", List{Value(twentyOne)}));
  EXPECT_TRUE(log.contains("[ERROR] PacketBuffer: the table 'm_vecItemIds' len is out of range!!!"));
}

// Every refusal returns no packet and logs a line naming the cause. The numeric cases sit one past
// the limit of their type, such as 2147483648 for INT and -129 for BYTE.
TEST_F(PacketBufferTest, RefusesWhatCannotBeEncoded) {
  struct Case {
    const char* what;
    const char* name;
    List values;
    const char* logLine;
  };
  // A list that is too short is refused, while an empty one is accepted as a bare id; {101}
  // therefore fails for a message with two visible rows.
  const Case cases[] = {
      {"array given a scalar", "CS_C2H_BagCombine_Req", {7}, "[ERROR] PacketBuffer: params 'm_vecItemIds' is not table!!!"},
      {"name without id", "CS_Nowhere_Req", {}, "cannot encode 'CS_Nowhere_Req': no id"},
      {"values without descriptor", "CS_H2C_KickNty", {1}, "cannot encode 'CS_H2C_KickNty': no descriptor"},
      {"a row without a value", "CS_C2M_Enter_Req", {101}, "no value for field 'm_strParam'"},
      {"structure value absent", "CS_C2H_LoginReq", {1, "key"}, "no value for field 'm_device'"},
      {"structure given a scalar", "CS_C2H_LoginReq", {1, "key", 5}, "needs a list of values"},
      {"INT too large", "CS_C2H_AddItem_Req", {2147483648LL, 0, 0, 0, 0, ""}, "does not fit INT"},
      {"UINT negative", "CS_C2H_AddItem_Req", {0, -1, 0, 0, 0, ""}, "does not fit UINT"},
      {"SHORT too small", "CS_C2H_AddItem_Req", {0, 0, -32769, 0, 0, ""}, "does not fit SHORT"},
      {"USHORT too large", "CS_C2H_AddItem_Req", {0, 0, 0, 65536, 0, ""}, "does not fit USHORT"},
      {"UBYTE too large", "CS_C2H_AddItem_Req", {0, 0, 0, 0, 256, ""}, "does not fit UBYTE"},
      {"BYTE too small", "CS_C2H_DonateItem_Req", {-129}, "does not fit BYTE"},
      {"integer given a fraction", "CS_C2H_AddItem_Req", {1.5, 0, 0, 0, 0, ""}, "given double"},
      {"integer given a text", "CS_C2H_AddItem_Req", {"1", 0, 0, 0, 0, ""}, "given string"},
      {"text given a number", "CS_C2H_AddItem_Req", {0, 0, 0, 0, 0, 5}, "(STRING) given int"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps a line logged by an earlier one from satisfying this
    // check.
    engine::log::Capture log;
    EXPECT_FALSE(codec_.createPacket(c.name, c.values)) << c.what;
    EXPECT_TRUE(log.contains(c.logLine)) << c.what;
  }
}

TEST_F(PacketBufferTest, AcceptsWholeDoublesAndIgnoresValuesBeyondTheRows) {
  // 101.0 has no fraction and encodes like 101, whereas 1.5 is refused above. The third value has
  // no row and is dropped without failing the message.
  EXPECT_EQ(frame("CS_C2M_Enter_Req", {101.0, "", "extra"}), frame("CS_C2M_Enter_Req", {101, ""}));
}

// ---- cutting the stream ----------------------------------------------------

TEST_F(PacketBufferTest, TwoFramesInOneReadComeOutInOrder) {
  auto got = parse(hex(kVersionNotice) + hex(kPing));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, "CS_H2C_SendCheckVersion_Nty");
  EXPECT_EQ(got[1].id, "CS_C2H_PingReq");
  EXPECT_EQ(codec_.buffered(), 0u);
}

TEST_F(PacketBufferTest, OneFrameOverThreeReads) {
  std::string f = hex(kVersionNotice);
  engine::log::Capture log;
  // The 29 bytes arrive as 6, 10 and 13. The first read already holds the length word, so the
  // codec knows after both early reads that the frame is incomplete and logs one waiting line each
  // time.
  EXPECT_TRUE(parse(f.substr(0, 6)).empty());
  EXPECT_TRUE(parse(f.substr(6, 10)).empty());
  EXPECT_EQ(log.count("self._buf:getAvailable() < __totalLen"), 2u);
  auto got = parse(f.substr(16));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msgs["m_version"], Value("1.2"));
}

TEST_F(PacketBufferTest, ASplitLengthWordWaitsForItsRest) {
  std::string two = hex(kPing) + hex(kVersionNotice);
  // The ping takes 8 of the 10 bytes. The 2 left are too few for a length word, so they must stay
  // buffered and be joined with the next read.
  auto first = parse(two.substr(0, 10));  // the ping and two bytes of the next length
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(codec_.buffered(), 2u);
  auto second = parse(two.substr(10));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].id, "CS_H2C_SendCheckVersion_Nty");
}

TEST_F(PacketBufferTest, InitDropsBytesOfTheEarlierConnection) {
  EXPECT_TRUE(parse(hex(kVersionNotice).substr(0, 12)).empty());
  // Without init() the ping's 8 bytes would join the 12 old ones as part of the version notice,
  // and at 20 of 29 bytes no message would come out.
  codec_.init();
  auto got = parse(hex(kPing));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "CS_C2H_PingReq");
}

TEST_F(PacketBufferTest, WarnsAboutAFullBuffer) {
  engine::log::Capture log;
  std::string many;
  // 62 pings of 8 bytes stay below the 500-byte mark; one more makes 504 and crosses it.
  for (int i = 0; i < 62; ++i) many += hex(kPing);  // 496 bytes
  EXPECT_EQ(parse(many).size(), 62u);
  EXPECT_FALSE(log.contains("[WARNING]: Packet buffer len is over 500!!"));
  // The warning costs nothing but a log line: all 63 messages are still delivered.
  EXPECT_EQ(parse(hex(kPing) + many).size(), 63u);
  EXPECT_TRUE(log.contains("[WARNING]: Packet buffer len is over 500!!"));
  // The capture still holds the warning from the call above, which would make the last check fail.
  log.clear();
  PacketBuffer quiet(*protocol_, {.traceIds = false, .quiet = true});
  EXPECT_EQ(quiet.parsePackets(hex(kPing) + many).messages.size(), 63u);
  EXPECT_FALSE(log.contains("over 500"));
}

// ---- ids without names or descriptors --------------------------------------

TEST_F(PacketBufferTest, AFrameWithAnUnknownIdIsSkippedExactly) {
  engine::log::Capture log;
  // 11059 lies in a gap of its chapter; the frame carries a field too.
  std::string unknown = hex("0A 00 00 00 33 2B 00 00 AA BB CC DD EE FF");
  auto got = parse(unknown + hex(kVersionNotice));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "CS_H2C_SendCheckVersion_Nty");
  EXPECT_TRUE(log.contains("[ERROR]: get nil when attempt to get cmd id: \t11059"));
}

// An id that has a name but no rows still yields a message, with an empty record, so a handler can
// react to the name alone. An id without a name yields none.
TEST_F(PacketBufferTest, AnIdWithoutDescriptorArrivesEmpty) {
  engine::log::Capture log;
  std::string kick = hex("08 00 00 00 39 2B 00 00 01 02 03 04");  // CS_H2C_KickNty, id 11065
  auto got = parse(kick + hex(kPing));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, "CS_H2C_KickNty");
  EXPECT_EQ(got[0].msgs, Value(engine::Record{}));
  EXPECT_EQ(got[1].id, "CS_C2H_PingReq");
  EXPECT_TRUE(log.contains("[ERROR] PacketBuffer: the table '11065' is nil or empty"));
}

// ---- structures ------------------------------------------------------------

TEST_F(PacketBufferTest, StructuresAndArraysOfThemRoundTrip) {
  List change{5, -6};
  // A structure is given to the encoder as a list of values in row order, and comes back as a
  // record with field names. Structures have no hidden row, so the list and the record match one
  // to one.
  std::string f = frame("CS_H2C_BagChange_Nty", {0, change, List{Value(List{1, 2}), Value(List{3, -4})}});
  auto got = parse(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msgs["m_change"], Value::record({{"m_pid", 5}, {"m_delta", -6}}));
  ASSERT_EQ(got[0].msgs["m_changes"].size(), 2u);
  EXPECT_EQ(got[0].msgs["m_changes"].at(1), Value::record({{"m_pid", 3}, {"m_delta", -4}}));
}

TEST_F(PacketBufferTest, AStructureIsDecodedByItsWireId) {
  // The row declares PstAttrChange (80022); the server sent PstItemChange (80023).
  std::string f = hex("38 00 00 00 E2 2E 00 00 04 00 00 00 21 4E 00 00"
                      "06 00 00 00 01 00 00 00 00 00"
                      "1E 00 00 00 02 00 18 00 00 00 97 38 01 00"
                      "06 00 00 00 01 00 09 00 00 00 06 00 00 00 02 00 FF FF FF FF");
  auto got = parse(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, "CS_H2C_BagChange_Nty");
  EXPECT_EQ(got[0].msgs["m_change"], Value::record({{"m_itemId", 9}, {"m_num", -1}}));
}

TEST_F(PacketBufferTest, AStructureWithAnUnknownIdKeepsAnEmptyRecord) {
  // The structure is only its four-byte id, and no descriptor answers to it. The key m_change
  // stays in the record with an empty value, and m_result before it is kept.
  std::string f = hex("24 00 00 00 E2 2E 00 00 04 00 00 00 21 4E 00 00"
                      "06 00 00 00 01 00 00 00 00 00"
                      "0A 00 00 00 02 00 04 00 00 00 33 2B 00 00");
  auto got = parse(f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msgs["m_change"], Value(engine::Record{}));
  EXPECT_EQ(got[0].msgs["m_result"], Value(0));
}

TEST_F(PacketBufferTest, NestingDeeperThanTheLimitIsLeftEmpty) {
  // A structure is written with its own id in front, so the pairing is set before anything is
  // encoded.
  protocol_->setCmdId("PstNest", 10999);
  PacketBuffer shallow(*protocol_, PacketBuffer::Options{.maxDepth = 2});
  // Built from the inside out: each level is its depth number and a list of the levels below it.
  Value deepest = List{3, List{}};
  Value middle = List{2, List{deepest}};
  Value top = List{1, List{middle}};
  // codec_ encodes all three levels; only the decoder named shallow has the limit of 2. Its third
  // level becomes an empty record in the list instead of failing the message.
  auto f = codec_.createPacket("CS_H2C_AddItem_Ack", {top});
  ASSERT_TRUE(f);
  engine::log::Capture log;
  auto got = shallow.parsePackets(*f).messages;
  ASSERT_EQ(got.size(), 1u);
  const Value& second = got[0].msgs["m_nest"]["m_inner"].at(0);
  EXPECT_EQ(second["m_depth"], Value(2));
  EXPECT_EQ(second["m_inner"].at(0), Value(engine::Record{}));
  EXPECT_TRUE(log.contains("structures nested deeper than 2"));
  // The full codec reads all three levels.
  EXPECT_EQ(parse(*f)[0].msgs["m_nest"]["m_inner"].at(0)["m_inner"].at(0)["m_depth"], Value(3));
}

// ---- relay bodies ----------------------------------------------------------

TEST_F(PacketBufferTest, RelayBodiesTooShortOrUnnamedYieldNothing) {
  // Three bytes cannot hold an id, and in the next line the id is complete but has no name.
  // Neither leaves anything behind in the stream buffer.
  EXPECT_TRUE(codec_.parseByteStringPackets(hex("CD 7D 00")).empty());
  EXPECT_TRUE(codec_.parseByteStringPackets(hex("33 2B 00 00")).empty());
  EXPECT_EQ(codec_.buffered(), 0u);
}

TEST_F(PacketBufferTest, RelayDecodingLeavesTheStreamBufferAlone) {
  EXPECT_TRUE(parse(hex(kVersionNotice).substr(0, 9)).empty());
  // The relay body is decoded while 9 bytes of a stream frame are waiting. Sharing the buffer
  // would mix the two and spoil the notice completed below.
  EXPECT_EQ(codec_.parseByteStringPackets(hex(kEnterRelayBody)).size(), 1u);
  auto got = parse(hex(kVersionNotice).substr(9));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msgs["m_version"], Value("1.2"));
}

// ---- malformed frames ------------------------------------------------------

TEST_F(PacketBufferTest, AFieldTooManyCostsOnlyThatField) {
  engine::log::Capture log;
  // The version notice with an extra UINT field after m_version.
  std::string extra = hex("23 00 00 00 63 3B 00 00 04 00 00 00 21 4E 00 00 09 00 00 00 01 00 03 00 00 00 31 2E 32"
                          "06 00 00 00 02 00 2A 00 00 00");
  auto got = parse(extra + hex(kVersionNotice));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msgs["m_version"], Value("1.2"));
  EXPECT_EQ(got[1].msgs["m_version"], Value("1.2"));
  EXPECT_TRUE(log.contains("bytes after its last field"));
}

TEST_F(PacketBufferTest, AFieldTooFewDecodesAsFarAsItGoes) {
  engine::log::Capture log;
  // 0x16 is 22: id, hidden field and the first visible field. The missing text is absent from the
  // record and not replaced by an empty string.
  std::string shortEnter = hex("16 00 00 00 CD 7D 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00");
  auto got = parse(shortEnter + hex(kVersionNotice));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msgs["m_gameAtomTypeId"], Value(101));
  EXPECT_FALSE(got[0].msgs.contains("m_strParam"));
  EXPECT_EQ(got[1].msgs["m_version"], Value("1.2"));
  EXPECT_TRUE(log.contains("ends before field 'm_strParam'"));
}

// Decoded records take their names from the descriptor by position; a field
// dropped in the middle must not shift the names of the ones after it.
TEST_F(PacketBufferTest, ADroppedFieldLeavesTheLaterOnesTheirNames) {
  engine::log::Capture log;
  // The hidden list claims 5 elements and holds none; m_version follows.
  auto got = parse(hex("19 00 00 00 63 3B 00 00 04 00 00 00 21 4E 05 00 09 00 00 00 01 00 03 00 00 00 31 2E 32") +
                   hex(kPing));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msgs.size(), 1u);
  EXPECT_FALSE(got[0].msgs.contains("m_vectCustomParam"));
  EXPECT_EQ(got[0].msgs["m_version"], Value("1.2"));
  std::vector<std::string> names;
  for (const auto& f : got[0].msgs.asRecord()) names.push_back(f.key);
  EXPECT_EQ(names, std::vector<std::string>{"m_version"});
  EXPECT_TRUE(log.contains("'m_vectCustomParam' of CS_H2C_SendCheckVersion_Nty does not fit"));
}

// Each damage stays inside its frame: the message is still delivered under its name, and the ping
// behind it is found through the frame length.
TEST_F(PacketBufferTest, BadLengthsInsideABodyNeverReadPastIt) {
  struct Case {
    const char* what;
    const char* frame;
    const char* logFragment;
  };
  // In the first case a field claims 255 bytes where 6 are left. In the last one the field holds
  // 11 bytes, but its number, text length and three characters use 9, which leaves the 2 that are
  // reported.
  const Case cases[] = {
      {"field length beyond the body",
       "0E 00 00 00 63 3B 00 00 FF 00 00 00 21 4E 00 00 00 00", "announces 255 bytes"},
      {"text length beyond its field",
       "19 00 00 00 63 3B 00 00 04 00 00 00 21 4E 00 00 09 00 00 00 01 00 FF 00 00 00 31 2E 32",
       "'m_version' of CS_H2C_SendCheckVersion_Nty does not fit"},
      {"array count beyond its field",
       "0C 00 00 00 63 3B 00 00 04 00 00 00 21 4E 05 00", "'m_vectCustomParam'"},
      {"value shorter than its field",
       "1B 00 00 00 63 3B 00 00 04 00 00 00 21 4E 00 00 0B 00 00 00 01 00 03 00 00 00 31 2E 32 00 00",
       "2 bytes beyond its value"},
  };
  for (const auto& c : cases) {
    engine::log::Capture log;
    auto got = parse(hex(c.frame) + hex(kPing));
    ASSERT_EQ(got.size(), 2u) << c.what;
    EXPECT_EQ(got[0].id, "CS_H2C_SendCheckVersion_Nty") << c.what;
    EXPECT_EQ(got[1].id, "CS_C2H_PingReq") << c.what;
    EXPECT_TRUE(log.contains(c.logFragment)) << c.what;
  }
}

TEST_F(PacketBufferTest, ImpossibleFrameLengthsAreAProtocolError) {
  // 0 and 3 are too short for the four-byte id; the last head reads as 16777217, which is above
  // the default limit.
  for (const char* head : {"00 00 00 00", "03 00 00 00", "01 00 00 01"}) {
    PacketBuffer codec(*protocol_);
    engine::log::Capture log;
    // After a bad length there is no way to tell where the next frame starts, so the second ping
    // is given up and the buffer emptied, while the first is still returned.
    ParseResult r = codec.parsePackets(hex(kPing) + hex(head) + hex(kPing));
    EXPECT_TRUE(r.protocolError) << head;
    ASSERT_EQ(r.messages.size(), 1u) << head;  // what came before still counts
    EXPECT_EQ(codec.buffered(), 0u);
    EXPECT_TRUE(log.contains("frame length out of range"));
  }
  // The limit applies to the value of the length word, not to the whole frame, which is 4 bytes
  // longer.
  PacketBuffer small(*protocol_, PacketBuffer::Options{.maxFrameBytes = 24});
  EXPECT_TRUE(small.parsePackets(hex(kVersionNotice)).protocolError);  // N = 25
}

// A frame of exactly the limit passes both ways, whole or split; one byte more
// is refused both ways.
TEST_F(PacketBufferTest, FrameOfExactlyTheLimitPassesBothWays) {
  const std::string notice = hex(kVersionNotice);  // N = 25
  for (std::uint32_t limit : {25u, 24u}) {
    SCOPED_TRACE(limit);
    const bool fits = limit == 25;
    PacketBuffer codec(*protocol_, PacketBuffer::Options{.maxFrameBytes = limit});
    engine::log::Capture log;
    auto made = codec.createPacket("CS_H2C_SendCheckVersion_Nty", {"1.2"});
    EXPECT_EQ(made.has_value(), fits);
    EXPECT_EQ(made.value_or(""), fits ? notice : "");
    ParseResult whole = codec.parsePackets(notice);
    EXPECT_EQ(whole.protocolError, !fits);
    EXPECT_EQ(whole.messages.size(), fits ? 1u : 0u);
    PacketBuffer split(*protocol_, PacketBuffer::Options{.maxFrameBytes = limit});
    // Ten bytes already hold the length word, so a frame that is too long is refused here, before
    // the rest of it arrives.
    ParseResult first = split.parsePackets(notice.substr(0, 10));
    EXPECT_EQ(first.protocolError, !fits);
    if (fits) {
      ParseResult rest = split.parsePackets(notice.substr(10));
      EXPECT_FALSE(rest.protocolError) << rest.error;
      EXPECT_EQ(rest.messages.size(), 1u);
    }
  }
}

// ---- decoding into the last frame's message ------------------------------
// Whatever earlier frames left in it, the result is a fresh decode's: values,
// names and their order.

// Names in order, as iteration gives them: a shared-name record filled again
// must not lend a later field an earlier frame's name.
std::vector<std::string> names(const Value& record) {
  std::vector<std::string> out;
  for (const auto& f : record.asRecord()) out.push_back(f.key);
  return out;
}

TEST_F(PacketBufferTest, EveryFrameDecodesAsIfFresh) {
  const List change{5, -6};
  const std::string longText(300, 't');
  struct Step {
    const char* what;
    std::string frame;
  };
  // The order matters: each frame is chosen against what the one before leaves in the kept
  // message, so moving a step changes what it tests.
  const Step steps[] = {
      {"structure and a list of two", frame("CS_H2C_BagChange_Nty", {0, change, List{List{1, 2}, List{3, -4}}})},
      {"the list longer", frame("CS_H2C_BagChange_Nty", {1, change, List{List{1, 2}, List{3, 4}, List{5, 6}}})},
      {"the list shorter", frame("CS_H2C_BagChange_Nty", {2, change, List{List{7, 8}}})},
      {"the list empty", frame("CS_H2C_BagChange_Nty", {2, change, List{}})},
      // The structure's wire id names another layout than the last frame's.
      {"another structure by its wire id",
       hex("38 00 00 00 E2 2E 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 00 00 00 00"
           "1E 00 00 00 02 00 18 00 00 00 97 38 01 00 06 00 00 00 01 00 09 00 00 00 06 00 00 00 02 00 FF FF FF FF")},
      {"a structure of an unknown id",
       hex("24 00 00 00 E2 2E 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 00 00 00 00"
           "0A 00 00 00 02 00 04 00 00 00 33 2B 00 00")},
      {"back to the declared structure", frame("CS_H2C_BagChange_Nty", {3, change, List{List{1, 2}}})},
      {"another message", frame("CS_H2C_SendCheckVersion_Nty", {longText})},
      {"a short text where a long one was", frame("CS_H2C_SendCheckVersion_Nty", {"1.2"})},
      // The hidden list claims 5 elements and holds none: later fields carry
      // their own names, in the place a fresh record has them.
      {"a field dropped in the middle",
       hex("19 00 00 00 63 3B 00 00 04 00 00 00 21 4E 05 00 09 00 00 00 01 00 03 00 00 00 31 2E 32")},
      {"whole again", frame("CS_H2C_SendCheckVersion_Nty", {"1.3"})},
      {"all of it", frame("CS_C2M_Enter_Req", {101, "param"})},
      {"the same message bare", frame("CS_C2M_Enter_Req")},
      {"all of it again", frame("CS_C2M_Enter_Req", {102, "param"})},
      {"fewer fields than the last",
       hex("16 00 00 00 CD 7D 00 00 04 00 00 00 21 4E 00 00 06 00 00 00 01 00 65 00 00 00")},
      {"a bare id", frame("CS_C2H_PingReq")},
      {"an id without a descriptor", hex("08 00 00 00 39 2B 00 00 01 02 03 04")},
      {"an unknown id", hex("0A 00 00 00 33 2B 00 00 AA BB CC DD EE FF")},
      {"after the unknown id", frame("CS_H2C_BagChange_Nty", {4, change, List{List{1, 2}, List{3, -4}}})},
  };
  DecodedMessage kept;
  // The reference result comes from a second codec through decode(), which starts with a new
  // message each time; only kept is carried from step to step.
  PacketBuffer fresh(*protocol_);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const CutResult& cut = codec_.cut(s.frame);
    ASSERT_EQ(cut.frames.size(), 1u);
    const std::optional<DecodedMessage> expected = fresh.decode(cut.frames[0]);
    // Both ways of decoding must agree on whether there is a message at all. When there is none,
    // the record left by the last frame has to be emptied, not kept.
    ASSERT_EQ(codec_.decodeInto(cut.frames[0], kept), expected.has_value());
    if (!expected) {
      EXPECT_EQ(kept.msgs, Value(engine::Record{}));
      continue;
    }
    EXPECT_EQ(kept.id, expected->id);
    EXPECT_EQ(kept.msgs, expected->msgs);
    EXPECT_EQ(kept.msgs.dump(), expected->msgs.dump());
    EXPECT_EQ(names(kept.msgs), names(expected->msgs));
  }
}

// A handler keeps what it copies: the next frame decoded into the kept
// message changes nothing of a copy taken from it.
TEST_F(PacketBufferTest, ACopyOutlivesTheNextFrame) {
  DecodedMessage kept;
  const std::string first = frame("CS_H2C_BagChange_Nty", {1, List{5, -6}, List{List{1, 2}, List{3, -4}}});
  ASSERT_TRUE(codec_.decodeInto(codec_.cut(first).frames.at(0), kept));
  // The copy is taken before the second decode. If it shared storage that decodeInto() fills
  // again, its dump would change with the next frame.
  const Value copy = kept.msgs;
  const std::string dumped = copy.dump();
  const std::string second = frame("CS_H2C_BagChange_Nty", {2, List{7, 8}, List{List{9, 10}}});
  ASSERT_TRUE(codec_.decodeInto(codec_.cut(second).frames.at(0), kept));
  EXPECT_EQ(copy.dump(), dumped);
  // The second frame has one list element where the first had two, so nothing of the old second
  // element may remain.
  EXPECT_EQ(kept.msgs["m_changes"].size(), 1u);
  EXPECT_EQ(kept.msgs["m_change"]["m_pid"], Value(7));
}

// The codec caches what an id and a name stand for; a pairing changed
// later, and another registry on the same thread, are seen at once.
TEST_F(PacketBufferTest, CatalogueLookupsFollowTheirRegistry) {
  const std::string version = frame("CS_H2C_SendCheckVersion_Nty", {"1.2"});
  ASSERT_EQ(codec_.parsePackets(version).messages.at(0).id, "CS_H2C_SendCheckVersion_Nty");
  protocol_->setCmdId("CS_H2C_SendCheckVersion_Nty", 15301);
  // Bytes 4 to 7 are the id behind the length word; 15301 is 0x3BC5, written low byte first.
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", {"1.2"}).substr(4, 4), hex("C5 3B 00 00"));
  EXPECT_TRUE(codec_.parsePackets(version).messages.empty());  // its old id names nothing now

  // Another registry that keeps the old pairing: neither answers for the other.
  testing::ProtocolTestFiles otherFiles;
  std::unique_ptr<Protocol> other = otherFiles.loaded();
  PacketBuffer otherCodec(*other);
  // The calls alternate between the two codecs on purpose, so an answer cached for one registry
  // would show up as a wrong id in the other.
  EXPECT_EQ(otherCodec.createPacket("CS_H2C_SendCheckVersion_Nty", {"1.2"})->substr(4, 4), hex("63 3B 00 00"));
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", {"1.2"}).substr(4, 4), hex("C5 3B 00 00"));
  EXPECT_EQ(otherCodec.parsePackets(version).messages.at(0).id, "CS_H2C_SendCheckVersion_Nty");
  EXPECT_TRUE(codec_.parsePackets(version).messages.empty());
}

// Needs no registry, since toString works on bytes alone: capital hex digits with single spaces
// between bytes and none at the end.
TEST(PacketBufferHex, ToStringShowsBytes) {
  EXPECT_EQ(PacketBuffer::toString(hex(kPing)), "04 00 00 00 35 2B 00 00");
  EXPECT_EQ(PacketBuffer::toString(""), "");
}

}  // namespace
}  // namespace hall
