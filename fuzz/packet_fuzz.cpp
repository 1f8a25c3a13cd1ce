// Feeds arbitrary bytes to the frame decoder, cut into reads at places the
// input chooses, and decodes the same bytes as a relay body. The catalogue is
// the shipped id tables with the codec's test modules (arrays, nested and
// self-nesting structures).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

struct Catalogue {
  engine::FileUtils files{HALL_PACKAGE_DIR, "/tmp/hall-packet-fuzz/"};
  std::unique_ptr<hall::Protocol> protocol;
  Catalogue() {
    engine::log::setConsoleEnabled(false);
    files.setSearchPaths({"app/hall/base/network/testdata/", "res/"});
    protocol = std::make_unique<hall::Protocol>(files);
    protocol->loadStartup();
    protocol->setCmdId("PstNest", 10999);
  }
};

const Catalogue& catalogue() {
  static const Catalogue c;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& c = catalogue();
  hall::PacketBuffer::Options options;
  options.traceIds = false;
  options.maxFrameBytes = 1 << 16;
  hall::PacketBuffer codec(*c.protocol, options);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The first byte picks the read size, so frames get split everywhere.
  std::size_t step = size ? (data[0] % 17) + 1 : 1;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    auto result = codec.parsePackets(bytes.substr(at, step));
    if (result.protocolError) break;
  }
  codec.parseByteStringPackets(bytes);
  return 0;
}
