// The cut-only path and the codec's log discipline: frames cut without
// decoding, the same frames whatever the reads, a bare id logs nothing, and
// a flood of one fault logs once a second with a count.
#include <gtest/gtest.h>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/testsupport/ProtocolTestFiles.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

using engine::Value;

// Bodies are copied into strings because a cut's slices stay valid only until the codec's next
// cut. The defaulted equality compares ids, bodies, their order and the error flag together.
struct Frames {
  std::vector<std::pair<std::uint32_t, std::string>> frames;  // id, body
  bool protocolError = false;
  bool operator==(const Frames&) const = default;
};

// Cuts bytes delivered in the given read sizes (cycled).
Frames cutAll(PacketBuffer& codec, std::string_view stream, const std::vector<std::size_t>& reads) {
  // Needs at least one read size, and one above zero: an empty list breaks the modulo and all
  // zeros would never advance.
  Frames out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < stream.size(); ++i) {
    // The last read shrinks to what is left. With sizes 1, 9, 3, 700, 2, the sixth read takes 1
    // byte again.
    std::size_t n = std::min(reads[i % reads.size()], stream.size() - at);
    const CutResult& r = codec.cut(stream.substr(at, n));
    at += n;
    for (const FrameSlice& f : r.frames) {
      EXPECT_EQ(f.length, f.body.size());
      out.frames.emplace_back(f.id, std::string(f.body));
    }
    // Checked after the frames are collected, so those cut ahead of a bad length in the same read
    // are still counted.
    if (r.protocolError) {
      out.protocolError = true;
      break;
    }
  }
  return out;
}

class PacketBufferCutTest : public ::testing::Test {
 protected:
  PacketBufferCutTest() : protocol_(files_.loaded()) { engine::log::setConsoleEnabled(false); }
  std::string frame(std::string_view name, const Value::List& values = {}) {
    // A throwaway codec encodes, so the one under test keeps its buffer untouched. A message that
    // cannot be encoded makes value() throw and fails the test on the spot.
    return PacketBuffer(*protocol_).createPacket(name, values).value();
  }

  // Must stay declared ahead of protocol_: members are initialized in declaration order, and
  // protocol_ is loaded from it.
  testing::ProtocolTestFiles files_;
  std::unique_ptr<Protocol> protocol_;
};

TEST_F(PacketBufferCutTest, AnyReadsGiveTheSameFrames) {
  std::string stream;
  for (int i = 0; i < 6; ++i)
    stream += frame("CS_C2H_PingReq") + frame("CS_H2C_SendCheckVersion_Nty", {std::string(i * 300, 'v')});
  PacketBuffer whole(*protocol_);
  // One read of the whole stream is the reference the split reads are compared with. The texts
  // alone add up to 4500 bytes, so even the 4096 size splits it.
  const Frames expected = cutAll(whole, stream, {stream.size()});
  ASSERT_EQ(expected.frames.size(), 12u);
  // At the shipped level a read inside a frame takes the quick path; at
  // Debug every read goes the whole way for its wait line.
  for (auto level : {engine::log::Level::Debug, engine::log::Level::Info}) {
    engine::log::setLevel(level);
    for (std::size_t size : {1u, 2u, 3u, 5u, 7u, 64u, 4096u}) {
      PacketBuffer codec(*protocol_);
      EXPECT_EQ(cutAll(codec, stream, {size}), expected) << size;
      EXPECT_EQ(codec.buffered(), 0u);
    }
    PacketBuffer uneven(*protocol_);
    // The first read of 1 byte stops inside a length word, and the 700 spans several frames.
    EXPECT_EQ(cutAll(uneven, stream, {1, 9, 3, 700, 2}), expected);
    // A frame begun, then the connection again: nothing of it joins the next.
    PacketBuffer restarted(*protocol_);
    (void)restarted.cut(stream.substr(0, 20));
    // The 20 bytes were a whole 8-byte ping and 12 bytes of the next frame. If those 12 were kept,
    // the ping below would be swallowed as more of that frame's body and no frame would come out.
    restarted.init();
    EXPECT_EQ(restarted.cut(frame("CS_C2H_PingReq")).frames.size(), 1u);
  }
  // The level outlives this test, so it is set back for whatever runs next.
  engine::log::setLevel(engine::log::Level::Debug);
  // Decoding a cut frame gives what parsePackets gives.
  PacketBuffer a(*protocol_), b(*protocol_);
  // This refers to the codec's own reused result, so a must not cut again while the loop reads it.
  // That is why parsePackets runs on b.
  const CutResult& cut = a.cut(stream);
  ParseResult parsed = b.parsePackets(stream);
  ASSERT_EQ(cut.frames.size(), parsed.messages.size());
  for (std::size_t i = 0; i < cut.frames.size(); ++i) {
    auto m = a.decode(cut.frames[i]);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, parsed.messages[i].id);
    EXPECT_EQ(m->msgs, parsed.messages[i].msgs);
  }
}

