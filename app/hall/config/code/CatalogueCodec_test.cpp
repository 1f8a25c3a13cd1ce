// The shipped catalogue through the real registry and codec: every
// descriptor survives a round trip with generated values, the id tables are
// whole, the pairings we chose hold, and the catalogue-level cases of the
// features decode as their handlers expect.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/hall/base/network/MessagePrinter.h"
#include "app/hall/base/network/MoneyUnits.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/ShareRewards.h"
#include "app/hall/base/network/ShowMessagePrompt.h"
#include "app/hall/config/code/testsupport/ClientMessageNames.h"
#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

using engine::Value;
using List = Value::List;

// Data files, relative to app/hall/config/code/, whose top-level keys become the names that
// EveryDescriptorRoundTrips walks. A module absent from this list has its descriptors left out of
// that test.
const char* const kModules[] = {
    "hall/TransferData", "hall/RegisterData", "hall/LoginData", "hall/BagData",     "hall/MailData",
    "hall/UserInfoData", "hall/MatchData",    "hall/BankData",  "hall/MallData",    "hall/NoticeData",
    "hall/CommonData",   "hall/ShareData",    "hall/PayData",   "hall/TaskData",    "hall/HistoryData",
    "hall/RankData",     "hall/Public",       "global/GameData", "global/ShareData", "global/Public"};

// Registered by name but given no id by the id tables.
const std::set<std::string> kWithoutId = {"CS_C2M_SEnterScene_Req", "CS_M2C_SEnterScene_Ack",
                                          "CS_C2M_SExitScene_Req", "CS_M2C_SExitScene_Ack", "PstSceneData"};

// Loads the registry once and shares it between the tests through static pointers, so a test must
// not change it. Each object is built from the one before it (writable_, files_, protocol_), and
// the teardown deletes them in reverse.
class CatalogueCodec : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    writable_ = new engine::testing::TempDir;
    files_ = new engine::FileUtils(HALL_PACKAGE_DIR, writable_->path());
    files_->setSearchPaths({"res/"});
    // Holds the log until the setup ends, so it has to stand before the registry is loaded.
    engine::log::Capture quiet;
    protocol_ = new Protocol(*files_);
    EXPECT_TRUE(protocol_->loadStartup());
    names_ = new std::vector<std::string>;
    for (const char* module : kModules) {
      auto data = engine::loadDataFile(*files_, std::string("app/hall/config/code/") + module);
      // A module that fails to load or is not a record adds no names and raises no failure here;
      // the lower bound on the name count in EveryDescriptorRoundTrips is what notices a large
      // loss.
      if (data && data->isRecord())
        for (const auto& field : data->asRecord()) names_->push_back(field.key);
    }
  }
  static void TearDownTestSuite() {
    delete names_;
    delete protocol_;
    delete files_;
    delete writable_;
  }

  static engine::testing::TempDir* writable_;
  static engine::FileUtils* files_;
  static Protocol* protocol_;
  static std::vector<std::string>* names_;
};

engine::testing::TempDir* CatalogueCodec::writable_ = nullptr;
engine::FileUtils* CatalogueCodec::files_ = nullptr;
Protocol* CatalogueCodec::protocol_ = nullptr;
std::vector<std::string>* CatalogueCodec::names_ = nullptr;

// Values near the edges of each type, varied by a seed so that neighbouring
// fields differ and a field read in the wrong place shows.
Value scalarFor(WireType type, int seed) {
  // Runs from 0 to 49, which keeps the narrow types in range: Short gives -32000 to -31951, UShort
  // 65000 to 65049, Byte -100 to -51 and UByte 200 to 249. Seeds 50 apart therefore give the same
  // narrow value.
  const int small = seed % 50;
  switch (type) {
    case WireType::Int: return -2000000000 + seed;
    // Widened to 64 bits because 4000000000 does not fit a signed 32-bit integer; the seed may
    // grow by about 294 million before the unsigned range ends.
    case WireType::UInt: return std::int64_t{4000000000} + seed;
    case WireType::Short: return -32000 + small;
    case WireType::UShort: return 65000 + small;
    case WireType::Byte: return -100 + small;
    case WireType::UByte: return 200 + small;
    // The explicit length 3 keeps the zero byte, which would otherwise end the literal. Seed 7
    // gives "v7" followed by 00, FF and a bar, so a codec that stops at a zero byte or alters high
    // bytes fails the comparison.
    case WireType::String: return std::string("v") + std::to_string(seed) + std::string("\0\xff|", 3);
    case WireType::Struct: break;
  }
  return Value();
}

