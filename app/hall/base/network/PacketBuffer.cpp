#include "app/hall/base/network/PacketBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/base/LogSecrets.h"

namespace hall {

namespace log = engine::log;
using engine::Value;

namespace {

constexpr std::size_t kWarnBufferBytes = 500;

const char* const kByteUnsupported = "[ERROR] PacketBuffer: then BYTE value can not be supported !!!";

// A value of a field the catalogue marks secret, sent or received: the log
// masks it wherever it shows up later.
void noteSecret(const Value& v) {
  if (v.isString())
    log::noteSecretValue(v.asString());
  else if (v.isInt())
    log::noteSecretValue(std::to_string(v.asInt()));
}

// Catalogue lookups, cached per thread under the registry's generation:
// hashing a name costs more than coding most of a message's fields.
struct IdLookup {
  const Protocol* protocol = nullptr;
  std::uint64_t generation = 0;
  std::uint32_t id = 0;
  bool named = false;
  std::string_view name;
  const Descriptor* descriptor = nullptr;
};
thread_local IdLookup tIds[64];

const IdLookup& lookupId(const Protocol& p, std::uint32_t id) {
  IdLookup& e = tIds[(id * 2654435761u) >> 26];
  if (e.protocol != &p || e.generation != p.generation() || e.id != id) {
    auto name = p.getCmdStr(id);
    e = {&p, p.generation(), id, name.has_value(), name.value_or(std::string_view()),
         name ? p.getProtocal(*name) : nullptr};
  }
  return e;
}

struct NameLookup {
  const Protocol* protocol = nullptr;
  std::uint64_t generation = 0;
  const Descriptor* descriptor = nullptr;  // its name is the key
  std::uint32_t id = 0;
};
thread_local NameLookup tNames[64];

struct Named {
  const Descriptor* descriptor;
  std::optional<std::uint32_t> id;
};

// Only names with both a descriptor and an id are kept; the slot comes from
// where the name is stored (callers pass the same literals and rows), the
// match from its text.
Named lookupName(const Protocol& p, std::string_view name) {
  const auto where = reinterpret_cast<std::uintptr_t>(name.data()) ^ name.size();
  NameLookup& e = tNames[((where >> 3) * 0x9E3779B97F4A7C15ull) >> 58];
  if (e.protocol == &p && e.generation == p.generation() && e.descriptor->name == name) return {e.descriptor, e.id};
  Named found{p.getProtocal(name), p.getCmdId(name)};
  if (found.descriptor && found.id && found.descriptor->name == name)
    e = {&p, p.generation(), found.descriptor, *found.id};
  return found;
}

// ---- encoding -------------------------------------------------------------

class Encoder {
 public:
  Encoder(const Protocol& protocol, int maxDepth, std::string_view message)
      : protocol_(protocol), maxDepth_(maxDepth), message_(message) {}

  // The bytes written, the buffer cut to them.
  std::string& out() {
    out_.resize(len_);
    return out_;
  }

  // Room for about this many bytes up front: most frames then never grow.
  void expect(std::size_t n) {
    if (out_.size() < n) out_.resize(n);
  }

  void u8(std::uint8_t v) { *room(1) = static_cast<char>(v); }
  void u16(std::uint16_t v) { put16(room(2), v); }
  void u32(std::uint32_t v) { put32(room(4), v); }

  // The id, then one field per row. The hidden row, when there is one, is
  // written empty and takes no value from the caller's list.
  bool body(const Descriptor& d, std::uint32_t id, const Value::List& values, int depth) {
    static const Value kEmptyList{Value::List{}};
    u32(id);
    std::size_t next = 0;
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      const FieldRow& row = d.rows[i];
      const Value* v = nullptr;
      if (i == 0 && d.hasHiddenRow) {
        v = &kEmptyList;
      } else if (next < values.size()) {
        v = &values[next++];
      } else {
        return fail("no value for field '" + row.name + "' of " + d.name);
      }
      if (!field(row, *v, depth)) return false;
    }
    return true;
  }

  bool fail(const std::string& why) {
    log::error("PacketBuffer: cannot encode '" + std::string(message_) + "': " + why);
    return false;
  }

