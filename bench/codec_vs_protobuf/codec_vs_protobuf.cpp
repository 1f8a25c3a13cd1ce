// Our codec beside protobuf on this machine, with the same values: encode
// and decode of CS_H2C_AccountDataNty and of the 30-field message, against
// protobuf's generated serialize and parse and against DynamicMessage
// (reflection fill, serialize, parse). Batches of each alternate, and the
// median batch counts, so a busy machine slows every contender alike.
// Our decode is the receive path: cut, then decode into the message kept
// from the last frame, as protobuf's parse refills one message; a fresh tree
// per frame is printed beside it. Then stream cutting beside memcpy.
// Everything runs as the client is shipped: its connections' codec options
// and the log level of the packaged build configuration, with a sink that
// counts the lines the races write (the console is off so as not to time
// the terminal; as shipped the count is 0).
#include <stdexcept>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MyAppConfig.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/util/ConfigModule.h"
#include "bench/Race.h"
#include "bench/WideMessage.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "messages.pb.h"

namespace {

using engine::Value;
using List = Value::List;
namespace pb = google::protobuf;

std::size_t gSink = 0;  // results feed it, so no work is optimised away
std::atomic<std::size_t> gLogLines{0};

std::vector<double> race(const std::vector<std::function<void()>>& contenders, int batch = 2000, int rounds = 21) {
  return bench::race(contenders, batch, rounds);
}

// Fills a message by reflection from our value list, field by field in
// declaration order; a message's hidden row (field 20001) stays empty.
void fill(pb::Message& m, const List& values) {
  const pb::Descriptor* d = m.GetDescriptor();
  const pb::Reflection* r = m.GetReflection();
  const int skip = d->field_count() > 0 && d->field(0)->number() == 20001 ? 1 : 0;
  for (int i = skip; i < d->field_count() && static_cast<std::size_t>(i - skip) < values.size(); ++i) {
    const pb::FieldDescriptor* f = d->field(i);
    const Value& v = values[static_cast<std::size_t>(i - skip)];
    auto one = [&](const Value& x) {
      switch (f->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_UINT32:
          f->is_repeated() ? r->AddUInt32(&m, f, static_cast<std::uint32_t>(x.asInt()))
                           : r->SetUInt32(&m, f, static_cast<std::uint32_t>(x.asInt()));
          break;
        case pb::FieldDescriptor::CPPTYPE_INT32:
          f->is_repeated() ? r->AddInt32(&m, f, static_cast<std::int32_t>(x.asInt()))
                           : r->SetInt32(&m, f, static_cast<std::int32_t>(x.asInt()));
          break;
        case pb::FieldDescriptor::CPPTYPE_STRING:
          f->is_repeated() ? r->AddString(&m, f, x.asString()) : r->SetString(&m, f, x.asString());
          break;
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
          fill(f->is_repeated() ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), x.asList());
          break;
        default: break;
      }
    };
    if (f->is_repeated()) {
      for (const Value& x : v.asList()) one(x);
    } else {
      one(v);
    }
  }
}

struct Codec {
  engine::FileUtils files{HALL_PACKAGE_DIR, engine::FileUtils::defaultWritablePath()};
  hall::Protocol protocol{files};
  List wide, account;

