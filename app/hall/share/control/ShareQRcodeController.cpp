/*
 * Makes a player's share picture in a chain of asynchronous steps: an invitation link from the
 * design tables is shortened over HTTP, the hall is asked for a QR code of the short link, the
 * image it names is downloaded and composed onto the background, and the resulting path is stored
 * per account. checkQRCode starts the chain when the stored picture is missing or outdated. One
 * attempt runs at a time, guarded by isDownload_, which shareTimeline clears. A failing step goes
 * to end(), which leaves that flag set.
 */
#include "app/hall/share/control/ShareQRcodeController.h"

#include <cctype>

#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/ConnectManager.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/Md5.h"
#include "app/hall/share/control/ShareImageCompositor.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "native/NativeBridge.h"

namespace hall {

using engine::Value;

namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
constexpr std::string_view kAck = "CS_H2C_GenQRCode_Ack";
constexpr std::string_view kReq = "CS_C2H_GenQRCode_Req";

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, or the loop would not end.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The comparison is case-sensitive, so a scheme in capitals is refused.
bool webAddress(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

ShareQRcodeController::Settings ShareQRcodeController::loadSettings(const engine::FileUtils& files) {
  const Value all = HttpUrl::loadSettings(files);
  Settings s;
  s.http = HttpSettings::fromValue(all);
  const Value& shortUrl = all["shortUrl"];
  s.base = shortUrl.getString("base");
  s.appKey = shortUrl.getString("appKey");
  // Missing values bring only a warning; the controller can still be built from these settings.
  if (s.base.empty() || s.appKey.empty())
    engine::log::warn("ShareQRcodeController: no \"shortUrl\" base and app key in the web settings");
  return s;
}

ShareQRcodeController::ShareQRcodeController(AppContext& ctx, Settings settings)
    : ctx_(ctx), settings_(std::move(settings)) {
  // Listening starts with the controller, before any request, so an acknowledgement cannot come
  // ahead of its handler. waitingForAck_ decides whether it counts.
  addNetMsgHandler(this, kAck, [this](const std::string& name, const Value& msg, std::int64_t) {
    getQRCodeAck(name, msg);
  });
}

ShareQRcodeController::~ShareQRcodeController() {
  // Scheduled steps capture this, so they must go with it. HTTP and image callbacks are held off
  // by the alive_ token instead.
  if (ctx_.director) ctx_.director->scheduler().unscheduleAllFor(this);
}

void ShareQRcodeController::addNetMsgHandler(const void* owner, std::string_view messageName, NetHandler handler) {
  if (!owner || messageName.empty() || !handler) return;
  // A repeated pair of owner and message is ignored, so one message is not handled twice for the
  // same owner.
  for (const HandlerRecord& r : m_tNetMsgHandlerSwitch)
    if (r.owner == owner && r.messageName == messageName) return;
  // Nothing is recorded on this path, so the same registration can be tried again later.
  if (!ctx_.network) {
    engine::log::warn("ShareQRcodeController: no network; not listening for", messageName);
    return;
  }
  ctx_.network->dispatcher().registerNetMsgCallback(netOwner_, ConnectionId(kLobby), messageName, std::move(handler));
  m_tNetMsgHandlerSwitch.push_back({owner, std::string(messageName)});
}

// --- what is sent and waited for ------------------------------------------

void ShareQRcodeController::ReqShareQRCode() {
  if (isDownload_) {
    engine::log::print("ShareQRcodeController: an attempt is under way; no second one");
    return;
  }
  isDownload_ = true;
  // The account is fixed for the whole attempt, so the results are stored under the player who
  // started it even if another one is current by then.
  attemptAccount_ = ctx_.player.getAccountID();
  onUrlShortGet(1, attemptAccount_, [this](const std::string& shortLink) {
    if (shortLink.size() <= kMinLinkLength) return end("the short link is too short");
    if (!ctx_.network) return end("no hall connection");
    const std::string param =
        Value::record({{"sidelen", kSideLength}, {"UserId", attemptAccount_}, {"url", shortLink}}).dump();
    // Set before sending, so that an acknowledgement arriving at once is not dropped. The
    // parameters travel as one JSON text inside a list.
    waitingForAck_ = true;
    (void)ctx_.network->connections().send2Server(kLobby, kReq, {Value(param)});
  });
}

void ShareQRcodeController::getQRCodeAck(const std::string&, const Value& fields) {
  if (!waitingForAck_) {
    engine::log::print("ShareQRcodeController: an acknowledgement nobody asked for is dropped");
    return;
  }
  // Cleared before the checks, so a second acknowledgement is dropped whatever the first one said.
  waitingForAck_ = false;
  // A missing result reads as -1 and therefore counts as a failure.
  const std::int64_t result = fields.getInt("m_nResult", -1);
  if (result != 0) return end("the hall answered " + std::to_string(result));
  // The field is JSON text in its own right: the address must stand in quotes inside the string,
  // and other JSON types are refused.
  std::optional<Value> address = Value::parseJson(fields.getString("m_strQRCode"));
  if (!address || !address->isString() || address->asString().empty())
    return end("the QR address is not a JSON string");
  if (!webAddress(address->asString())) return end("the QR address is not an http or https address");
  downloadQRCode(address->asString());
}

// --- the steps of an attempt ----------------------------------------------

std::string_view ShareQRcodeController::linkTable(std::int64_t productId) {
  // An unset product id arrives here as 0 and so takes VjoShareCfg2.
  return productId == 103 || productId == 248 ? "VjoShareCfg3" : "VjoShareCfg2";
}

// Encodes for a query string: letters, digits, dot and hyphen stay, a space becomes a plus, and
// other bytes become % and two capital hex digits. A slash, 0x2F, gives %2F, and an underscore
// gives %5F.
std::string ShareQRcodeController::urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned on purpose: a negative char is not valid for isalnum and would spoil the shift below.
  for (unsigned char c : text) {
    // The limit keeps bytes of multi-byte characters escaped even where the locale counts them as
    // letters.
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The continuation runs only with a short link that has been received and stored; a failure on the
// way goes to end() and the continuation is never called.
void ShareQRcodeController::onUrlShortGet(int index, std::int64_t accountId,
                                          std::function<void(const std::string&)> continuation) {
  if (!ctx_.design) return end("no design tables");
  auto table = ctx_.design->designTable(linkTable(ctx_.conf.PRODUCT_ID.value_or(0)));
  if (!table) return end("no link table: " + table.error());
  const Value* row = (*table)->find(std::to_string(kLinkRow));
  if (!row || !row->isRecord() || !(*row)["linkAddress"].isString()) return end("no invitation link");
  std::string link = (*row)["linkAddress"].asString();
  // The placeholders are filled in before encoding, which would turn their angle brackets into %3C
  // and %3E and hide them.
  replaceAll(link, "<userid>", std::to_string(accountId));
  replaceAll(link, "<channelId>", ctx_.conf.CHANNEL_ID);
  if (!WechatAuthorize::acceptableBase(settings_.base)) return end("the short-link base is neither https nor loopback");
  // The app key is in the address: the address is never logged.
  const std::string address = settings_.base + std::string(kShortPath) + "?source=" + settings_.appKey +
                              "&url_long=" + urlEncode(link);
  onHttpGet(
      address,
      [this, accountId, continuation = std::move(continuation)](const engine::HttpResponse& response, int) {
        if (!response.completed()) return end("no answer from the shortener: " + response.error);
        if (response.status != 200) return end("the shortener answered " + std::to_string(response.status));
        // The reply must be a list, and only its first entry is read.
        std::optional<Value> reply = Value::parseJson(response.body);
        if (!reply || !reply->isList() || reply->asList().empty() || !reply->asList()[0]["url_short"].isString())
          return end("the shortener's reply holds no short link");
        m_sUrlShort = reply->asList()[0]["url_short"].asString();
        store(key(kShortLinkKey, accountId), m_sUrlShort);
        continuation(m_sUrlShort);
      },
      index);
}

// Starts a request with the configured limits and a cap on the reply size. The index is handed
// back to the callback unchanged.
void ShareQRcodeController::onHttpGet(const std::string& address,
                                      std::function<void(const engine::HttpResponse&, int)> callback, int index) {
  engine::HttpRequest request;
  request.url = address;
  request.connectTimeout = settings_.http.connectTimeout;
  request.totalTimeout = settings_.http.totalTimeout;
  request.caFile = settings_.http.caFile;
  request.maxBodyBytes = kMaxReplyBytes;
  // The callbacks capture this. Once the controller is gone the token has expired, and a late
  // answer is ignored.
  std::weak_ptr<const bool> alive = alive_;
  ctx_.http.start(std::move(request),
                  {.onComplete = [alive, callback = std::move(callback), index](const engine::HttpResponse& r) {
                    if (alive.lock()) callback(r, index);
                  }});
}

void ShareQRcodeController::downloadQRCode(const std::string& address) {
  const std::string folder = imageCacheFolder();
  if (!engine::FileUtils::isDirectory(folder)) engine::FileUtils::createDirectories(folder);
  // The name is derived from the address, so the same address leads to the same file. The path is
  // stored before the download has succeeded.
  store(kQrFileKey, folder + Md5::of(address) + ".png");
  std::weak_ptr<const bool> alive = alive_;
  QRcode = NetSprite::create(ctx_, address, true, [this, alive](bool ok, const std::string& path) {
    if (alive.lock()) downloadQRcodeCallBack(ok, path);
  });
  if (!QRcode) end("no image cache without a screen");
}

void ShareQRcodeController::downloadQRcodeCallBack(bool ok, const std::string& path) {
  // QRcode is empty once an attempt has ended, so an image that arrives after that is not
  // composed.
  if (!ok || !QRcode) return end("the QR image did not download");
  creatShareImg(path);
}

void ShareQRcodeController::creatShareImg(const std::string& path) {
  if (!engine::FileUtils::isFile(path)) return end("no QR image file");
  std::optional<std::string> bytes = engine::FileUtils::readFile(path);
  std::string why;
  // Decoded by content: a name says nothing of the data.
  engine::TexturePtr qr = bytes ? engine::Texture::fromEncoded(*bytes, path, &why) : nullptr;
  if (!qr) return end("the QR image is not an image: " + why);
  // Stored only after the file has decoded, so isQRcodeExist is not led to a download that is no
  // image.
  store(key(kQrPathKey, attemptAccount_), path);
  const std::string background = backgroundPath();
  std::optional<std::string> backgroundBytes =
      background.empty() ? std::nullopt : engine::FileUtils::readFile(background);
  engine::TexturePtr bg = backgroundBytes ? engine::Texture::fromEncoded(*backgroundBytes, background, &why) : nullptr;
  if (!bg) return end("no share background");
  const std::string folder = imageCacheFolder() + std::string(kShareFolder);
  engine::FileUtils::createDirectories(folder);
  // Takes the QR file's own name. Without a slash rfind gives npos, and npos + 1 wraps to 0, which
  // keeps the whole text.
  const std::string fullPath = folder + path.substr(path.rfind('/') + 1);
  // A failed write does not end the attempt here; shareTimeline looks for the file and decides.
  if (!ShareImageCompositor::writeJpeg(ShareImageCompositor::compose(*bg, *qr), fullPath, &why))
    engine::log::warn("ShareQRcodeController: the share picture was not written:", why);
  if (!ctx_.director) return shareTimeline(true, fullPath);
  // Runs once from the scheduler, with this as the target so that the destructor can remove it.
  // Without a director the step is called directly.
  ctx_.director->scheduler().add({.fn = [this, fullPath](float) { shareTimeline(true, fullPath); },
                                  .interval = 0,
                                  .delay = 0,
                                  .count = 1,
                                  .target = this});
}

// Closes an attempt that got as far as composing. The busy flag is cleared even when the file is
// missing, so a new attempt may follow.
void ShareQRcodeController::shareTimeline(bool, const std::string& fullPath) {
  QRcode.reset();
  isDownload_ = false;
  if (!engine::FileUtils::isFile(fullPath)) return;
  store(key(kShareImgKey, attemptAccount_), fullPath);
  // Remembers which background the picture was made with; checkFileMd5 compares it later, so a
  // changed background leads to a new picture.
  store(kBackgroundMd5Key, backgroundMd5());
  engine::log::print("ShareQRcodeController: share picture of", attemptAccount_, "made");
}

// --- the check ---------------------------------------------------------------

void ShareQRcodeController::checkQRCode() {
  const std::int64_t account = ctx_.player.getAccountID();
  const std::string picture = preference(key(kShareImgKey, account));
  // Any one of four things asks for a rebuild: no stored path, no file behind it, another
  // background, or a lost QR image.
  const bool rebuild =
      picture.empty() || !engine::FileUtils::isFile(picture) || !checkFileMd5() || !isQRcodeExist();
  if (!rebuild) return;
  // The old path is cleared first, so after a failed attempt no outdated picture is taken for a
  // current one.
  store(key(kShareImgKey, account), "");
  ReqShareQRCode();
}

bool ShareQRcodeController::isQRcodeExist() const {
  const std::string path = preference(key(kQrPathKey, ctx_.player.getAccountID()));
  return !path.empty() && engine::FileUtils::isFile(path);
}

// With nothing stored and no readable background both sides are empty and count as equal.
bool ShareQRcodeController::checkFileMd5() const { return preference(kBackgroundMd5Key) == backgroundMd5(); }

// --- the on-device road --------------------------------------------------------

void ShareQRcodeController::getShareLink() {
  // The short link is stored before this continuation runs, so it is kept even where the platform
  // check returns early.
  onUrlShortGet(1, ctx_.player.getAccountID(), [this](const std::string& shortLink) {
    const int platform = ctx_.bridge->targetPlatform();
    if (shortLink.size() <= kMinLinkLength ||
        (platform != native::TargetPlatform::Android && !native::isIos(platform)))
      return;
    engine::log::print("ShareQRcodeController: no web view to draw the QR code on this platform");
  });
}

void ShareQRcodeController::copyFile() {
  if (ctx_.bridge->targetPlatform() != native::TargetPlatform::Android) return;
  engine::log::print("ShareQRcodeController: the QR page stays packaged on this platform");
}

// --- helpers -----------------------------------------------------------------------

std::string ShareQRcodeController::key(std::string_view name, std::int64_t accountId) const {
  // The id follows the name directly, so each account has its own entry.
  return std::string(name) + std::to_string(accountId);
}

std::string ShareQRcodeController::imageCacheFolder() const {
  // The image cache's own folder comes first; the path below is built only when there is no
  // framework or its folder is empty.
  if (ctx_.uiFramework && !ctx_.uiFramework->netSprites().folder().empty())
    return ctx_.uiFramework->netSprites().folder();
  const bool android = ctx_.bridge->targetPlatform() == native::TargetPlatform::Android;
  return ctx_.files.writablePath() + (android ? "../cache/" : "") + std::string(NetSpriteCache::kFolder);
}

std::string ShareQRcodeController::backgroundPath() const { return ctx_.files.fullPathForFilename(kBackground); }

std::string ShareQRcodeController::backgroundMd5() const {
  return ctx_.updateFunctions.fileMd5(kBackground).value_or("");
}

std::string ShareQRcodeController::preference(std::string_view key) const {
  // Without a store each entry reads as empty, which checkQRCode takes as a missing picture.
  return ctx_.userDefault ? ctx_.userDefault->getString(key) : std::string();
}

void ShareQRcodeController::store(std::string_view key, std::string_view value) {
  if (!ctx_.userDefault) return;
  ctx_.userDefault->setString(key, value);
  // Written out on each change, so finished steps survive a sudden exit. A failed write is logged
  // and the value stays in memory.
  if (!ctx_.userDefault->flush()) engine::log::warn("ShareQRcodeController: preferences not written out");
}

// Common exit of the failing steps. Clearing waitingForAck_ makes a late acknowledgement fall
// away, and dropping QRcode releases the image.
void ShareQRcodeController::end(std::string_view why) {
  // The busy flag stays: nothing is retried in this run.
  waitingForAck_ = false;
  QRcode.reset();
  engine::log::print("ShareQRcodeController: attempt ends:", why);
}

}  // namespace hall
