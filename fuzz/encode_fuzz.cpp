// The encoder on any values for any catalogue message: it refuses cleanly
// or writes a frame that decodes to a record which encodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/hall/base/network/PacketBuffer.h"
#include "fuzz/FuzzCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& c = fuzz::catalogue();
  const auto& names = c.protocol->descriptorNames();
  if (size < 2 || names.empty()) return 0;
  const std::string& name = names[(data[0] | (data[1] << 8)) % names.size()];
  auto values = engine::Value::parseJson(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  if (!values || !values->isList()) return 0;
  hall::PacketBuffer::Options o;
  o.traceIds = false;
  hall::PacketBuffer codec(*c.protocol, o);
  auto frame = codec.createPacket(name, values->asList());
  if (!frame) return 0;
  hall::ParseResult decoded = codec.parsePackets(*frame);
  fuzz::check(!decoded.protocolError && decoded.messages.size() == 1);
  // Two names sharing an id come back as the one the id names.
  if (decoded.messages[0].id != name) return 0;
  const hall::Descriptor* d = c.protocol->getProtocal(name);
  if (!d || values->asList().empty()) return 0;  // a bare id
  auto again = fuzz::toValues(*c.protocol, *d, decoded.messages[0].msgs);
  // A structure id shared by two names decodes by the other one's rows.
  if (!again || again->empty()) return 0;  // no rows of its own: sent again it is the bare id
  auto second = codec.createPacket(name, *again);
  fuzz::check(second && *second == *frame);
  return 0;
}
