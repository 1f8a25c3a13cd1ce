// Decoding into the message kept from the last frame: whatever the frames
// before it left there, the result is the one a fresh decode gives (values,
// names and their order), and a frame shaped like the last needs no heap.
#include <gtest/gtest.h>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;
using List = Value::List;

std::string hex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Names in order, as iteration gives them: a shared-name record filled again
// must not lend a later field an earlier frame's name.
std::vector<std::string> names(const Value& record) {
  std::vector<std::string> out;
  for (const auto& f : record.asRecord()) out.push_back(f.key);
  return out;
}

class PacketBufferReuseTest : public ::testing::Test {
 protected:
  PacketBufferReuseTest() : protocol_(files_.loaded()), codec_(*protocol_) { engine::log::setConsoleEnabled(false); }
  std::string frame(std::string_view name, const List& values = {}) {
    return codec_.createPacket(name, values).value();
  }

  testing::ProtocolTestFiles files_;
  std::unique_ptr<Protocol> protocol_;
  PacketBuffer codec_;
};

TEST_F(PacketBufferReuseTest, EveryFrameDecodesAsIfFresh) {
  const List change{5, -6};
  const std::string longText(300, 't');
  struct Step {
    const char* what;
    std::string frame;
  };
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
  PacketBuffer fresh(*protocol_);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const CutResult& cut = codec_.cut(s.frame);
    ASSERT_EQ(cut.frames.size(), 1u);
    const std::optional<DecodedMessage> expected = fresh.decode(cut.frames[0]);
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
TEST_F(PacketBufferReuseTest, ACopyOutlivesTheNextFrame) {
  DecodedMessage kept;
  const std::string first = frame("CS_H2C_BagChange_Nty", {1, List{5, -6}, List{List{1, 2}, List{3, -4}}});
  ASSERT_TRUE(codec_.decodeInto(codec_.cut(first).frames.at(0), kept));
  const Value copy = kept.msgs;
  const std::string dumped = copy.dump();
  const std::string second = frame("CS_H2C_BagChange_Nty", {2, List{7, 8}, List{List{9, 10}}});
  ASSERT_TRUE(codec_.decodeInto(codec_.cut(second).frames.at(0), kept));
  EXPECT_EQ(copy.dump(), dumped);
  EXPECT_EQ(kept.msgs["m_changes"].size(), 1u);
  EXPECT_EQ(kept.msgs["m_change"]["m_pid"], Value(7));
}

// The codec caches what an id and a name stand for; a pairing changed
// later, and another registry on the same thread, are seen at once.
TEST_F(PacketBufferReuseTest, CatalogueLookupsFollowTheirRegistry) {
  const std::string version = frame("CS_H2C_SendCheckVersion_Nty", {"1.2"});
  ASSERT_EQ(codec_.parsePackets(version).messages.at(0).id, "CS_H2C_SendCheckVersion_Nty");
  protocol_->setCmdId("CS_H2C_SendCheckVersion_Nty", 15301);
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", {"1.2"}).substr(4, 4), hex("C5 3B 00 00"));
  EXPECT_TRUE(codec_.parsePackets(version).messages.empty());  // its old id names nothing now

  // Another registry that keeps the old pairing: neither answers for the other.
  testing::ProtocolTestFiles otherFiles;
  std::unique_ptr<Protocol> other = otherFiles.loaded();
  PacketBuffer otherCodec(*other);
  EXPECT_EQ(otherCodec.createPacket("CS_H2C_SendCheckVersion_Nty", {"1.2"})->substr(4, 4), hex("63 3B 00 00"));
  EXPECT_EQ(frame("CS_H2C_SendCheckVersion_Nty", {"1.2"}).substr(4, 4), hex("C5 3B 00 00"));
  EXPECT_EQ(otherCodec.parsePackets(version).messages.at(0).id, "CS_H2C_SendCheckVersion_Nty");
  EXPECT_TRUE(codec_.parsePackets(version).messages.empty());
}

}  // namespace
}  // namespace hall