// Fills sent values and the record expected back, for one descriptor.
void generate(const Protocol& p, const Descriptor& d, int& seed, List& sent, Value& expected, int depth = 0) {
  // Sent values are positional lists in row order, while the expected result is a record keyed by
  // row name; both are built in the same walk so they cannot drift apart.
  expected = Value::record();
  for (const auto& row : d.rows) {
    // The hidden row is the first one. The caller passes no value for it, so nothing is added to
    // sent, but the decoder still reports it as an empty list. Sent is then one entry shorter than
    // the rows.
    if (d.hasHiddenRow && &row == &d.rows.front()) {
      expected[row.name] = Value::list();
      continue;
    }
    // For a scalar both outputs are equal; for a structure, out is a list and back a record. The
    // seed is raised before each use, so two neighbouring scalars get different seeds.
    auto one = [&](Value& out, Value& back) {
      if (row.type != WireType::Struct) {
        out = back = scalarFor(row.type, ++seed);
        return;
      }
      const Descriptor* s = p.getProtocal(row.typeName);
      // ASSERT_NE returns from this lambda only: generate carries on with the next row, with out
      // and back left at their defaults, and the test is already marked as failed.
      ASSERT_NE(s, nullptr) << row.typeName;
      List inner;
      // Stops descriptors that contain themselves from recursing without end. Depths 0 to 4 are
      // filled in; a structure met at depth 4 is sent as an empty list and its expected value
      // stays a default Value.
      if (depth < 4) generate(p, *s, seed, inner, back, depth + 1);
      out = Value(std::move(inner));
    };
    if (row.isArray()) {
      List out, back;
      // Two elements, since with a single one a wrong step from one element to the next would go
      // unseen.
      for (int i = 0; i < 2; ++i) {
        Value o, b;
        one(o, b);
        out.push_back(std::move(o));
        back.push_back(std::move(b));
      }
      sent.push_back(Value(std::move(out)));
      expected[row.name] = Value(std::move(back));
    } else {
      Value o, b;
      one(o, b);
      sent.push_back(std::move(o));
      expected[row.name] = std::move(b);
    }
  }
}

TEST_F(CatalogueCodec, EveryDescriptorRoundTrips) {
  // Keeps the loop from passing on a handful of names when modules failed to load.
  ASSERT_GT(names_->size(), 260u);
  // One seed runs on through all the descriptors, so different messages carry different values
  // too.
  int seed = 0;
  for (const auto& name : *names_) {
    SCOPED_TRACE(name);
    const Descriptor* d = protocol_->getProtocal(name);
    ASSERT_NE(d, nullptr);
    // A name without an id cannot be framed, so it must be one of the known exceptions and is then
    // left out of the round trip.
    if (!protocol_->getCmdId(name)) {
      EXPECT_TRUE(kWithoutId.contains(name));
      continue;
    }
    List sent;
    Value expected;
    generate(*protocol_, *d, seed, sent, expected);

    PacketBuffer codec(*protocol_, {.traceIds = false});
    // Made anew for each name, so the lines printed on a failure belong to this message alone.
    engine::log::Capture log;
    auto frame = codec.createPacket(name, sent);
    ASSERT_TRUE(frame.has_value()) << ::testing::PrintToString(log.lines());
    // The same codec writes and reads, so this shows that both directions agree; the bytes
    // themselves are pinned down by ClaimAllMailSendsAnEmptyIdList.
    auto parsed = codec.parsePackets(*frame);
    ASSERT_FALSE(parsed.protocolError) << parsed.error;
    ASSERT_EQ(parsed.messages.size(), 1u);
    EXPECT_EQ(parsed.messages[0].id, name);
    // For a message without sent values only the id is compared, not the decoded content.
    if (!sent.empty()) {
      EXPECT_EQ(parsed.messages[0].msgs, expected)
          << "got " << parsed.messages[0].msgs.dump() << "\nwanted " << expected.dump();
    }
    // Left-over bytes would mean that the length written in the frame and the bytes consumed
    // differ.
    EXPECT_EQ(codec.buffered(), 0u);
  }
}