TEST_F(PacketBufferCutTest, AFullBufferWarnsOnceASecondWithACount) {
  // Time moves only by advance(), so the five cuts below share one instant.
  engine::ManualClock clock;
  PacketBuffer codec(*protocol_, PacketBuffer::Options{.traceIds = false, .clock = &clock});
  const std::string big = frame("CS_H2C_SendCheckVersion_Nty", {std::string(600, 'v')});
  engine::log::Capture log;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(codec.cut(big).frames.size(), 1u);
  // The first cut warns at once, and the other four are only counted.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[WARNING]: Packet buffer len is over 500!!"}));
  clock.advance(0.5);
  EXPECT_EQ(codec.cut(big).frames.size(), 1u);
  EXPECT_EQ(log.lines().size(), 1u);
  // Now 1.1 seconds after the written warning, so the next is written too. It carries the four
  // held back at the start and the one at 0.5.
  clock.advance(0.6);
  EXPECT_EQ(codec.cut(big).frames.size(), 1u);
  EXPECT_EQ(log.lines().back(), "[WARNING]: Packet buffer len is over 500!! (5 more like it held back)");
}

TEST_F(PacketBufferCutTest, SmallReadsStillWarnOfAFullBuffer) {
  // Above Debug, reads inside a frame may take the quick path, which must still lead to the
  // warning.
  engine::log::setLevel(engine::log::Level::Info);
  engine::log::Capture log;
  PacketBuffer codec(*protocol_);
  const std::string big = frame("CS_H2C_SendCheckVersion_Nty", {std::string(600, 'v')});
  EXPECT_EQ(cutAll(codec, big, {64}).frames.size(), 1u);
  engine::log::setLevel(engine::log::Level::Debug);
  EXPECT_EQ(log.count("[WARNING]: Packet buffer len is over 500!!"), 1u);
}

TEST_F(PacketBufferCutTest, SmallReadsOfLongFramesCountEveryHeldBackRead) {
  const std::string big = frame("CS_H2C_SendCheckVersion_Nty", {std::string(900, 'v')});
  const std::string warning = "[WARNING]: Packet buffer len is over 500!!";
  // At Debug every read takes the whole way; at the shipped level most reads
  // of a frame take the quick path.
  for (auto level : {engine::log::Level::Debug, engine::log::Level::Info}) {
    for (std::size_t size : {7u, 64u, 333u}) {
      engine::log::setLevel(level);
      engine::ManualClock clock;
      PacketBuffer codec(*protocol_, PacketBuffer::Options{.traceIds = false, .clock = &clock});
      engine::log::Capture log;
      // Every read that leaves 500 bytes or more held is one warning: the
      // first is written, the others in the same second are counted.
      std::size_t over = 0;
      // Each frame is 926 bytes. Reads of 333 end at 333, 666 and 926, so two per frame reach 500:
      // six over three frames, one written and five held back.
      for (int f = 0; f < 3; ++f)
        for (std::size_t at = 0; at < big.size(); at += size) {
          over += at + std::min(size, big.size() - at) >= 500;
          // Only the read that reaches the frame's end delivers it; the earlier ones give none.
          EXPECT_EQ(codec.cut(std::string_view(big).substr(at, size)).frames.size(), at + size >= big.size() ? 1u : 0u);
        }
      EXPECT_EQ(log.count(warning), 1u) << size;
      // The clock stood still through the loop, so no second warning could slip in. This step lets
      // the next cut write the count.
      clock.advance(1.5);
      EXPECT_EQ(codec.cut(big).frames.size(), 1u);
      engine::log::setLevel(engine::log::Level::Debug);
      EXPECT_EQ(log.count(warning), 2u) << size;
      EXPECT_TRUE(log.contains(warning + " (" + std::to_string(over - 1) + " more like it held back)")) << size;
    }
  }
}

