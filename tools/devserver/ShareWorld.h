#pragma once
// The hall server's share side: details of share ids 1-7 (a name, a reward
// list and a scheme of share ways), reward submits that answer 0 until a
// share's rewards are used up and -1 from then on, the promote-for-gold
// list, and the phone-credit data with its submit (0 once, then -1).
// With a web server it also answers CS_C2H_GenQRCode_Req: a QR code of the
// request's "url" drawn with libqrencode, served as a PNG under "/img/qr/".
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tools/devserver/DevServer.h"
#include "tools/devserver/HttpDevServer.h"

namespace devserver {

class ShareWorld {
 public:
  static constexpr std::int64_t kRewardsPerShare = 1;

  explicit ShareWorld(DevServer& server);
  ShareWorld(const ShareWorld&) = delete;
  ShareWorld& operator=(const ShareWorld&) = delete;

  // Rewards given so far for a share id.
  std::int64_t completed(std::int64_t shareId) const;

  // --- QR codes (ShareQrCodes.cpp) --------------------------------------------
  static constexpr std::int64_t kQrRefused = -3;
  static constexpr int kQrBorder = 4;  // modules of quiet zone around the code
  // What the next QR requests get: the image; -3; an address that is not a
  // JSON string; an address whose image answers 404, a body that is not an
  // image, or nothing.
  enum class QrScript { Image, Refused, NotString, NotFound, NotImage, Silence };
  // Starts answering QR requests with images on web (started: its address
  // goes into the answers).
  void serveQrCodes(HttpDevServer& web);
  void setQrScript(QrScript script);
  // The image path of the newest QR answer ("" before the first).
  std::string lastQrPath() const;
  // A PNG of side x side pixels (at least) showing text as a QR code, black
  // modules on white; "" when text cannot be encoded.
  static std::string qrPng(const std::string& text, int side);

 private:
  Answer detail(const Received& r);
  Answer submit(const Received& r);
  Answer phoneSubmit();
  engine::Value detailFields(std::int64_t shareId) const;
  Answer qrCode(const Received& r);

  DevServer& server_;
  mutable std::mutex mutex_;
  std::map<std::int64_t, std::int64_t> completed_;
  bool phoneRewarded_ = false;
  HttpDevServer* web_ = nullptr;
  std::string webBase_;
  QrScript qrScript_ = QrScript::Image;
  std::int64_t qrServed_ = 0;
  std::string lastQrPath_;
};

}  // namespace devserver
