#pragma once
// PacketBuffer: the codec of the binary protocol. Every integer is
// little-endian and of fixed width.
//
//   frame     [N u32][body: id u32, fields]         N counts the body
//   field     [L u32][tag u16][value]               L counts tag and value
//   STRING    [len u32][bytes]
//   structure [M u32][struct id u32][fields]        no hidden field
//   array     [count u16][elements]
//
// A message sent with values starts with the hidden custom-parameter field,
// always empty; one sent without values is its bare id. A relay body is a
// body without N, carried inside a STRING field of a hall message.
//
// Decoding is bounded: a value is read inside the L bytes its field
// announces, a body inside its N (or M) bytes, and the next field, frame or
// structure starts where the announced length ends, so one field more or
// less from a server costs that field and never the frames after it. Every
// such repair is logged, repeated faults of one kind at most once a second
// with a count (engine::log::RateLimit). A frame length that no frame can have is a protocol
// error: the stream has lost its framing and the connection must be closed.
//
// Each connection owns one codec: its reassembly buffer holds the received
// bytes of the frame not yet complete. Encoding touches no state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/Protocol.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

namespace hall {

struct DecodedMessage {
  std::string id;      // the message name
  engine::Value msgs;  // record keyed by field name
};

// One whole frame as cut from the stream, not yet decoded: its N, its id
// and its body (the N bytes after the length word, id included).
struct FrameSlice {
  std::uint32_t length = 0;
  std::uint32_t id = 0;
  std::string_view body;
};

// The frames completed by one read. The slices point into the read's bytes
// or the codec's own buffer and stay valid until the codec's next cut.
struct CutResult {
  std::vector<FrameSlice> frames;
  // As ParseResult: the frames before the bad length still count.
  bool protocolError = false;
  std::string error;
  // The cut stopped at its frame limit with whole frames left in the codec;
  // the next cut (of new bytes or none) delivers them first.
  bool more = false;
};

struct ParseResult {
  std::vector<DecodedMessage> messages;
  // Set when a frame announced a length below 4 or above the limit; the
  // buffer is dropped and the caller closes the connection.
  bool protocolError = false;
  std::string error;
};

class PacketBuffer {
 public:
  struct Options {
    std::uint32_t maxFrameBytes = 16u * 1024 * 1024;
    int maxDepth = 16;       // structures inside structures
    bool traceIds = true;    // one "read the cmd id: " line per body
    // Nothing of the decoding reaches the log: the local servers' codecs,
    // whose thread must not write it.
    bool quiet = false;
    // Times the rate limit of repeated faults; a steady clock when null.
    const engine::Clock* clock = nullptr;
  };

  explicit PacketBuffer(const Protocol& protocol);
  PacketBuffer(const Protocol& protocol, Options options);

  // Empties the reassembly buffer; called whenever the socket connects so
  // that bytes of an earlier connection are never joined to the next.
  void init();
  void destroy() {}

  // The frame of a message (N, then the body); nullopt, with a log line,
  // when it cannot be encoded. The values follow the descriptor's rows,
  // hidden row excluded; no values sends the bare id.
  std::optional<std::string> createPacket(std::string_view name, const engine::Value::List& values = {}) const;
  // With writeLength false, the relay body alone.
  std::optional<std::string> makePacket(std::string_view name, const engine::Value::List& values,
                                        bool writeLength) const;

  // Appends received bytes and decodes every frame now complete, in order.
  [[nodiscard]] ParseResult parsePackets(std::string_view bytes);
  // The same cut without decoding: whole frames are taken from the read in
  // place, only a frame split across reads is copied. The result is reused
  // from call to call (no allocation per frame once it has grown). At most
  // maxFrames are cut; the rest stays, in order, for the next cut.
  [[nodiscard]] const CutResult& cut(std::string_view bytes, std::size_t maxFrames = SIZE_MAX) {
    // A small read inside a frame begun earlier, the buffer staying short of
    // the frame's end: its bytes are kept, and that is all a cut does, so a
    // socket of small reads pays no fixed cost for them. The last cut left
    // no error, backlog or frame limit behind (it armed this path), so only
    // its frames are cleared.
    if (pending_.size() + bytes.size() < quickBelow_ &&
        (options_.quiet || !engine::log::enabled(engine::log::Level::Debug))) {
      pending_.append(bytes);
      fullHeld_ += quickHeld_;
      cut_.frames.clear();
      trace_ = TraceBudget{};
      return cut_;
    }
    return cutFrames(bytes, maxFrames);
  }
  // Decodes one frame of cut(); nothing when its id names no message.
  std::optional<DecodedMessage> decode(const FrameSlice& frame) const;
  // The same into a message kept from frame to frame: what it holds from the
  // last one (text buffers, lists, records of the same layout) is filled
  // again, so a frame shaped like the last allocates nothing. The result is
  // that of decode(); false, and an empty record, when decode() gives nothing.
  bool decodeInto(const FrameSlice& frame, DecodedMessage& message) const;
  // Decodes one relay body; the reassembly buffer is not touched.
  std::vector<DecodedMessage> parseByteStringPackets(std::string_view bytes) const;
  // One body whose length is given instead of read from the bytes.
  std::vector<DecodedMessage> parsePacketsEx(std::string_view bytes, std::size_t length) const;

  // "04 00 00 00 35 2B ...", for logs.
  static std::string toString(std::string_view buffer);

  std::size_t buffered() const { return pending_.size(); }
  // Frames of the last cut decoded without their "read the cmd id: " line:
  // a cut traces its first few, so a flood writes a summary, not a line each.
  std::size_t untraced() const { return trace_.skipped; }

  struct TraceBudget {
    std::size_t left = 16;
    std::size_t skipped = 0;
  };
  const Protocol& protocol() const { return protocol_; }

 private:
  const CutResult& cutFrames(std::string_view bytes, std::size_t maxFrames);
  void addFrame(std::uint32_t length, const char* body);
  void armQuickPath();
  void warnFullBuffer();
  const Protocol& protocol_;
  Options options_;
  std::string pending_;  // the start of a frame not yet complete, or the backlog
  bool backlog_ = false;  // pending_ holds whole frames a limited cut left
  std::string joined_;   // the last frame completed from pending_ and a read
  CutResult cut_;
  // While pending_ holds the start of a frame (no backlog): the size it must
  // stay under for a read to take the quick path; 0 otherwise.
  std::size_t quickBelow_ = 0;
  // What a quick read adds to the held-back warnings: 1 once the frame is
  // past the warning size and its warning was decided, so the clock is read
  // once a frame, not once a read.
  std::size_t quickHeld_ = 0;
  // The full-buffer warning's own rate limit: asked on every read of a long
  // frame, so a time compare, not a lookup among the other faults' kinds.
  double fullWarnedAt_ = -1e300;
  std::size_t fullHeld_ = 0;
  mutable TraceBudget trace_;
  mutable engine::log::RateLimit faults_;
};

}  // namespace hall
