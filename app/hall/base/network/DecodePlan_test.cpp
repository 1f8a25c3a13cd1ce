// The decode plan is only a faster way through well-formed fields: any
// frame, damaged anywhere, decodes with it exactly as it does row by row
// (values, field names, log lines), fresh and into a kept message.
#include <gtest/gtest.h>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;
using List = Value::List;

constexpr const char* kMix = "CS_H2C_PlanMix_Nty";
constexpr const char* kItem = "PstPlanItem";

// Runs of scalars broken by a text, lists of numbers, a structure and a
// list of them, and a secret row inside a run.
void addMix(Protocol& p) {
  auto row = [](int tag, const char* name, const char* type, int count = 1, bool secret = false) {
    List r{tag, 1, name, type, count, ""};
    if (secret) r.push_back(Value::record({{"secret", true}}));
    return Value(r);
  };
  engine::Record module;
  module.set(kMix, List{row(1, "m_a", "UINT"), row(2, "m_b", "INT"), row(3, "m_c", "SHORT"), row(4, "m_d", "USHORT"),
                        row(5, "m_e", "UBYTE"), row(6, "m_text", "STRING"), row(7, "m_ids", "UINT", 8),
                        row(8, "m_f", "INT"), row(9, "m_key", "UINT", 1, true), row(10, "m_g", "USHORT"),
                        row(11, "m_item", kItem), row(12, "m_items", kItem, 4), row(13, "m_shorts", "SHORT", 6),
                        row(14, "m_last", "STRING")});
  module.set(kItem, List{row(1, "m_id", "UINT"), row(2, "m_name", "STRING")});
  p.loadProtocolModule(Value(module), "plan test");
  p.setCmdId(kMix, 0x7E000001);
  p.setCmdId(kItem, 0x7E000002);
}

struct Outcome {
  bool decoded = false;
  std::string id, dump;
  std::vector<std::string> names, lines;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(bool decoded, const DecodedMessage& m, const engine::log::Capture& log) {
  Outcome o{decoded, m.id, m.msgs.dump(), {}, log.lines()};
  if (m.msgs.isRecord())
    for (const auto& f : m.msgs.asRecord()) o.names.push_back(f.key);
  return o;
}

// A fresh decode, and one into a message kept from a well-formed frame.
std::pair<Outcome, Outcome> decodeBoth(const Protocol& p, const std::string& good, const std::string& frame) {
  PacketBuffer::Options options;
  options.traceIds = false;
  std::pair<Outcome, Outcome> out;
  {
    PacketBuffer codec(p, options);
    engine::log::Capture log;
    const CutResult& cut = codec.cut(frame);
    auto m = cut.frames.empty() ? std::nullopt : codec.decode(cut.frames[0]);
    out.first = outcome(m.has_value(), m.value_or(DecodedMessage{}), log);
  }
  {
    PacketBuffer codec(p, options);
    DecodedMessage kept;
    EXPECT_TRUE(codec.decodeInto(codec.cut(good).frames.at(0), kept));
    engine::log::Capture log;
    const CutResult& cut = codec.cut(frame);
    const bool decoded = !cut.frames.empty() && codec.decodeInto(cut.frames[0], kept);
    out.second = outcome(decoded, kept, log);
  }
  return out;
}

std::string withLength(std::string body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string frame(4, '\0');
  for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
  return frame + body;
}

TEST(DecodePlan, DamagedFramesDecodeAsRowByRow) {
  engine::log::setConsoleEnabled(false);
  testing::ProtocolTestFiles files;
  auto planned = files.loaded(), rowByRow = files.loaded();
  addMix(*planned);
  addMix(*rowByRow);
  for (const char* name : {kMix, kItem}) {
    ASSERT_EQ(planned->getProtocal(name)->plan.size(), planned->getProtocal(name)->rows.size());
    // The descriptor is the registry's own, built mutable; without a plan
    // every row is read by itself.
    const_cast<Descriptor*>(rowByRow->getProtocal(name))->plan.clear();
  }
  const List values{4000000000LL, -7, -300, 65000, 200, "some text", List{1, 2, 3}, 9, 123456, 7,
                    List{5, "five"}, List{List{1, "one"}, List{2, ""}}, List{-1, 2, -3}, "end"};
  const std::string good = PacketBuffer(*planned).createPacket(kMix, values).value();
  const std::string body = good.substr(4);

  std::vector<std::string> frames{good};
  for (std::size_t cut = 0; cut < body.size(); ++cut) frames.push_back(withLength(body.substr(0, cut)));
  for (std::size_t at = 4; at < body.size(); ++at)
    for (int delta : {1, -1, 0x80}) {
      std::string damaged = body;
      damaged[at] = static_cast<char>(damaged[at] + delta);
      frames.push_back(withLength(damaged));
    }
  // Bytes beyond a value inside its field's length, for every field.
  for (std::size_t at = 4; at + 4 <= body.size();) {
    std::uint32_t len = static_cast<unsigned char>(body[at]) | static_cast<unsigned char>(body[at + 1]) << 8 |
                        static_cast<unsigned char>(body[at + 2]) << 16 |
                        static_cast<std::uint32_t>(static_cast<unsigned char>(body[at + 3])) << 24;
    std::string longer = body;
    longer[at] = static_cast<char>(longer[at] + 1);
    longer.insert(at + 4 + len, 1, 'x');
    frames.push_back(withLength(longer));
    at += 4 + len;
  }

  std::size_t faulty = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    auto fast = decodeBoth(*planned, good, frames[i]);
    auto slow = decodeBoth(*rowByRow, good, frames[i]);
    EXPECT_EQ(fast.first, slow.first) << "fresh, frame " << i << ": " << fast.first.dump << " / " << slow.first.dump;
    EXPECT_EQ(fast.second, slow.second) << "kept, frame " << i << ": " << fast.second.dump << " / "
                                        << slow.second.dump;
    faulty += !slow.first.lines.empty();
  }
  // The damage reached the fault paths, not only the values.
  EXPECT_GT(faulty, frames.size() / 2);
  auto whole = decodeBoth(*planned, good, good);
  EXPECT_TRUE(whole.first.lines.empty());
  EXPECT_EQ(whole.first.names.size(), 15u);
}

}  // namespace
}  // namespace hall