 private:
  static void put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
  }
  static void put32(char* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // n bytes at the end to write; the buffer grows by doubling and is cut to
  // length once at the end, so each write is a few stores.
  char* room(std::size_t n) {
    if (out_.size() - len_ < n) [[unlikely]]
      grow(n);
    char* p = out_.data() + len_;
    len_ += n;
    return p;
  }
  [[gnu::noinline]] void grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, len_ + n + 256)); }
  std::size_t reserve32() {
    std::size_t at = len_;
    room(4);
    return at;
  }
  bool patch32(std::size_t at) {
    std::size_t len = len_ - at - 4;
    if (len > std::numeric_limits<std::uint32_t>::max()) return fail("value longer than 4 GiB");
    put32(out_.data() + at, static_cast<std::uint32_t>(len));
    return true;
  }

  bool field(const FieldRow& row, const Value& v, int depth) {
    // The length, patched below, and the tag.
    std::size_t at = len_;
    put16(room(6) + 4, row.tag);
    if (row.isArray()) {
      if (!v.isList()) {
        log::error("[ERROR] PacketBuffer: params '" + row.name + "' is not table!!!");
        return false;
      }
      const auto& items = v.asList();
      if (items.size() > row.maxCount || items.size() > std::numeric_limits<std::uint16_t>::max()) {
        log::error("[ERROR] PacketBuffer: the table '" + row.name + "' len is out of range!!!");
        return false;
      }
      u16(static_cast<std::uint16_t>(items.size()));
      // Lists of whole numbers decide their type once.
      bool listed = false, ok = true;
      if (!row.secret) {
        listed = true;
        switch (row.type) {
          case WireType::Int: ok = numbers<std::int32_t>(row, items); break;
          case WireType::UInt: ok = numbers<std::uint32_t>(row, items); break;
          case WireType::Short: ok = numbers<std::int16_t>(row, items); break;
          case WireType::UShort: ok = numbers<std::uint16_t>(row, items); break;
          case WireType::UByte: ok = numbers<std::uint8_t>(row, items); break;
          default: listed = false;
        }
      }
      if (!ok) return false;
      if (!listed)
        for (const auto& item : items)
          if (!value(row, item, depth)) return false;
    } else if (!value(row, v, depth)) {
      return false;
    }
    return patch32(at);
  }

  // A whole number that fits [lo, hi]; anything else refuses the message
  // rather than wrapping.
  bool integer(const FieldRow& row, const Value& v, std::int64_t lo, std::int64_t hi, std::int64_t* n) {
    if (v.isInt()) [[likely]] {
      *n = v.asInt();
      if (*n >= lo && *n <= hi) [[likely]]
        return true;
    }
    return inexact(row, v, lo, hi, n);
  }
  [[gnu::noinline]] bool inexact(const FieldRow& row, const Value& v, std::int64_t lo, std::int64_t hi,
                                 std::int64_t* n) {
    if (v.isInt()) {
      *n = v.asInt();
    } else if (v.isDouble() && std::isfinite(v.asDouble()) && std::trunc(v.asDouble()) == v.asDouble() &&
               std::abs(v.asDouble()) < 9.2e18) {
      *n = static_cast<std::int64_t>(v.asDouble());
    } else {
      return fail("field '" + row.name + "' (" + row.typeName + ") given " + Value::typeName(v.type()) + " " +
                  v.dump());
    }
    if (*n < lo || *n > hi)
      return fail("value " + std::to_string(*n) + " does not fit " + row.typeName + " field '" + row.name + "'");
    return true;
  }

  template <typename Wire>
  bool numbers(const FieldRow& row, const Value::List& items) {
    char* p = room(sizeof(Wire) * items.size());
    for (const Value& item : items) {
      std::int64_t n = 0;
      if (!integer(row, item, std::numeric_limits<Wire>::min(), std::numeric_limits<Wire>::max(), &n)) return false;
      const auto u = static_cast<std::make_unsigned_t<Wire>>(static_cast<Wire>(n));
      for (std::size_t k = 0; k < sizeof(Wire); ++k) *p++ = static_cast<char>(u >> (8 * k));
    }
    return true;
  }

  bool value(const FieldRow& row, const Value& v, int depth) {
    if (row.secret) noteSecret(v);
    std::int64_t n = 0;
    switch (row.type) {
      case WireType::Int:
        if (!integer(row, v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), &n))
          return false;
        u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
        return true;
      case WireType::UInt:
        if (!integer(row, v, 0, std::numeric_limits<std::uint32_t>::max(), &n)) return false;
        u32(static_cast<std::uint32_t>(n));
        return true;
      case WireType::Short:
        if (!integer(row, v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(), &n))
          return false;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
        return true;
      case WireType::UShort:
        if (!integer(row, v, 0, std::numeric_limits<std::uint16_t>::max(), &n)) return false;
        u16(static_cast<std::uint16_t>(n));
        return true;
      case WireType::Byte:
        log::error(kByteUnsupported);
        if (!integer(row, v, std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max(), &n))
          return false;
        u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(n)));
        return true;
      case WireType::UByte:
        if (!integer(row, v, 0, std::numeric_limits<std::uint8_t>::max(), &n)) return false;
        u8(static_cast<std::uint8_t>(n));
        return true;
      case WireType::String: {
        if (!v.isString())
          return fail("field '" + row.name + "' (STRING) given " + Value::typeName(v.type()));
        const std::string& s = v.asString();
        if (s.size() > std::numeric_limits<std::uint32_t>::max()) return fail("text longer than 4 GiB");
        char* p = room(4 + s.size());
        put32(p, static_cast<std::uint32_t>(s.size()));
        if (!s.empty()) std::memcpy(p + 4, s.data(), s.size());
        return true;
      }
      case WireType::Struct:
        return structure(row, v, depth);
    }
    return false;
  }

  bool structure(const FieldRow& row, const Value& v, int depth) {
    if (depth >= maxDepth_) return fail("structures nested deeper than " + std::to_string(maxDepth_));
    if (!v.isList()) return fail("structure field '" + row.name + "' needs a list of values");
    // Elements of a list of structures share their row: looked up once.
    const auto [d, id] = lookupName(protocol_, row.typeName);
    if (!d || !id) return fail("structure " + row.typeName + " has no descriptor or no id");
    std::size_t at = reserve32();
    if (!body(*d, *id, v.asList(), depth + 1)) return false;
    return patch32(at);
  }

  const Protocol& protocol_;
  int maxDepth_;
  std::string_view message_;
  std::string out_;
  std::size_t len_ = 0;
};