TEST_F(CatalogueCodec, RegistryFindsNoFault) {
  engine::log::Capture quiet;
  std::vector<std::string> faults;
  for (const auto& fault : protocol_->validate()) {
    bool expectedGap = false;
    // Matches the whole fault text, such as "PstSceneData: no id", so any other fault of the same
    // name is still reported.
    for (const auto& name : kWithoutId) expectedGap |= fault == name + ": no id";
    if (!expectedGap) faults.push_back(fault);
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(CatalogueCodec, EveryNameTheClientUsesHasAnIdAndADescriptor) {
  for (auto name : testing::kClientMessageNames) {
    EXPECT_TRUE(protocol_->getCmdId(name).has_value()) << name;
    EXPECT_NE(protocol_->getProtocal(name), nullptr) << name;
  }
}

TEST_F(CatalogueCodec, PairingsLeftOpenAreTheOnesWeChose) {
  const std::map<std::string, std::uint32_t> chosen = {
      {"CS_Share4GoldLoad_Req", 13908}, {"CS_Share4GoldLoad_Ack", 13909}, {"CS_H2C_GetBagInfo_Ack", 12001},
      {"PstTask", 10089},               {"PstDbTask", 10088},             {"PstGameRebate", 10135},
      {"PstRebateDetail", 10134},       {"PstDBBagItem", 10069},          {"PstRedENVItem", 80088},
      {"PstMailDetail", 80082},         {"PstRewardItem", 80080},         {"PstTemplateMailInfo", 80081}};
  for (const auto& [name, id] : chosen) {
    // Looked up in both directions: if two names shared an id, each could still find its number,
    // but the way back gives only one of them.
    EXPECT_EQ(protocol_->getCmdId(name), id) << name;
    EXPECT_EQ(protocol_->getCmdStr(id), name) << id;
  }
}

// The id tables as data: constants per kind, and every id used once.
TEST_F(CatalogueCodec, IdTablesHoldEveryIdOnce) {
  std::size_t clientIds = 0, structureIds = 0;
  std::map<std::int64_t, std::string> owner;
  // Declared outside both loops because a chapter without its own base goes on with the last one
  // seen, even across the step from the hall table to the global one.
  std::int64_t base = 0;
  for (const char* group : {"hall", "global"}) {
    auto table = engine::loadDataFile(*files_, std::string("app/hall/config/code/") + group + "/Define");
    ASSERT_TRUE(table.has_value()) << group;
    for (const auto& chapter : (*table)["chapters"].asList()) {
      if (chapter.contains("base")) base = chapter["base"].asInt();
      auto claim = [&](std::int64_t seq, const std::string& who) {
        // The real id is base plus sequence number. emplace leaves an existing entry alone, so on
        // a clash the iterator points at the first holder and the message can name both.
        auto [it, fresh] = owner.emplace(base + seq, who);
        EXPECT_TRUE(fresh) << base + seq << " held by " << it->second << " and " << who;
      };
      if (chapter.contains("ids")) {
        for (const auto& entry : chapter["ids"].asRecord()) {
          // An entry is either a bare number or a list whose first element is the number.
          const auto seq = entry.value.isList() ? entry.value.at(0).asInt() : entry.value.asInt();
          claim(seq, entry.key);
          if (entry.key.starts_with("CS_")) ++clientIds;
          if (entry.key.starts_with("PSTID_")) ++structureIds;
        }
      }
      if (chapter.contains("serverIds")) {
        for (const auto& entry : chapter["serverIds"].asList())
          claim(entry.isList() ? entry.at(0).asInt() : entry.asInt(), "server message");
      }
    }
  }
  EXPECT_EQ(clientIds, 199u);
  EXPECT_EQ(structureIds, 108u);
  // Counts distinct ids, 606 in all, with the server messages included. A duplicate thus shows
  // twice, as a failed claim and as a smaller total.
  EXPECT_EQ(owner.size(), 473u + 133u);
}

// Bytes of a frame as hexadecimal pairs, for readable expectations.
std::string hex(const std::string& bytes) { return PacketBuffer::toString(bytes); }

TEST_F(CatalogueCodec, ClaimAllMailSendsAnEmptyIdList) {
  PacketBuffer codec(*protocol_);
  // The caller passes two values and the codec puts the hidden field in front. The leading length
  // 1c is 28: 4 bytes of id and three fields of 8, each made of a 4-byte size, a 2-byte tag and 2
  // bytes of content. With the length itself that makes the 32 bytes below.
  auto frame = codec.createPacket("CS_C2H_AcceptMail_Req", {2, Value::list()});
  ASSERT_TRUE(frame.has_value());
  // id 14012, the empty hidden field, type 2 as SHORT, then tag 2 with count 0.
  EXPECT_EQ(hex(*frame), hex(std::string("\x1c\x00\x00\x00"
                                         "\xbc\x36\x00\x00"
                                         "\x04\x00\x00\x00\x21\x4e\x00\x00"
                                         "\x04\x00\x00\x00\x01\x00\x02\x00"
                                         "\x04\x00\x00\x00\x02\x00\x00\x00",
                                         32)));
}

TEST_F(CatalogueCodec, RankKindTravelsInsideTheRankType) {
  PacketBuffer codec(*protocol_, {.traceIds = false});
  // The request sends the three values 0, kind, 1.
  auto request = codec.createPacket("CS_C2H_GetRankList_Req", {Value::list({0, 2, 1}), 77});
  ASSERT_TRUE(request.has_value());
  auto echoed = codec.parsePackets(*request);
  ASSERT_EQ(echoed.messages.size(), 1u);
  // The middle one of the three values sent, 2, has to come out under this name; 0 or 1 here would
  // mean the nested fields had shifted.
  EXPECT_EQ(echoed.messages[0].msgs["m_cType"]["m_nRankType"], Value(2));

  // An answer of another kind still decodes; the rank controller drops it by this field.
  auto today = codec.createPacket("CS_H2C_GetRankList_Ack", {Value::list(), 0, 0, Value::list({0, 3, 1})});
  auto yesterday = codec.createPacket("CS_H2C_GetYTDRank_Ack",
                                      {Value::list({"nick", 1500, 1, 2, 3}), 4, 5, Value::list({0, 1, 1})});
  ASSERT_TRUE(today && yesterday);
  // Both frames arrive as one string, so the parser has to split them by their lengths and keep
  // their order.
  auto parsed = codec.parsePackets(*today + *yesterday);
  ASSERT_EQ(parsed.messages.size(), 2u);
  EXPECT_EQ(parsed.messages[0].msgs["m_cType"]["m_nRankType"], Value(3));
  EXPECT_EQ(parsed.messages[1].msgs["m_cType"]["m_nRankType"], Value(1));
  EXPECT_EQ(parsed.messages[1].msgs["m_champion"]["m_nVal"], Value(1500));
}

TEST_F(CatalogueCodec, BulletinChangesKeepTheirType) {
  PacketBuffer codec(*protocol_, {.traceIds = false});
  auto frame = codec.createPacket(
      "CS_H2C_Bulletin_Nty",
      {Value::list({Value::list({R"({"guid":"a"})", 0, 1, 11}), Value::list({R"({"guid":"b"})", 1, 0, 12}),
                    Value::list({R"({"guid":"c"})", 2, 0, 13})})});
  ASSERT_TRUE(frame.has_value());
  auto parsed = codec.parsePackets(*frame);
  ASSERT_EQ(parsed.messages.size(), 1u);
  const Value& list = parsed.messages[0].msgs["m_bulletinList"];
  ASSERT_EQ(list.size(), 3u);
  // The first entry has type 0 and pop 1, the second type 1 and pop 0, so swapping these two
  // fields would show.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.at(i)["m_type"], Value(i));  // 0 new, 1 delete, 2 changed
    EXPECT_EQ(list.at(i)["m_id"], Value(11 + i));
  }
  EXPECT_EQ(list.at(0)["m_pop"], Value(1));
}

TEST_F(CatalogueCodec, GoldCrossesTheWireInHundredths) {
  PacketBuffer codec(*protocol_, {.traceIds = false});
  auto sync = codec.createPacket("CS_H2C_SyncBaseAttr_Nty", {Value::list({Value::list({10, 150, ""})})});
  ASSERT_TRUE(sync.has_value());
  auto parsed = codec.parsePackets(*sync);
  ASSERT_EQ(parsed.messages.size(), 1u);
  const Value& item = parsed.messages[0].msgs["m_syncAttrList"].at(0);
  EXPECT_EQ(item["m_syncKeyID"], Value(10));
  // The 150 on the wire stands for 1.5 gold, a hundredth per unit.
  EXPECT_DOUBLE_EQ(MoneyUnits::goldFromWire(item["m_numberVal"].asInt()), 1.5);

  // A deposit of 3500 gold: m_nGold carries 350000 (30 57 05 00).
  auto gold = MoneyUnits::goldToWire(3500);
  ASSERT_TRUE(gold.has_value());
  auto deposit = codec.createPacket("CS_C2H_OperateBank_Req", {1, *gold, 0, "", 0});
  ASSERT_TRUE(deposit.has_value());
  // The search includes the two tag bytes 02 00 ahead of the amount, so it finds the value as the
  // second field and not the same bytes somewhere else.
  EXPECT_NE(deposit->find(std::string("\x02\x00\x30\x57\x05\x00", 6)), std::string::npos) << hex(*deposit);
}

TEST_F(CatalogueCodec, ScenePromptFillsFromTheRelayedNotice) {
  PacketBuffer codec(*protocol_, {.traceIds = false});
  auto body = codec.makePacket("CS_M2C_ShowMessage_Nty", {5, 1, R"({"show0":"Li","show2":"x"})"}, false);
  ASSERT_TRUE(body.has_value());
  auto inner = codec.parseByteStringPackets(*body);
  ASSERT_EQ(inner.size(), 1u);
  // The JSON has no show1, so that placeholder stays in the text as it is instead of becoming
  // empty.
  EXPECT_EQ(ShowMessagePrompt::fillFromJson("@show0@ @show1@ @show2@", inner[0].msgs["m_params"].asString()),
            "Li @show1@ @show2@");
}

TEST_F(CatalogueCodec, ShareRewardPairsFromTheDetailsAnswer) {
  PacketBuffer codec(*protocol_, {.traceIds = false});
  auto frame = codec.createPacket("CS_LoadShareDetail_Ack",
                                  {1, 0, Value::list({"name", Value::list({101, 5, 102}), Value::list({1}), 3})});
  ASSERT_TRUE(frame.has_value());
  auto parsed = codec.parsePackets(*frame);
  ASSERT_EQ(parsed.messages.size(), 1u);
  auto rewards = ShareRewards::pairsOf(parsed.messages[0].msgs["m_shareInfo"]["m_shareReward"]);
  // The flat list 101, 5, 102 is read in twos: 101 goes with 5, and 102 has no partner left, so
  // its second half is empty.
  EXPECT_EQ(rewards, (std::vector<ShareReward>{{101, 5}, {102, std::nullopt}}));
  // This value follows the lists of varying length, so reading 3 shows that they were consumed
  // exactly.
  EXPECT_EQ(parsed.messages[0].msgs["m_shareInfo"].getInt("m_completeCount"), 3);
}

TEST_F(CatalogueCodec, StructureKnownOnlyByNameIsSkippedWhole) {
  // The server's own layout of a bag item, whatever it is, costs the client nothing.
  const auto id = protocol_->getCmdId("PstBagItem");
  ASSERT_TRUE(id.has_value());
  std::string item;
  // Writes the low byte first, whatever the byte order of the machine: 12 becomes 0C 00 00 00.
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The size counts what follows it and not itself: 4 bytes of id and two words of 4 make 12. The
  // item is put together by hand so that it can hold bytes that match no declared field.
  u32(item, 12);
  u32(item, *id);
  u32(item, 0xDEADBEEF);
  u32(item, 7);  // two unknown fields' worth of bytes
  std::string body;
  u32(body, *protocol_->getCmdId("CS_H2C_BagChange_Nty"));
  body += std::string("\x04\x00\x00\x00\x21\x4e\x00\x00", 8);
  // Tag 1, then an element count of 1, then the 16 bytes of the item, which makes a field of 20
  // bytes.
  std::string field = std::string("\x01\x00", 2) + std::string("\x01\x00", 2) + item;
  u32(body, static_cast<std::uint32_t>(field.size()));
  body += field;
  std::string frame;
  // The body is 36 bytes: 4 of id, 8 of hidden field, 4 of field size and the field's 20.
  u32(frame, static_cast<std::uint32_t>(body.size()));
  frame += body;
  // And a second frame after it, to show the stream stays aligned.
  PacketBuffer codec(*protocol_, {.traceIds = false});
  auto ping = codec.createPacket("CS_H2C_PingAck", {1234});
  ASSERT_TRUE(ping.has_value());
  engine::log::Capture log;
  auto parsed = codec.parsePackets(frame + *ping);
  ASSERT_EQ(parsed.messages.size(), 2u) << ::testing::PrintToString(log.lines());
  // The skipped item still counts as an element, so the list has length 1 though its content was
  // not decoded.
  EXPECT_EQ(parsed.messages[0].msgs["m_changeList"].size(), 1u);
  EXPECT_EQ(parsed.messages[1].msgs["m_nTimestamp"], Value(1234));
}

TEST_F(CatalogueCodec, CredentialsNeverReachDebugOutput) {
  MessagePrinter printer(*protocol_);
  PacketBuffer codec(*protocol_, {.traceIds = false});
  // Positional values for the nested device structure, shared by the login cases below.
  const List device = {2, "imei", "", 2, "13", 0, 0, "wifi", "model", "1000001001", "1", 0, 0, 0};
  struct Case {
    const char* name;
    List values;
    const char* secret;
  };
  // Each case looks for a single secret, so the third-party login appears twice: once for the
  // token field and once for the refresh token inside a JSON string.
  const std::vector<Case> cases = {
      {"CS_C2L_CreateVisitorAccountReq", {"hunter22pw", Value(device)}, "hunter22pw"},
      {"CS_C2L_SRP6_2_Req", {"m1proof0000"}, "m1proof0000"},
      {"CS_C2H_OperateBank_Req", {0, 100, 0, "bankpass9", 0}, "bankpass9"},
      {"CS_C2L_ThirdPartyAccLogin_Req", {"openid", 1, 1, "wxtoken77", Value(device), "{\"refresh_token\":\"rt55\"}"},
       "wxtoken77"},
      {"CS_C2L_ThirdPartyAccLogin_Req", {"openid", 1, 1, "t", Value(device), "{\"refresh_token\":\"rt55\"}"}, "rt55"},
      {"CS_A2C_GetApplyToken_Ack", {0, "apptoken42"}, "apptoken42"},
      {"CS_H2C_GetAliAccessKey_Ack", {1, "keyid", "keysecret3", "sts-token", 900, "addr", 0}, "keysecret3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Outgoing values are a bare list and received ones a decoded record. They are printed by
    // different methods, so each has to be checked.
    EXPECT_EQ(printer.formatOutgoing(c.name, c.values).find(c.secret), std::string::npos);
    auto frame = codec.createPacket(c.name, c.values);
    ASSERT_TRUE(frame.has_value());
    auto parsed = codec.parsePackets(*frame);
    ASSERT_EQ(parsed.messages.size(), 1u);
    const std::string text = printer.format(parsed.messages[0]);
    EXPECT_EQ(text.find(c.secret), std::string::npos) << text;
    // The mask must be there as well; otherwise a printer that left out the whole message would
    // pass.
    EXPECT_NE(text.find("***"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace hall