TEST_F(PacketBufferCutTest, ABadLengthEndsTheStreamWhateverTheReads) {
  // Two good frames stand on each side of a length of 2, which is too short even for an id.
  // Getting 2 frames, not 4, shows that nothing after the bad length is delivered.
  std::string good = frame("CS_C2H_PingReq") + frame("CS_H2C_SendCheckVersion_Nty", {"1.2"});
  std::string bad = good + std::string("\x02\x00\x00\x00", 4) + good;
  for (std::size_t size : {1u, 3u, 4u, 6u, 4096u}) {
    PacketBuffer codec(*protocol_);
    Frames got = cutAll(codec, bad, {size});
    EXPECT_TRUE(got.protocolError) << size;
    EXPECT_EQ(got.frames.size(), 2u) << size;
    EXPECT_EQ(codec.buffered(), 0u);
  }
}

TEST_F(PacketBufferCutTest, ABareIdLogsNothing) {
  // Id tracing is off because it would write a line for each body.
  PacketBuffer codec(*protocol_, PacketBuffer::Options{.traceIds = false});
  engine::log::Capture log;
  ParseResult r = codec.parsePackets(frame("CS_H2C_SendCheckVersion_Nty") + frame("CS_C2H_PingReq"));
  ASSERT_EQ(r.messages.size(), 2u);
  // The streamed front() runs only when the check fails, so it never touches an empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(PacketBufferCutTest, RepeatedFaultsAreLoggedOnceASecondWithACount) {
  engine::ManualClock clock;
  PacketBuffer codec(*protocol_, PacketBuffer::Options{.traceIds = false, .clock = &clock});
  // The explicit size is needed because the bytes contain zeros, which would end a plain C string
  // early.
  const std::string unknown("\x04\x00\x00\x00\x33\x2B\x00\x00", 8);  // id 11059 names nothing
  std::string flood;
  for (int i = 0; i < 100; ++i) flood += unknown;
  engine::log::Capture log;
  EXPECT_TRUE(codec.parsePackets(flood).messages.empty());
  EXPECT_EQ(log.count("get nil when attempt to get cmd id"), 1u);
  clock.advance(0.5);
  EXPECT_TRUE(codec.parsePackets(flood).messages.empty());
  EXPECT_EQ(log.count("get nil when attempt to get cmd id"), 1u);
  clock.advance(0.6);
  EXPECT_TRUE(codec.parsePackets(unknown + frame("CS_C2H_PingReq")).messages.size() == 1);
  EXPECT_EQ(log.count("get nil when attempt to get cmd id"), 2u);
  // 99 from the first flood and 100 from the second, which came at 0.5 seconds.
  EXPECT_TRUE(log.contains("(199 more like it held back)"));
  // Every unknown id is one kind; another kind of fault is not held back.
  EXPECT_TRUE(codec.parsePackets(std::string("\x04\x00\x00\x00\x01\xFF\xFF\x7F", 8)).messages.empty());
  EXPECT_EQ(log.count("get nil when attempt to get cmd id"), 2u);
  // The field announces 255 bytes where 6 remain in the body. It costs only that field: the
  // message still arrives.
  const std::string badField("\x0E\x00\x00\x00\x63\x3B\x00\x00\xFF\x00\x00\x00\x21\x4E\x00\x00\x00\x00", 18);
  EXPECT_EQ(codec.parsePackets(badField).messages.size(), 1u);
  EXPECT_TRUE(log.contains("announces 255 bytes"));
}

TEST_F(PacketBufferCutTest, LinesBelowTheLevelAreNotWritten) {
  PacketBuffer codec(*protocol_);
  engine::log::Capture log;
  // Off silences both the unknown id and the trace line, while the ping still decodes.
  engine::log::setLevel(engine::log::Level::Off);
  ParseResult r = codec.parsePackets(std::string("\x04\x00\x00\x00\x33\x2B\x00\x00", 8) + frame("CS_C2H_PingReq"));
  engine::log::setLevel(engine::log::Level::Debug);
  EXPECT_EQ(r.messages.size(), 1u);
  EXPECT_TRUE(log.lines().empty());
  engine::log::setLevel(engine::log::Level::Warning);
  engine::log::print("info");
  engine::log::warn("warning");
  engine::log::setLevel(engine::log::Level::Debug);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning"}));
}

}  // namespace
}  // namespace hall