// ---- decoding -------------------------------------------------------------

[[gnu::always_inline]] inline std::uint32_t le32(const unsigned char* u) {
  return static_cast<std::uint32_t>(u[0]) | (static_cast<std::uint32_t>(u[1]) << 8) |
         (static_cast<std::uint32_t>(u[2]) << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
[[gnu::always_inline]] inline std::uint32_t le32(const char* p) { return le32(reinterpret_cast<const unsigned char*>(p)); }
[[gnu::always_inline]] inline std::uint16_t le16(const unsigned char* u) {
  return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}

// A window on bytes that never reads past its end.
class Reader {
 public:
  Reader(const char* data, std::size_t size) : p_(reinterpret_cast<const unsigned char*>(data)), n_(size) {}
  [[gnu::always_inline]] std::size_t remaining() const { return n_ - pos_; }
  [[gnu::always_inline]] bool u8(std::uint8_t* v) {
    if (remaining() < 1) return false;
    *v = p_[pos_++];
    return true;
  }
  [[gnu::always_inline]] bool u16(std::uint16_t* v) {
    if (remaining() < 2) return false;
    *v = static_cast<std::uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  [[gnu::always_inline]] bool u32(std::uint32_t* v) {
    if (remaining() < 4) return false;
    *v = static_cast<std::uint32_t>(p_[pos_]) | (static_cast<std::uint32_t>(p_[pos_ + 1]) << 8) |
         (static_cast<std::uint32_t>(p_[pos_ + 2]) << 16) | (static_cast<std::uint32_t>(p_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
  }
  // The next len bytes, or null when fewer remain.
  [[gnu::always_inline]] const char* skip(std::size_t len) {
    if (remaining() < len) return nullptr;
    const char* at = reinterpret_cast<const char*>(p_ + pos_);
    pos_ += len;
    return at;
  }
  [[gnu::always_inline]] const unsigned char* here() const { return p_ + pos_; }
  [[gnu::always_inline]] void advance(std::size_t len) { pos_ += len; }
  // The next len bytes as a window of their own; this one moves past them.
  [[gnu::always_inline]] Reader take(std::size_t len) {
    Reader sub(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return sub;
  }

 private:
  const unsigned char* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// Replaces a value by another built in its place: no temporary to move from
// and destroy, which is most of the cost of filling a decoded tree.
template <typename T>
void place(Value* out, T&& x) {
  out->~Value();
  ::new (static_cast<void*>(out)) Value(std::forward<T>(x));
}

template <typename... Items>
[[gnu::cold, gnu::noinline]] void sayNow(log::Level level, const Items&... items) {
  log::write(level, log::join(items...));
}

// Writes a line of the decoding unless the codec is quiet; a line that is
// off costs a read of the level, inline (a cut per small read checks some).
template <typename... Items>
inline void say(const PacketBuffer::Options& options, log::Level level, const Items&... items) {
  if (!options.quiet && log::enabled(level)) [[unlikely]]
    sayNow(level, items...);
}

// The rate limit's time without a clock of the caller's: the coarse
// monotonic clock, milliseconds apart, a fraction of the fine one's cost to
// read, and the limit's windows are a second.
double coarseNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class Decoder {
 public:
  Decoder(const Protocol& protocol, const PacketBuffer::Options& options, engine::log::RateLimit& faults)
      : protocol_(protocol), options_(options), faults_(faults) {}

  // One body: the id, then the fields of the descriptor it names. Yields the
  // name, or nothing when the id has none; the record is always a record.
  std::optional<std::string_view> body(Reader r, int depth, Value* record) {
    std::uint32_t id = 0;
    if (!r.u32(&id)) {
      place(record, engine::Record{});
      fault(log::Level::Warning, "no id", [&] {
        return "[WARNING] PacketBuffer: a body of " + std::to_string(r.remaining()) + " bytes has no id; skipped";
      });
      return std::nullopt;
    }
    const IdLookup& known = lookupId(protocol_, id);
    const auto name = known.named ? std::optional<std::string_view>(known.name) : std::nullopt;
    if (options_.traceIds && depth == 0 && trace && trace->left == 0)
      ++trace->skipped;
    else if (options_.traceIds) {
      if (depth == 0 && trace) --trace->left;
      say(options_, log::Level::Debug, "read the cmd id: ", id, name ? *name : std::string_view("nil"));
    }
    if (!name) {
      place(record, engine::Record{});
      // One kind for every unknown id: a peer inventing ids gets no more lines.
      fault(log::Level::Error, "unknown id", [&] {
        std::string line = log::join("[ERROR]: get nil when attempt to get cmd id: ", id);
        if (options_.traceIds) line += "\n" + engine::backtraceText();
        return line;
      });
      return std::nullopt;
    }
    const Descriptor* d = known.descriptor;
    // A record of the same layout left from the last frame is filled again.
    if (!(d && d->keys && record->isRecord() && record->asRecord().sharedKeys() == d->keys.get()))
      place(record, d && d->keys ? engine::Record(d->keys) : engine::Record{});
    if (!d || d->rows.empty()) {
      if (!d) {
        fault(log::Level::Error, "no table", [&] {
          std::string line = "[ERROR] PacketBuffer: the table '" + std::to_string(id) + "' is nil or empty";
          if (options_.traceIds) line += "\n" + engine::backtraceText();
          return line;
        });
      }
      return name;
    }
    engine::Record& fields = record->asRecord();
    fields.reserve(d->rows.size());
    this->fields(*d, r, depth, fields);
    return name;
  }

  // The first fault of a kind is logged, then one a second with a count; a
  // line whose level is off costs nothing at all.
  // Out of line: the fault texts would otherwise swell every frame of the
  // field loop.
  template <typename Make>
  [[gnu::cold, gnu::noinline]] void fault(log::Level level, std::string_view kind, Make&& make) {
    if (options_.quiet || !log::enabled(level)) return;
    std::size_t held = 0;
    if (!faults_.admit(kind, now(), &held)) return;
    std::string line = make();
    if (held) line += " (" + std::to_string(held) + " more like it held back)";
    log::write(level, line);
  }
  template <typename Make>
  void fault(log::Level level, const char* kind, Make&& make) {
    if (!options_.quiet && log::enabled(level)) fault(level, std::string_view(kind), std::forward<Make>(make));
  }

 private:
  double now() const {
    return options_.clock ? options_.clock->now() : coarseNow();
  }

  // A record filled again keeps its first fields' values to decode into;
  // whatever of it this body does not fill is dropped on the way out.
  void fields(const Descriptor& d, Reader& r, int depth, engine::Record& record) {
    std::size_t filled = 0;
    fieldsFrom(d, r, depth, record, filled);
    record.truncate(filled);
  }

  void fieldsFrom(const Descriptor& d, Reader& r, int depth, engine::Record& record, std::size_t& filled) {
    // Fields take the shared names while none is missing; after a gap each
    // carries its own.
    bool shared = d.keys && d.uniqueNames;
    const bool planned = d.plan.size() == d.rows.size();
    Value scratch;  // a field of a layout whose names repeat, before set()
    for (std::size_t i = 0; i < d.rows.size(); ++i) {
      if (shared && planned) {
        i = quick(d, i, r, record);
        filled = i;
        if (i == d.rows.size()) break;
      }
      if (!one(d, i, r, depth, record, filled, shared, scratch)) return;
    }
    if (r.remaining() > 0)
      fault(log::Level::Warning, d.name + " after", [&] {
        return "[WARNING] PacketBuffer: " + d.name + " carries " + std::to_string(r.remaining()) +
               " bytes after its last field; skipped";
      });
  }

  // Decodes rows from i on while each field is exactly what an encoder
  // writes (its length word matches its value), where the general path
  // would give the same values and no line; yields the first row it left
  // to that path. A run of fixed-width scalars is checked against the bytes
  // once; each still has its own length word compared.
  static std::size_t quick(const Descriptor& d, std::size_t i, Reader& r, engine::Record& record) {
    using Kind = FieldOp::Kind;
    const unsigned char* p = r.here();
    std::size_t left = r.remaining();
    // Held here: stores through the values could otherwise be read as
    // changing the descriptor.
    const FieldOp* const plan = d.plan.data();
    const std::size_t n = d.plan.size();
    auto slot = [&](std::size_t at) -> Value& { return at < record.size() ? record.slot(at) : record.appendNext(); };
    while (i < n) {
      const FieldOp& op = plan[i];
      if (op.run) {
        if (left < op.runBytes) break;
        const std::size_t end = i + op.run;
        for (; i < end; ++i) {
          const FieldOp& f = plan[i];
          if (le32(p) != 2u + f.width) break;
          Value& v = slot(i);
          const unsigned char* x = p + 6;
          switch (f.kind) {
            case Kind::I32: place(&v, static_cast<std::int32_t>(le32(x))); break;
            case Kind::U32: place(&v, le32(x)); break;
            case Kind::I16: place(&v, static_cast<std::int16_t>(le16(x))); break;
            case Kind::U16: place(&v, le16(x)); break;
            default: place(&v, x[0]); break;
          }
          p += 6u + f.width;
          left -= 6u + f.width;
        }
        if (i < end) break;
        continue;
      }
      if (op.kind == Kind::Text) {
        if (left < 10) break;
        const std::uint64_t len = le32(p), text = le32(p + 6);
        if (len != 6 + text || len > left - 4) break;
        slot(i).setString(std::string_view(reinterpret_cast<const char*>(p + 10), text));
      } else if (op.kind == Kind::Numbers) {
        if (left < 8) break;
        const std::uint64_t len = le32(p), count = le16(p + 6);
        if (len != 4 + op.width * count || len > left - 4) break;
        Reader items(reinterpret_cast<const char*>(p + 6), len - 2);
        numberList(d.rows[i].type, items, &slot(i));
      } else {
        break;
      }
      const std::size_t used = 4 + static_cast<std::size_t>(le32(p));
      p += used;
      left -= used;
      ++i;
    }
    r.advance(static_cast<std::size_t>(p - r.here()));
    return i;
  }

  // One field by its row, every fault seen to; false when the body ends here.
  bool one(const Descriptor& d, std::size_t i, Reader& r, int depth, engine::Record& record, std::size_t& filled,
           bool& shared, Value& scratch) {
    const FieldRow& row = d.rows[i];
    if (r.remaining() == 0) {
      // A bare id is how a message without values is sent: nothing missing.
      if (d.hasHiddenRow && i == 0) return false;
      fault(log::Level::Warning, d.name + " ends " + row.name,
            [&] { return "[WARNING] PacketBuffer: " + d.name + " ends before field '" + row.name + "'"; });
      return false;
    }
    std::uint32_t len = 0;
    std::uint16_t tag = 0;
    if (!r.u32(&len) || len < 2 || len > r.remaining() || !r.u16(&tag)) {
      fault(log::Level::Warning, d.name + " length " + row.name, [&] {
        return "[WARNING] PacketBuffer: field '" + row.name + "' of " + d.name + " announces " +
               std::to_string(len) + " bytes where " + std::to_string(r.remaining()) + " remain; rest skipped";
      });
      return false;
    }
    Reader fr = r.take(len - 2);
    // Decoded in place when names are unique: no moves of the value.
    Value& v = shared ? (filled < record.size() ? record.slot(filled) : record.appendNext())
               : d.uniqueNames ? record.appendNull(row.name)
                               : scratch;
    bool ok = false;
    if (row.isArray())
      ok = array(row, fr, depth, &v);
    else if (!plain(row.type, fr, &v, &ok))
      ok = value(row, fr, depth, &v);
    if (!ok) {
      // Later fields carry their own names; what was left from the last
      // frame goes first, so they land where a fresh record has them.
      if (shared) record.truncate(filled);
      else if (d.uniqueNames) record.dropLast();
      shared = false;
      filled = std::numeric_limits<std::size_t>::max();  // nothing left to drop
      fault(log::Level::Warning, d.name + " fit " + row.name, [&] {
        return "[WARNING] PacketBuffer: field '" + row.name + "' of " + d.name + " does not fit its " +
               std::to_string(len - 2) + " bytes; dropped";
      });
      return true;
    }
    if (fr.remaining() > 0)
      fault(log::Level::Warning, d.name + " beyond " + row.name, [&] {
        return "[WARNING] PacketBuffer: field '" + row.name + "' of " + d.name + " has " +
               std::to_string(fr.remaining()) + " bytes beyond its value; skipped";
      });
    if (row.secret) noteSecretField(v);
    if (shared) ++filled;
    if (!d.uniqueNames) record.set(row.name, std::move(v));
    return true;
  }

  static void noteSecretField(const Value& v) {
    if (!v.isList()) return noteSecret(v);
    for (const Value& item : v.asList()) noteSecret(item);
  }

  // A list left from the last frame is filled again, unless it is far
  // larger than this one.
  static Value::List* refill(Value* out, std::uint16_t count, Value::List& fresh) {
    if (out->isList() && out->asList().capacity() <= 2 * std::size_t{count} + 16) return &out->asList();
    return &fresh;
  }

  // A list of whole numbers, its type decided once: false when the row's
  // type is no such number or the bytes do not hold the count.
  static bool numberList(WireType type, Reader& r, Value* out) {
    std::uint16_t count = 0;
    if (!r.u16(&count)) return false;
    Value::List fresh;
    Value::List* items = refill(out, count, fresh);
    auto numbers = [&]<typename Wire>(Wire) {
      items->clear();
      // Never more than the bytes could hold: a count is only a claim.
      const std::size_t room = std::min<std::size_t>(count, r.remaining());
      if (items->capacity() < room) items->reserve(room);
      return Decoder::numbers<Wire>(r, count, *items);
    };
    bool ok = false;
    switch (type) {
      case WireType::Int: ok = numbers(std::int32_t{}); break;
      case WireType::UInt: ok = numbers(std::uint32_t{}); break;
      case WireType::Short: ok = numbers(std::int16_t{}); break;
      case WireType::UShort: ok = numbers(std::uint16_t{}); break;
      case WireType::UByte: ok = numbers(std::uint8_t{}); break;
      default: return false;
    }
    if (!ok) return false;
    if (items == &fresh) place(out, std::move(fresh));
    return true;
  }

  bool array(const FieldRow& row, Reader& r, int depth, Value* out) {
    switch (row.type) {
      case WireType::Int:
      case WireType::UInt:
      case WireType::Short:
      case WireType::UShort:
      case WireType::UByte: return numberList(row.type, r, out);
      default: break;
    }
    std::uint16_t count = 0;
    if (!r.u16(&count)) return false;
    Value::List fresh;
    Value::List* items = refill(out, count, fresh);
    items->reserve(std::min<std::size_t>(count, r.remaining()));
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i)
      ok = value(row, r, depth, i < items->size() ? &(*items)[i] : &items->emplace_back());
    if (ok && items->size() > count) items->erase(items->begin() + count, items->end());
    if (!ok) return false;
    if (items == &fresh) place(out, std::move(fresh));
    return true;
  }

  template <typename Wire>
  static bool numbers(Reader& r, std::uint16_t count, Value::List& items) {
    const char* p = r.skip(sizeof(Wire) * std::size_t{count});
    if (!p) return false;
    for (std::uint16_t i = 0; i < count; ++i, p += sizeof(Wire)) {
      std::make_unsigned_t<Wire> u = 0;
      for (std::size_t k = 0; k < sizeof(Wire); ++k)
        u = static_cast<decltype(u)>(u | (static_cast<decltype(u)>(static_cast<unsigned char>(p[k])) << (8 * k)));
      items.emplace_back(static_cast<Wire>(u));
    }
    return true;
  }

  // The types read without a call, most fields: false when the type is
  // none of them, else whether the value fit.
  [[gnu::always_inline]] static bool plain(WireType type, Reader& r, Value* out, bool* ok) {
    std::uint8_t b = 0;
    std::uint16_t s = 0;
    std::uint32_t w = 0;
    const char* text = nullptr;
    switch (type) {
      case WireType::Int:
        if ((*ok = r.u32(&w))) place(out, static_cast<std::int32_t>(w));
        return true;
      case WireType::UInt:
        if ((*ok = r.u32(&w))) place(out, w);
        return true;
      case WireType::Short:
        if ((*ok = r.u16(&s))) place(out, static_cast<std::int16_t>(s));
        return true;
      case WireType::UShort:
        if ((*ok = r.u16(&s))) place(out, s);
        return true;
      case WireType::UByte:
        if ((*ok = r.u8(&b))) place(out, b);
        return true;
      case WireType::String:
        if ((*ok = r.u32(&w) && (text = r.skip(w)))) out->setString(std::string_view(text, w));
        return true;
      default: return false;
    }
  }

  bool value(const FieldRow& row, Reader& r, int depth, Value* out) {
    bool fit = false;
    if (plain(row.type, r, out, &fit)) return fit;
    std::uint8_t b = 0;
    std::uint32_t w = 0;
    switch (row.type) {
      case WireType::Byte:
        say(options_, log::Level::Error, kByteUnsupported);
        if (!r.u8(&b)) return false;
        place(out, static_cast<std::int8_t>(b));
        return true;
      case WireType::Struct: {
        if (!r.u32(&w) || w > r.remaining()) return false;
        Reader sr = r.take(w);
        if (depth + 1 > options_.maxDepth) {
          fault(log::Level::Warning, "deep " + row.name, [&] {
            return "[WARNING] PacketBuffer: structures nested deeper than " + std::to_string(options_.maxDepth) +
                   "; field '" + row.name + "' left empty";
          });
          place(out, engine::Record{});
          return true;
        }
        // The id on the wire, not the row's type, picks the descriptor.
        body(sr, depth + 1, out);
        return true;
      }
      default: break;
    }
    return false;
  }

  const Protocol& protocol_;
  const PacketBuffer::Options& options_;
  engine::log::RateLimit& faults_;

 public:
  // The ids a cut's frames may still trace; those past it are counted.
  PacketBuffer::TraceBudget* trace = nullptr;
};

}  // namespace

PacketBuffer::PacketBuffer(const Protocol& protocol) : PacketBuffer(protocol, Options{}) {}

PacketBuffer::PacketBuffer(const Protocol& protocol, Options options) : protocol_(protocol), options_(options) {}

void PacketBuffer::init() {
  std::string().swap(pending_);
  backlog_ = false;
  quickBelow_ = 0;
  quickHeld_ = 0;
}

std::optional<std::string> PacketBuffer::createPacket(std::string_view name, const Value::List& values) const {
  return makePacket(name, values, true);
}

std::optional<std::string> PacketBuffer::makePacket(std::string_view name, const Value::List& values,
                                                    bool writeLength) const {
  Encoder enc(protocol_, options_.maxDepth, name);
  const auto [d, id] = lookupName(protocol_, name);
  if (!id) {
    enc.fail("no id");
    return std::nullopt;
  }
  if (writeLength) enc.u32(0);
  if (values.empty()) {
    enc.u32(*id);
  } else {
    if (!d) {
      enc.fail("no descriptor");
      return std::nullopt;
    }
    enc.expect(64 + 16 * d->rows.size());
    if (!enc.body(*d, *id, values, 0)) return std::nullopt;
  }
  std::string& out = enc.out();
  if (writeLength) {
    std::size_t n = out.size() - 4;
    if (n > options_.maxFrameBytes) {
      enc.fail("frame of " + std::to_string(n) + " bytes exceeds the limit");
      return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  return std::move(out);
}

// Filled in place: a slice built beside and copied in is read back before its
// narrow stores have landed, a stall on every frame.
[[gnu::always_inline]] inline void PacketBuffer::addFrame(std::uint32_t length, const char* body) {
  FrameSlice& f = cut_.frames.emplace_back();
  f.length = length;
  f.id = le32(body);
  f.body = std::string_view(body, length);
}

const CutResult& PacketBuffer::cutFrames(std::string_view bytes, std::size_t maxFrames) {
  // A frame past the warning size had its warning decided; its last read
  // counts as held back, as every read of it after that.
  const std::size_t decided = quickHeld_;
  quickBelow_ = 0;
  quickHeld_ = 0;
  cut_.frames.clear();
  cut_.protocolError = false;
  cut_.error.clear();
  cut_.more = false;
  maxFrames = std::max<std::size_t>(maxFrames, 1);
  trace_ = TraceBudget{};
  if (decided)
    fullHeld_ += decided;
  else if (pending_.size() + bytes.size() >= kWarnBufferBytes)
    warnFullBuffer();
  const std::uint32_t maxFrame = options_.maxFrameBytes;
  auto badLength = [&](std::uint32_t n) -> const CutResult& {
    cut_.protocolError = true;
    cut_.error = "frame length " + std::to_string(n) + " out of range";
    say(options_, log::Level::Error, "PacketBuffer: frame length out of range, stream dropped: ", n);
    init();
    return cut_;
  };

  // Frames an earlier cut left whole go first, the new bytes behind them;
  // only a flood gets here, so the copy is no cost to the common read.
  if (backlog_) {
    backlog_ = false;
    joined_.swap(pending_);
    pending_.clear();
    joined_.append(bytes);
    bytes = joined_;
  } else if (!pending_.empty()) {
    // First the frame begun in an earlier read: only its missing bytes are copied.
    if (pending_.size() < 4) {
      const std::size_t take = std::min(bytes.size(), 4 - pending_.size());
      pending_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (pending_.size() < 4) return cut_;
    }
    const std::uint32_t n = le32(pending_.data());
    if (n < 4 || n > maxFrame) return badLength(n);
    const std::size_t want = 4 + static_cast<std::size_t>(n);
    const std::size_t take = std::min(bytes.size(), want - pending_.size());
    pending_.append(bytes.data(), take);
    bytes.remove_prefix(take);
    if (pending_.size() < want) {
      // The wait's line, as every incomplete frame has.
      say(options_, log::Level::Debug, "self._buf:getAvailable() < __totalLen");
      armQuickPath();
      return cut_;
    }
    joined_.swap(pending_);
    pending_.clear();
    addFrame(n, joined_.data() + 4);
  }
  // A frame is whole, wrong, or not yet complete; the first two are taken.
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  bool full = false;
  while (size - pos >= 4) {
    if (cut_.frames.size() >= maxFrames) [[unlikely]] {
      full = true;
      break;
    }
    const std::uint32_t n = le32(data + pos);
    if (n < 4 || n > maxFrame) [[unlikely]]
      return badLength(n);
    if (size - pos - 4 < n) {
      say(options_, log::Level::Debug, "self._buf:getAvailable() < __totalLen");
      break;
    }
    addFrame(n, data + pos + 4);
    pos += 4 + static_cast<std::size_t>(n);
  }
  if (pos < size) pending_.append(data + pos, size - pos);
  if (full && pending_.size() >= 4) {
    // A whole frame (or a length that no frame can have) waits: the next cut
    // takes it before anything read later.
    const std::uint32_t n = le32(pending_.data());
    backlog_ = n < 4 || n > maxFrame || pending_.size() - 4 >= n;
  }
  cut_.more = backlog_;
  if (!backlog_) armQuickPath();
  return cut_;
}

void PacketBuffer::warnFullBuffer() {
  if (options_.quiet || !log::enabled(log::Level::Warning)) return;
  // First, then at most once a second with the count, as every fault.
  const double now = options_.clock ? options_.clock->now() : coarseNow();
  if (now - fullWarnedAt_ < 1.0) {
    ++fullHeld_;
    return;
  }
  std::string line = "[WARNING]: Packet buffer len is over 500!!";
  if (fullHeld_) line += " (" + std::to_string(fullHeld_) + " more like it held back)";
  fullWarnedAt_ = now;
  fullHeld_ = 0;
  log::write(log::Level::Warning, line);
}

void PacketBuffer::armQuickPath() {
  if (pending_.size() < 4) return;
  const std::uint32_t n = le32(pending_.data());
  if (n < 4 || n > options_.maxFrameBytes) return;
  const std::size_t end = 4 + static_cast<std::size_t>(n);
  if (pending_.size() < kWarnBufferBytes) {
    // The read that crosses the warning size goes the whole way, to the clock.
    quickBelow_ = std::min(end, kWarnBufferBytes);
    return;
  }
  // This frame's warning was decided by the cut that got here: the rest of
  // its reads count as held back, as they would within the second.
  quickBelow_ = end;
  quickHeld_ = !options_.quiet && log::enabled(log::Level::Warning) ? 1 : 0;
}

std::optional<DecodedMessage> PacketBuffer::decode(const FrameSlice& frame) const {
  Decoder dec(protocol_, options_, faults_);
  dec.trace = &trace_;
  Value record;
  auto name = dec.body(Reader(frame.body.data(), frame.body.size()), 0, &record);
  if (!name) return std::nullopt;
  return DecodedMessage{std::string(*name), std::move(record)};
}

bool PacketBuffer::decodeInto(const FrameSlice& frame, DecodedMessage& message) const {
  Decoder dec(protocol_, options_, faults_);
  dec.trace = &trace_;
  auto name = dec.body(Reader(frame.body.data(), frame.body.size()), 0, &message.msgs);
  if (!name) {
    message.id.clear();
    return false;
  }
  if (message.id != *name) message.id.assign(*name);  // mostly the last frame's
  return true;
}

ParseResult PacketBuffer::parsePackets(std::string_view bytes) {
  ParseResult result;
  const CutResult& frames = cut(bytes);
  result.messages.reserve(frames.frames.size());
  Decoder dec(protocol_, options_, faults_);
  for (const FrameSlice& f : frames.frames) {
    // Decoded where it is kept: nothing moved.
    DecodedMessage& m = result.messages.emplace_back();
    if (auto name = dec.body(Reader(f.body.data(), f.body.size()), 0, &m.msgs))
      m.id.assign(*name);
    else
      result.messages.pop_back();
  }
  result.protocolError = frames.protocolError;
  result.error = frames.error;
  return result;
}

std::vector<DecodedMessage> PacketBuffer::parseByteStringPackets(std::string_view bytes) const {
  return parsePacketsEx(bytes, bytes.size());
}

std::vector<DecodedMessage> PacketBuffer::parsePacketsEx(std::string_view bytes, std::size_t length) const {
  std::vector<DecodedMessage> out;
  Decoder dec(protocol_, options_, faults_);
  if (bytes.size() >= kWarnBufferBytes)
    dec.fault(log::Level::Warning, "buffer over 500",
              [] { return std::string("[WARNING]: Packet buffer len is over 500!!"); });
  if (bytes.size() < 4) return out;
  if (length > bytes.size()) {
    dec.fault(log::Level::Warning, "relay length", [&] {
      return "[WARNING] PacketBuffer: relay body of " + std::to_string(bytes.size()) + " bytes announced as " +
             std::to_string(length);
    });
    length = bytes.size();
  }
  Value record;
  if (auto name = dec.body(Reader(bytes.data(), length), 0, &record))
    out.push_back({std::string(*name), std::move(record)});
  if (bytes.size() - length >= 4) say(options_, log::Level::Debug, "_buf:getAvailable() < __totalLen");
  return out;
}

std::string PacketBuffer::toString(std::string_view buffer) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(buffer.size() * 3);
  for (unsigned char c : buffer) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

}  // namespace hall
