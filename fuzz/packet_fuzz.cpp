// The stream at the product's 16 MiB frame limit, with oracles: any cut
// into reads, decoded as a connection does (into the message kept from the
// last frame), gives the frames a fresh decode of one read gives; a frame
// of garbage inside its announced length costs only itself (the ping after
// it decodes); and encoding a decoded record is stable (encode, decode,
// encode gives the same bytes). The same bytes also go through as a relay
// body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/PacketBuffer.h"
#include "fuzz/FuzzCatalogue.h"

namespace {

using engine::Value;

struct Decoded {
  std::vector<hall::DecodedMessage> messages;
  bool protocolError = false;
};

hall::PacketBuffer::Options options() {
  hall::PacketBuffer::Options o;
  o.traceIds = false;
  return o;  // the product's frame limit
}

Decoded decodeInReads(std::string_view bytes, std::size_t a, std::size_t b) {
  hall::PacketBuffer codec(*fuzz::catalogue().protocol, options());
  Decoded out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    std::size_t n = std::min(i % 2 ? b : a, bytes.size() - at);
    hall::ParseResult r = codec.parsePackets(bytes.substr(at, n));
    at += n;
    for (auto& m : r.messages) out.messages.push_back(std::move(m));
    if (r.protocolError) {
      out.protocolError = true;
      break;
    }
  }
  return out;
}

// The same stream as a connection receives it, in reads of a and b bytes
// cut and decoded into the message kept from frame to frame: each frame
// must equal the one-read fresh decode's.
void receiveInReads(std::string_view bytes, std::size_t a, std::size_t b, const Decoded& whole) {
  hall::PacketBuffer codec(*fuzz::catalogue().protocol, options());
  hall::DecodedMessage kept;
  std::size_t next = 0, at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    std::size_t n = std::min(i % 2 ? b : a, bytes.size() - at);
    const hall::CutResult& cut = codec.cut(bytes.substr(at, n));
    at += n;
    for (const hall::FrameSlice& f : cut.frames) {
      if (!codec.decodeInto(f, kept)) continue;
      fuzz::check(next < whole.messages.size() && whole.messages[next].id == kept.id &&
                  whole.messages[next].msgs == kept.msgs);
      ++next;
    }
    if (cut.protocolError) {
      fuzz::check(whole.protocolError);
      break;
    }
  }
  fuzz::check(next == whole.messages.size());
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// Encode, decode, encode: the second encoding equals the first.
void stableReencoding(const hall::DecodedMessage& m) {
  const hall::Protocol& protocol = *fuzz::catalogue().protocol;
  const hall::Descriptor* d = protocol.getProtocal(m.id);
  if (!d || d->rows.empty()) return;
  auto values = fuzz::toValues(protocol, *d, m.msgs);
  if (!values || values->empty()) return;
  hall::PacketBuffer codec(protocol, options());
  auto first = codec.createPacket(m.id, *values);
  if (!first) return;  // a value the encoder refuses (a BYTE row, a missing structure)
  hall::ParseResult again = codec.parsePackets(*first);
  fuzz::check(!again.protocolError && again.messages.size() == 1);
  if (again.messages[0].id != m.id) return;  // two names share the id
  auto values2 = fuzz::toValues(protocol, *d, again.messages[0].msgs);
  fuzz::check(values2.has_value());
  auto second = codec.createPacket(m.id, *values2);
  fuzz::check(second && *second == *first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& c = fuzz::catalogue();
  if (size < 2) return 0;
  // Reads alternate between a few bytes (length words split) and up to 2 KiB
  // (several frames at once, one cut across the end).
  const std::size_t a = data[0] % 23 + 1, b = 1 + std::size_t{data[1]} * 8;
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  Decoded whole = decodeInReads(bytes, bytes.size() + 1, bytes.size() + 1);
  receiveInReads(bytes, a, b, whole);
  for (std::size_t i = 0; i < whole.messages.size() && i < 8; ++i) stableReencoding(whole.messages[i]);

  if (bytes.size() >= 4) {
    static const std::string ping = *hall::PacketBuffer(*c.protocol).createPacket("CS_C2H_PingReq");
    std::string framed = le32(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes) + ping;
    // One read: how reads fall is the oracle above.
    Decoded d = decodeInReads(framed, framed.size(), framed.size());
    fuzz::check(!d.protocolError && !d.messages.empty() && d.messages.back().id == "CS_C2H_PingReq");
  }
  hall::PacketBuffer(*c.protocol, options()).parseByteStringPackets(bytes);
  return 0;
}