  Codec() {
    files.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    if (!protocol.loadStartup()) throw std::runtime_error("the packaged catalogue does not load whole");
    bench::WideMessage m = bench::wideMessage("PstBenchItem");
    wide = m.values;
    engine::Record module;
    module.set("CS_H2C_BenchWide_Nty", m.rows);
    module.set("PstBenchItem", List{List{1, 1, "m_id", "UINT", 1, ""}, List{2, 1, "m_name", "STRING", 1, ""}});
    protocol.loadProtocolModule(Value(module), "bench");
    protocol.setCmdId("CS_H2C_BenchWide_Nty", 0x7F000001);
    protocol.setCmdId("PstBenchItem", 0x7F000002);

    const List avatars{500, 501, 502, 503, 504, 505};
    const List unlocked{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const List cool{0, 30, 60, 90, 120, 150, 180, 210};
    account = List{10001,         "guest_10001",   "开发玩家", "138****0000", 1, 3, 648, 1234500, 500000, 0,
                   "3301**********0011", 12, 3, 1, 0, avatars, 1, 0, unlocked, 506, "", cool,
                   R"([{"type":1,"thirdAcc":"wx-openid-0001"}])", 42, "张三", "alipay@example.com",
                   "6222 **** **** 0001", "张三"};
  }
};

struct Contest {
  const char* title;
  const char* name;
  const List& values;
  pb::Message& generated;
};

void compare(const Codec& ours, const Contest& c, pb::DynamicMessageFactory& factory) {
  hall::PacketBuffer codec(ours.protocol);  // as a connection makes it
  const std::string frame = *codec.createPacket(c.name, c.values);
  auto decoded = codec.parsePackets(frame);
  if (decoded.messages.size() != 1) {
    std::printf("%s: our frame does not decode\n", c.title);
    return;
  }
  fill(c.generated, c.values);
  const std::string pbBytes = c.generated.SerializeAsString();
  const pb::Message* prototype = factory.GetPrototype(c.generated.GetDescriptor());
  std::unique_ptr<pb::Message> parsedGen(c.generated.New());
  std::unique_ptr<pb::Message> parsedDyn(prototype->New());
  // As a connection receives: cut, then decode into the message kept from
  // the last frame (protobuf's parse above refills one message the same way).
  hall::DecodedMessage kept;
  auto receive = [&] {
    for (const hall::FrameSlice& f : codec.cut(frame).frames) gSink += codec.decodeInto(f, kept);
  };

  // For a profiler: CODEC_BENCH_ONLY=encode, decode or fresh runs that one
  // of ours alone, in a long loop.
  if (const char* only = std::getenv("CODEC_BENCH_ONLY"); only && !std::string_view(only).starts_with("cut:")) {
    const std::string which = only;
    for (int i = 0; i < 2000000; ++i) {
      if (which == "decode")
        receive();
      else if (which == "fresh")
        gSink += codec.parsePackets(frame).messages.size();
      else
        gSink += codec.createPacket(c.name, c.values)->size();
    }
    return;
  }
  std::vector<double> ns = race({
      [&] { gSink += codec.createPacket(c.name, c.values)->size(); },
      [&] { gSink += codec.parsePackets(frame).messages.size(); },
      receive,
      [&] { gSink += c.generated.SerializeAsString().size(); },
      [&] { gSink += parsedGen->ParseFromString(pbBytes); },
      [&] {
        std::unique_ptr<pb::Message> m(prototype->New());
        fill(*m, c.values);
        gSink += m->SerializeAsString().size();
      },
      [&] { gSink += parsedDyn->ParseFromString(pbBytes); },
  });
  const std::size_t lines = gLogLines.exchange(0);
  const double ourTrip = ns[0] + ns[2], genTrip = ns[3] + ns[4], dynTrip = ns[5] + ns[6];
  std::printf("%s (%zu bytes ours, %zu protobuf)\n", c.title, frame.size(), pbBytes.size());
  std::printf("  ns per message    encode %8.0f  decode %8.0f  round trip %8.0f\n", ns[0], ns[2], ourTrip);
  std::printf("  protobuf generated         %8.0f         %8.0f             %8.0f\n", ns[3], ns[4], genTrip);
  std::printf("  DynamicMessage             %8.0f         %8.0f             %8.0f\n", ns[5], ns[6], dynTrip);
  std::printf("  round trip: %.2fx faster than DynamicMessage (goal 3x), %.2fx generated code (goal 2x or less)\n",
              dynTrip / ourTrip, ourTrip / genTrip);
  std::printf("  our decode / encode: %.2f (goal 1 or less)\n", ns[2] / ns[0]);
  std::printf("  decoding a fresh tree each time (parsePackets): %.0f ns, round trip %.2fx generated code\n", ns[1],
              (ns[0] + ns[1]) / genTrip);
  std::printf("  log lines written meanwhile: %zu\n", lines);
}

void cutting(const Codec& ours) {
  hall::PacketBuffer codec(ours.protocol);
  const std::string ping = *codec.createPacket("CS_C2H_PingReq");
  const std::string version = *codec.createPacket("CS_H2C_SendCheckVersion_Nty", {"1.2.3"});
  const std::string wide = *codec.createPacket("CS_H2C_BenchWide_Nty", ours.wide);
  const std::string account = *codec.createPacket("CS_H2C_AccountDataNty", ours.account);
  std::string stream;
  for (int i = 0; i < 4000; ++i) stream += i % 4 == 0 ? ping : i % 4 == 1 ? version : i % 4 == 2 ? wide : account;
  std::string copy(stream.size(), '\0');
  // For a profiler: CODEC_BENCH_ONLY=cut:N cuts the stream in N-byte reads,
  // in a long loop (=cut races the cutting alone).
  if (const char* only = std::getenv("CODEC_BENCH_ONLY"); only && std::string_view(only).starts_with("cut:")) {
    const std::size_t chunk = std::strtoul(only + 4, nullptr, 10);
    for (int i = 0; i < 2000 && chunk > 0; ++i) {
      codec.init();
      for (std::size_t at = 0; at < stream.size(); at += chunk)
        gSink += codec.cut(std::string_view(stream).substr(at, chunk)).frames.size();
    }
    return;
  }
  std::printf("stream cutting, %zu bytes of 4000 mixed frames\n", stream.size());
  for (std::size_t chunk : {std::size_t{64}, std::size_t{512}, std::size_t{1460}, std::size_t{4096}}) {
    std::size_t frames = 0;
    std::vector<double> ns = race(
        {[&] {
           codec.init();
           for (std::size_t at = 0; at < stream.size(); at += chunk)
             frames += codec.cut(std::string_view(stream).substr(at, chunk)).frames.size();
         },
         [&] {
           for (std::size_t at = 0; at < stream.size(); at += chunk)
             std::memcpy(copy.data() + at, stream.data() + at, std::min(chunk, stream.size() - at));
           gSink += static_cast<unsigned char>(copy[copy.size() / 2]);
         }},
        20, 21);
    gSink += frames;
    const std::size_t lines = gLogLines.exchange(0);
    std::printf("  %4zu-byte reads, %zu log lines: cut %8.0f us, memcpy %8.0f us: cutting runs at %.0f %% of memcpy (goal 50 %%)\n",
                chunk, lines, ns[0] / 1000, ns[1] / 1000, 100 * ns[1] / ns[0]);
  }
}

}  // namespace

int main() {
  engine::log::setConsoleEnabled(false);
  Codec ours;
  {
    engine::FileUtils files{HALL_PACKAGE_DIR, engine::FileUtils::defaultWritablePath()};
    files.setSearchPaths({"res/"});
    auto module = hall::ConfigModule::load(files, hall::MyAppConfig::kModule);
    if (!module) throw std::runtime_error("the packaged build configuration does not load");
    hall::MyAppConfig::applyLogLevel(*module);
  }
  engine::log::addSink([](engine::log::Level, std::string_view) { ++gLogLines; });
  pb::DynamicMessageFactory factory;
  hallbench::AccountDataNty account;
  hallbench::WideNty wide;
  const char* only = std::getenv("CODEC_BENCH_ONLY");
  if (!only || !std::string_view(only).starts_with("cut")) {
    compare(ours, {"CS_H2C_AccountDataNty", "CS_H2C_AccountDataNty", ours.account, account}, factory);
    compare(ours, {"30-field message", "CS_H2C_BenchWide_Nty", ours.wide, wide}, factory);
  }
  cutting(ours);
  return gSink == 42 ? 1 : 0;
}
