// Codec speed: encoding and decoding a 30-field message, and cutting and
// decoding a long stream of mixed frames as a socket delivers it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/hall/base/network/PacketBuffer.h"
#include "bench/WideMessage.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

using engine::Value;
using List = Value::List;

// A registry built in memory: no files are read.
struct Bench {
  // Declared before protocol, which is constructed from it.
  engine::FileUtils files{HALL_PACKAGE_DIR, engine::FileUtils::defaultWritablePath()};
  hall::Protocol protocol{files};
  List wide;  // values of the 30-field message

  // Console logging goes off first, so that loading the module and the timed loops print nothing.
  // Nothing in these benchmarks turns it on again.
  Bench() {
    engine::log::setConsoleEnabled(false);
    bench::WideMessage m = bench::wideMessage("PstItem");
    wide = m.values;
    engine::Record module;
    // The field rows and the values in wide come from the same WideMessage, so the two agree in
    // number and order. Changing one without the other would break encoding.
    module.set("CS_H2C_Wide_Nty", m.rows);
    module.set("CS_H2C_Version_Nty", List{List{1, 1, "m_version", "STRING", 1, ""}});
    // A message with no fields: its frames show the cost of the framing itself.
    module.set("CS_C2H_Ping_Req", List{});
    // The item type whose name was given to wideMessage above, so it has to be registered under
    // that same name.
    module.set("PstItem", List{List{1, 1, "m_id", "UINT", 1, ""}, List{2, 1, "m_name", "STRING", 1, ""}});
    protocol.loadProtocolModule(Value(module), "bench");
    protocol.setCmdId("CS_H2C_Wide_Nty", 20001);
    protocol.setCmdId("CS_H2C_Version_Nty", 20002);
    protocol.setCmdId("CS_C2H_Ping_Req", 20003);
    protocol.setCmdId("PstItem", 20004);
  }

  // Each benchmark takes a codec of its own over the shared protocol, so bytes left in one parser
  // can't reach another.
  hall::PacketBuffer codec() const {
    hall::PacketBuffer::Options o;
    o.traceIds = false;  // a log line per body would measure the console instead
    return hall::PacketBuffer(protocol, o);
  }
};

const Bench& bench() {
  // Built on the first call and kept until the program ends, so the registry is set up once,
  // outside the timed loops.
  static const Bench b;
  return b;
}

void BM_Encode30Fields(benchmark::State& state) {
  auto codec = bench().codec();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto frame = codec.createPacket("CS_H2C_Wide_Nty", bench().wide);
    // Sums the sizes of the frames really produced, so the throughput follows the encoded form and
    // not the size of the values.
    bytes += frame->size();
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Encode30Fields);

void BM_Decode30Fields(benchmark::State& state) {
  auto codec = bench().codec();
  // Encoded once before the loop, so only decoding is timed.
  std::string frame = *codec.createPacket("CS_H2C_Wide_Nty", bench().wide);
  for (auto _ : state) {
    auto result = codec.parsePackets(frame);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_Decode30Fields);

// 10,000 frames (pings, version notices, wide messages) read 4 KiB at a time.
void BM_ParseMixedStream(benchmark::State& state) {
  auto codec = bench().codec();
  const std::string ping = *codec.createPacket("CS_C2H_Ping_Req");
  const std::string version = *codec.createPacket("CS_H2C_Version_Nty", {"1.2.3"});
  const std::string wide = *codec.createPacket("CS_H2C_Wide_Nty", bench().wide);
  std::string stream;
  const int frames = 10000;
  // The three kinds take turns by i % 3: 0 is a ping, 1 a version notice, 2 a wide message. That
  // makes 3,334 pings and 3,333 of each of the others.
  for (int i = 0; i < frames; ++i) stream += i % 3 == 0 ? ping : i % 3 == 1 ? version : wide;
  const std::size_t chunk = static_cast<std::size_t>(state.range(0));
  std::size_t messages = 0;
  for (auto _ : state) {
    // The same stream is replayed in every pass, so the codec is reset first and doesn't carry on
    // from the pass before.
    codec.init();
    // Chunks ignore frame borders, so a frame can be split over several calls. substr shortens the
    // last chunk to what is left; its copy is within the measured time.
    for (std::size_t at = 0; at < stream.size(); at += chunk) messages += codec.parsePackets(stream.substr(at, chunk)).messages.size();
  }
  // Counts the messages the parser handed back, not the frames put in.
  state.SetItemsProcessed(static_cast<std::int64_t>(messages));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
// The 64-byte run cuts the same stream into 64 times as many reads, which shows what each call and
// each split frame costs.
BENCHMARK(BM_ParseMixedStream)->Arg(4096)->Arg(64);

}  // namespace
