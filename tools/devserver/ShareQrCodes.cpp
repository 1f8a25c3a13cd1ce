// The hall's QR codes: CS_C2H_GenQRCode_Req {m_strParam: {"sidelen",
// "UserId", "url"}} answered with 0 and the JSON text of an image address on
// the web server, where a PNG of the url's QR code waits.
#include <SDL.h>
#include <SDL_image.h>
#include <qrencode.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tools/devserver/ShareWorld.h"

namespace devserver {

using engine::Value;

// Draws the text as a black on white QR code and returns the PNG bytes, or an empty string if
// encoding or writing fails. side is a minimum: a code with more modules than side comes out
// larger.
std::string ShareWorld::qrPng(const std::string& text, int side) {
  // Version 0 lets the library pick the smallest size that fits. 8-bit mode and the last argument
  // keep upper and lower case apart, which links need.
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                  QRcode_free);
  if (!code) return {};
  const int modules = code->width + 2 * kQrBorder;
  // Whole pixels per module keep the edges sharp. With 33 modules and side 150 the scale is 4, the
  // code takes 132 pixels and the other 18 are split 9 to each side. With side 21 the scale would
  // be 0, so it is raised to 1 and the image grows to 33.
  const int scale = std::max(1, side / modules);
  const int size = std::max(side, modules * scale);
  const int margin = (size - modules * scale) / 2 + kQrBorder * scale;
  // Filled with opaque white, so just the dark modules need drawing and alpha is left alone.
  std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 255);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) {
      // The lowest bit of a module byte is its colour. The other bits describe its role in the
      // code.
      if (!(code->data[y * code->width + x] & 1)) continue;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          std::uint8_t* p = &rgba[(std::size_t(margin + y * scale + dy) * size + margin + x * scale + dx) * 4];
          p[0] = p[1] = p[2] = 0;
        }
    }
  // The surface borrows the pixels, so rgba must stay alive and unresized until it is freed.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return {};
  std::string out(rgba.size() + 4096, '\0');
  SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
  // The 0 leaves the stream open, because its position is read next to learn the PNG's length.
  const bool ok = rw && IMG_SavePNG_RW(surface, rw, 0) == 0;
  const Sint64 written = rw ? SDL_RWtell(rw) : 0;
  if (rw) SDL_RWclose(rw);
  SDL_FreeSurface(surface);
  if (!ok || written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

void ShareWorld::serveQrCodes(HttpDevServer& web) {
  {
    // The lock covers the two fields and is released before the handler is registered. web is kept
    // as a pointer and must outlive the requests.
    std::lock_guard lock(mutex_);
    web_ = &web;
    webBase_ = web.url();
  }
  server_.hall().on("CS_C2H_GenQRCode_Req").answer([this](const Received& r) { return qrCode(r); });
}

void ShareWorld::setQrScript(QrScript script) {
  std::lock_guard lock(mutex_);
  qrScript_ = script;
}

std::string ShareWorld::lastQrPath() const {
  std::lock_guard lock(mutex_);
  return lastQrPath_;
}

Answer ShareWorld::qrCode(const Received& r) {
  auto ack = [](std::int64_t result, const std::string& text) {
    return Answer{{{"CS_H2C_GenQRCode_Ack", Value::record({{"m_nResult", result}, {"m_strQRCode", text}})}}};
  };
  std::optional<Value> param = Value::parseJson(r.msgs.getString("m_strParam"));
  // A parameter that is no JSON, or has no string url, gives an empty url and is answered with -1
  // below.
  const std::string url = param && (*param)["url"].isString() ? (*param)["url"].asString() : "";
  const std::int64_t side = param ? param->getInt("sidelen", 150) : 150;
  std::lock_guard lock(mutex_);
  if (!web_ || url.empty()) return ack(-1, "");
  switch (qrScript_) {
    case QrScript::Refused:
      return ack(kQrRefused, "");
    case QrScript::NotString:
      return ack(0, Value::record({{"url", url}}).dump());
    default:
      break;
  }
  const std::string path = std::string(HttpDevServer::kImagePrefix) + "qr/" + std::to_string(++qrServed_) + ".png";
  // Clamped before narrowing to int: 5 becomes 21, the module count of the smallest QR code, and
  // 5000 becomes 1024.
  web_->setImage(path, qrPng(url, static_cast<int>(std::clamp<std::int64_t>(side, 21, 1024))));
  // The real PNG is stored even when a fault is laid over it, so clearing the fault later makes
  // the same path deliver it.
  if (qrScript_ == QrScript::NotFound) web_->setImageFault(path, ImageFault::NotFound);
  if (qrScript_ == QrScript::NotImage) web_->setImageFault(path, ImageFault::NotImage);
  if (qrScript_ == QrScript::Silence) web_->setImageFault(path, ImageFault::Silence);
  lastQrPath_ = path;
  return ack(0, Value(webBase_ + path).dump());
}

}  // namespace devserver
