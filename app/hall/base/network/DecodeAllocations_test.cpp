// Heap allocations of the codec's read side, counted by replacing the
// global operator new for this test binary (counting only while a test
// asks): cutting allocates nothing per frame once its buffers have grown,
// and decoding at most once per piece of the message that needs the heap
// (and once for the message's name when it is longer than the short buffer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "engine/base/Log.h"

namespace {
thread_local bool gCounting = false;
thread_local std::size_t gAllocations = 0;

void* allocate(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Every form that pairs with free(), or a sanitizer sees mismatched pairs.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (gCounting) ++gAllocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace hall {
namespace {

using engine::Value;

template <typename F>
std::size_t allocationsOf(F&& f) {
  gAllocations = 0;
  gCounting = true;
  f();
  gCounting = false;
  return gAllocations;
}

constexpr std::size_t kShortString = 15;  // what std::string holds without the heap

// The heap blocks a decoded value needs at the least: a text past the short
// buffer, a list or record with elements. Field names cost nothing: decoded
// records share their descriptor's.
std::size_t heapPieces(const Value& v) {
  std::size_t n = 0;
  if (v.isString()) return v.asString().size() > kShortString;
  if (v.isList()) {
    n += !v.asList().empty();
    for (const Value& e : v.asList()) n += heapPieces(e);
  } else if (v.isRecord()) {
    n += !v.asRecord().empty();
    for (const auto& f : v.asRecord()) n += heapPieces(f.value);
  }
  return n;
}

// Values for every row: texts long enough to need the heap, two elements
// in every array, structures filled the same way.
Value::List samples(const Protocol& protocol, const Descriptor& d, int depth = 0) {
  Value::List out;
  for (const FieldRow& row : d.rows) {
    if (d.hasHiddenRow && &row == &d.rows.front()) continue;
    auto one = [&]() -> Value {
      switch (row.type) {
        case WireType::String: return "a text longer than the short buffer";
        case WireType::Struct: {
          const Descriptor* s = protocol.getProtocal(row.typeName);
          return s && depth < 4 ? Value(samples(protocol, *s, depth + 1)) : Value(Value::List{});
        }
        default: return 7;
      }
    };
    out.push_back(row.isArray() ? Value::list({one(), one()}) : one());
  }
  return out;
}

class DecodeAllocations : public ::testing::Test {
 protected:
  DecodeAllocations() { engine::log::setConsoleEnabled(false); }
  // Messages with texts, lists, structures and lists of them.
  static constexpr const char* kMessages[] = {"CS_H2C_AccountDataNty", "CS_H2C_HandleMsg_Ack", "CS_C2H_LoginReq"};
  testing::CatalogueProtocol catalogue;
  const Protocol& protocol = catalogue.protocol();
  PacketBuffer codec{protocol, PacketBuffer::Options{.traceIds = false}};
};

TEST_F(DecodeAllocations, AtMostOnePerHeapPiece) {
  for (const char* name : kMessages) {
    SCOPED_TRACE(name);
    const Descriptor* d = protocol.getProtocal(name);
    ASSERT_TRUE(d);
    auto frame = codec.createPacket(name, samples(protocol, *d));
    ASSERT_TRUE(frame);
    const CutResult& cut = codec.cut(*frame);
    ASSERT_EQ(cut.frames.size(), 1u);
    std::optional<DecodedMessage> m;
    std::size_t n = allocationsOf([&] { m = codec.decode(cut.frames[0]); });
    ASSERT_TRUE(m);
    ASSERT_EQ(m->id, name);
    const std::size_t pieces = heapPieces(m->msgs) + (m->id.size() > kShortString);
    EXPECT_LE(n, pieces) << "fields " << m->msgs.size();
    EXPECT_GT(n, 0u);  // the counter does count
  }
}

// As a connection receives: into the message kept from the last frame, a
// frame of the same shape (other numbers, texts no longer than before) needs
// no heap at all.
TEST_F(DecodeAllocations, NoneIntoTheLastMessageOfTheSameShape) {
  for (const char* name : kMessages) {
    SCOPED_TRACE(name);
    Value::List values = samples(protocol, *protocol.getProtocal(name));
    const std::string first = *codec.createPacket(name, values);
    for (Value& v : values) {
      if (v.isInt()) v = v.asInt() + 1;
      if (v.isString()) v = v.asString().substr(5);  // still past the short buffer
    }
    const std::string second = *codec.createPacket(name, values);
    ASSERT_NE(first, second);
    DecodedMessage kept;
    ASSERT_TRUE(codec.decodeInto(codec.cut(first).frames.at(0), kept));
    const Value before = kept.msgs;
    bool ok = false;
    EXPECT_EQ(allocationsOf([&] { ok = codec.decodeInto(codec.cut(second).frames.at(0), kept); }), 0u);
    ASSERT_TRUE(ok);
    EXPECT_EQ(kept.id, name);
    EXPECT_NE(kept.msgs, before);
    EXPECT_EQ(kept.msgs, codec.decode(codec.cut(second).frames.at(0))->msgs);
  }
}

TEST_F(DecodeAllocations, CuttingAllocatesNothingPerFrame) {
  std::string stream;
  const std::string ping = *codec.createPacket("CS_C2H_PingReq");
  const std::string wide = *codec.createPacket("CS_H2C_HandleMsg_Ack", {1, 2, 3, std::string(900, 'x'), 0});
  for (int i = 0; i < 2000; ++i) stream += i % 2 ? ping : wide;
  auto cutAll = [&](std::size_t chunk) {
    std::size_t frames = 0;
    for (std::size_t at = 0; at < stream.size(); at += chunk)
      frames += codec.cut(std::string_view(stream).substr(at, chunk)).frames.size();
    return frames;
  };
  // The trace of each frame still waiting for bytes is a debug line.
  engine::log::setLevel(engine::log::Level::Info);
  for (std::size_t chunk : {64u, 4096u}) {
    ASSERT_EQ(cutAll(chunk), 2000u);  // the buffers grow to their size here
    std::size_t frames = 0;
    EXPECT_EQ(allocationsOf([&] { frames = cutAll(chunk); }), 0u) << chunk;
    EXPECT_EQ(frames, 2000u);
  }
  engine::log::setLevel(engine::log::Level::Debug);
}

}  // namespace
}  // namespace hall
