#pragma once
// ShareQRcodeController (g_ShareQRcodeController): the player's share
// picture, the share background with a QR code of the player's short
// invitation link. After each account-data notice checkQRCode() decides
// whether the picture must be rebuilt; a rebuild is one attempt:
//
//   GET <shortener>/short_url/shorten.json   the short link
//   CS_C2H_GenQRCode_Req / _Ack              the QR image's address
//   NetSprite download                       the QR image
//   ShareImageCompositor                     the JPEG share picture
//
// and the paths land in the preferences ("QRcodeShortLink"<id>,
// "erweima", "QRcodeImgPath"<id>, "QRshareImg"<id>, "fep_share_img_18yuan").
// One attempt runs at a time for all accounts; an attempt that fails before
// the picture is written keeps the controller busy until the next run, so
// nothing is retried. An attempt files everything under the account it
// started with. An acknowledgement nobody waits for is dropped, and only an
// http or https QR address is fetched.
//
// Made once by the login controller and kept for the run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/HttpUtil.h"
#include "app/hall/base/network/NetMsgCallbacks.h"
#include "engine/base/Value.h"

namespace engine {
class FileUtils;
struct HttpResponse;
}  // namespace engine

namespace hall {

class NetSprite;
struct AppContext;

class ShareQRcodeController {
 public:
  static constexpr std::string_view kModule = "app.hall.share.control.ShareQRcodeController";
  static constexpr std::string_view kBackground = "ui/share/share_img_18yuan.jpg";
  static constexpr std::string_view kShortPath = "/short_url/shorten.json";
  static constexpr std::string_view kShareFolder = "shareBigImgPath/";
  static constexpr std::int64_t kSideLength = 150;
  static constexpr int kLinkRow = 19;
  // A link this short is a placeholder, not a link.
  static constexpr std::size_t kMinLinkLength = 3;
  // The shortener's replies are small.
  static constexpr std::int64_t kMaxReplyBytes = 64 * 1024;

  static constexpr std::string_view kShortLinkKey = "QRcodeShortLink", kQrFileKey = "erweima",
                                    kQrPathKey = "QRcodeImgPath", kShareImgKey = "QRshareImg",
                                    kBackgroundMd5Key = "fep_share_img_18yuan";

  // The URL shortener: its base address (https unless loopback) and app key.
  struct Settings {
    std::string base;
    std::string appKey;
    HttpSettings http;  // the time-outs of every web request
  };
  // "shortUrl": {"base", "appKey"} of the web endpoint settings, with
  // their time-outs; empty fields (with a log line) when absent.
  static Settings loadSettings(const engine::FileUtils& files);

  ShareQRcodeController(AppContext& ctx, Settings settings);
  ~ShareQRcodeController();
  ShareQRcodeController(const ShareQRcodeController&) = delete;
  ShareQRcodeController& operator=(const ShareQRcodeController&) = delete;

  void checkQRCode();
  void ReqShareQRCode();
  void getQRCodeAck(const std::string& messageName, const engine::Value& fields);
  bool isQRcodeExist() const;
  bool checkFileMd5() const;
  // The on-device road through a web view; this desktop has none, so after
  // the short link nothing further happens.
  void getShareLink();
  void copyFile();

  bool isDownload() const { return isDownload_; }
  const std::string& shortLink() const { return m_sUrlShort; }

  // Letters, digits, ".", "-" and the space stay ("+" for the space);
  // every other byte becomes %XX in upper case.
  static std::string urlEncode(std::string_view text);
  // The invitation link template for a product: row 19 of VjoShareCfg3
  // for products 103 and 248, else of VjoShareCfg2.
  static std::string_view linkTable(std::int64_t productId);

 private:
  struct HandlerRecord {
    const void* owner;
    std::string messageName;
  };
  void addNetMsgHandler(const void* owner, std::string_view messageName, NetHandler handler);
  void onUrlShortGet(int index, std::int64_t accountId,
                     std::function<void(const std::string& shortLink)> continuation);
  void onHttpGet(const std::string& address, std::function<void(const engine::HttpResponse&, int)> callback,
                 int index);
  void downloadQRCode(const std::string& address);
  void downloadQRcodeCallBack(bool ok, const std::string& path);
  void creatShareImg(const std::string& path);
  void shareTimeline(bool ok, const std::string& fullPath);

  std::string key(std::string_view name, std::int64_t accountId) const;
  std::string imageCacheFolder() const;
  std::string backgroundPath() const;
  std::string backgroundMd5() const;
  std::string preference(std::string_view key) const;
  void store(std::string_view key, std::string_view value);
  void end(std::string_view why);

  AppContext& ctx_;
  Settings settings_;
  bool isDownload_ = false;
  std::shared_ptr<NetSprite> QRcode;
  std::string m_sUrlShort;
  std::vector<HandlerRecord> m_tNetMsgHandlerSwitch;
  // The account the attempt under way files its results under.
  std::int64_t attemptAccount_ = 0;
  bool waitingForAck_ = false;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  NetMsgOwner netOwner_;  // last: its registrations go first
};

}  // namespace hall
