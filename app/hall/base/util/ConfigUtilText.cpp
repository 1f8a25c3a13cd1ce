// Text helpers of ConfigUtil.h: code pages, RSA, splitting, CSV and JSON.
#include <iconv.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"

namespace hall {

namespace {

// iconv with a replacement for every input sequence it cannot take.
std::string convert(std::string_view in, const char* to, const char* from, std::string_view replacement) {
  // Throughout the loop src and srcLeft mark what is still to convert. iconv moves them past what
  // it took, so each pass resumes where the last one stopped.
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw DesignError(std::string("no converter ") + from + " -> " + to);
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, ::iconv_close);
  std::string out;
  // A two-byte GBK character usually becomes three bytes in UTF-8, hence the factor 3/2. It is
  // only a first guess, as the string can still grow.
  out.reserve(in.size() * 3 / 2 + 4);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Saved at once, because append may allocate and change errno.
    int err = errno;
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r != static_cast<std::size_t>(-1)) break;
    // The buffer was full. Its content is already in out, so the next pass goes on with an empty
    // buffer.
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL: replace the bad sequence and go on after it. A UTF-8
    // source skips the whole (possibly valid but unmappable) character.
    std::size_t skip = 1;
    if (std::string_view(from) == "UTF-8") {
      auto lead = static_cast<unsigned char>(*src);
      // The lead byte tells the length: F0 9F 98 80 is skipped as four bytes and gives one
      // replacement, not four.
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      for (std::size_t k = 1; k < skip; ++k) {
        // A sequence cut short is skipped only up to the first byte that does not continue it, so
        // E4 B8 followed by "a" skips two bytes and keeps the "a".
        if (k >= srcLeft || (static_cast<unsigned char>(src[k]) & 0xC0) != 0x80) {
          skip = k;
          break;
        }
      }
    }
    skip = std::min(skip, srcLeft);
    out.append(replacement);
    src += skip;
    srcLeft -= skip;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
  }
  return out;
}

std::string base64(const unsigned char* data, std::size_t n) {
  // Four characters for each started group of three bytes: 128 bytes make 43 groups, so 172
  // characters. The NUL that EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((n + 2) / 3), '\0');
  int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::optional<std::string> unbase64(std::string_view text) {
  std::string clean;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ') clean.push_back(c);
  if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
  std::string out(clean.size() / 4 * 3, '\0');
  int len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (len < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes, so one byte is cut for each "=". Left in
  // place, they would follow the DER data.
  std::size_t pad = clean.ends_with("==") ? 2 : clean.ends_with('=') ? 1 : 0;
  out.resize(static_cast<std::size_t>(len) - pad);
  return out;
}

}  // namespace

std::string A2U(std::string_view gbk) { return convert(gbk, "UTF-8", "GBK", "\xEF\xBF\xBD"); }

std::string U2A(std::string_view utf8) { return convert(utf8, "GBK", "UTF-8", "?"); }

std::optional<std::string> U2R(std::string_view text, std::string_view publicKeyBase64) {
  if (publicKeyBase64.empty()) {
    engine::log::error("[ERROR]: get nil when attempt to get RsaPublicKey!");
    return std::nullopt;
  }
  auto der = unbase64(publicKeyBase64);
  const auto* p = der ? reinterpret_cast<const unsigned char*>(der->data()) : nullptr;
  // Text that is not base64 leaves p null and text that is no key makes d2i_PUBKEY fail; both end
  // in the same null test. The call advances p, which is not used afterwards.
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      p ? d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())) : nullptr, EVP_PKEY_free);
  if (!key) {
    engine::log::error("RsaPublicKey is not a usable public key");
    return std::nullopt;
  }
  std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                              EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
    return std::nullopt;
  const std::size_t blockOut = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
  const std::size_t blockIn = blockOut - 11;  // PKCS#1 v1.5 overhead
  std::string cipher;
  std::size_t pos = 0;
  // With a 1024-bit key blockOut is 128 and blockIn 117, so 300 bytes go as 117, 117 and 66 and
  // give 384 cipher bytes. The test stands at the end so that an empty text still makes one block.
  do {
    std::size_t n = std::min(blockIn, text.size() - pos);
    // Holds the room on entry and the written length on return, so it is set anew for each block.
    std::size_t outLen = blockOut;
    std::string block(blockOut, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(block.data()), &outLen,
                         reinterpret_cast<const unsigned char*>(text.data() + pos), n) <= 0)
      return std::nullopt;
    cipher.append(block.data(), outLen);
    pos += n;
  } while (pos < text.size());
  return base64(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size());
}

std::vector<std::string> strSplit(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    // Skipping separators first is what prevents empty pieces: in "a,,b" the second search starts
    // at the first comma and lands on "b".
    i = text.find_first_not_of(separators, i);
    if (i == std::string_view::npos) break;
    std::size_t j = text.find_first_of(separators, i);
    if (j == std::string_view::npos) j = text.size();
    pieces.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return pieces;
}

std::string escapeCSV(std::string_view text) {
  // Text without a comma or quote stays as it is. Otherwise it is wrapped and each inner quote
  // doubled, so say "hi" becomes "say ""hi""".
  if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string toCSV(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += escapeCSV(items[i]);
  }
  return out;
}

namespace {

// Fields of one CSV line; quoted fields lose their quotes and "" becomes ".
std::vector<std::string> csvFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  // Each pass reads one field, starting at pos. After a trailing comma pos equals the line's size
  // and the unquoted branch adds a last empty field, so "3," gives "3" and "".
  while (true) {
    std::string field;
    if (pos < line.size() && line[pos] == '"') {
      std::size_t i = pos + 1;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          closed = true;
          break;
        }
        field += line[i++];
      }
      if (!closed) throw DesignError("unmatched \"");
      // The search for the comma starts after the closing quote, so any text between the two is
      // dropped.
      std::size_t comma = line.find(',', i + 1);
      fields.push_back(std::move(field));
      if (comma == std::string_view::npos) return fields;
      pos = comma + 1;
    } else {
      std::size_t comma = line.find(',', pos);
      if (comma == std::string_view::npos) {
        fields.emplace_back(line.substr(pos));
        return fields;
      }
      fields.emplace_back(line.substr(pos, comma - pos));
      pos = comma + 1;
    }
  }
}

}  // namespace

std::vector<engine::Value> fromCSV(std::string_view text) {
  // Splitting drops blank lines, so the titles are the second line that has text, and the number
  // in the error below counts such lines only.
  std::vector<std::string> lines = strSplit(text, "\r\n");
  std::vector<engine::Value> records;
  if (lines.size() < 2) return records;
  std::vector<std::string> titles;
  // Titles go through strSplit as well, so a doubled comma leaves no empty title:
  // "id:int,,name:string" gives id and name.
  for (std::string& title : strSplit(lines[1], ",")) titles.push_back(title.substr(0, title.find(':')));
  for (std::size_t n = 2; n < lines.size(); ++n) {
    std::vector<std::string> fields = csvFields(lines[n]);
    if (fields.size() > titles.size())
      throw DesignError("CSV line " + std::to_string(n + 1) + " has more fields than titles");
    engine::Record record;
    // The line is split while still in GBK, whose second bytes start at 0x40 and so cannot be
    // mistaken for a comma or quote. A short line leaves its remaining titles unset.
    for (std::size_t i = 0; i < fields.size(); ++i) record.set(titles[i], A2U(fields[i]));
    records.emplace_back(std::move(record));
  }
  return records;
}

std::optional<engine::Value> fromJson(std::string_view text) { return jsonValue(text).orThrow(); }

std::optional<engine::Value> fromJson(const engine::Value& value) { return jsonValue(value).orThrow(); }

DesignResult<engine::Value> jsonValue(std::string_view text) {
  // An empty text is absent without a reason, so fromJson does not throw for it.
  if (text.empty()) return std::nullopt;
  std::string error;
  auto value = engine::Value::parseJson(text, &error);
  if (!value) return DesignResult<engine::Value>::broken("malformed JSON: " + error);
  return std::move(*value);
}

DesignResult<engine::Value> jsonValue(const engine::Value& value) {
  if (!value.isString()) return std::nullopt;
  return jsonValue(std::string_view(value.asString()));
}

std::string toJson(const engine::Value& value) { return value.dump(); }

void loadRes2Table(std::map<std::string, std::string>& out, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    std::string key;
    bool inRun = false;
    for (char c : name) {
      bool sep = c == 'd' || c == '.';
      if (sep && !inRun) key += '_';
      if (!sep) key += c;
      inRun = sep;
    }
    // Paths that reduce to the same key overwrite each other and the last one stays: "ba.png" and
    // "bad.png" both give "ba_png".
    out[key] = path;
  }
}

}  // namespace hall
