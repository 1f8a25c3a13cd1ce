/*
 * Turns a share request into one call to the phone's share code and brings the host's answer back
 * to the caller through the scheduler. A share id and a button position give a way id through
 * shareInfo_, then a row of VjoShareCfg2, whose content type picks text or picture and whose share
 * type picks the app. These paths and the direct share calls meet in deliver, which registers the
 * answering callback. The scheme must be in shareInfo_ before share can find a way. Text and
 * picture shares advance the same randomIndex_.
 */
#include "app/hall/base/third/ZxrShareUtil.h"

#include <filesystem>

#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/HostAnswer.h"
#include "engine/base/Log.h"
#include "native/HostApi.h"

namespace hall {

namespace host = native::host;
using engine::Value;

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
  // An empty search text matches at each position, and with an empty replacement the loop would
  // never move on.
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The texts of a JSON list, a list of lists read in order.
std::vector<std::string> textsOf(const Value& cell) {
  // One level of nesting is flattened: [["a","b"],"c"] gives a, b, c. Values that are not texts
  // are skipped without a log, which moves later texts forward; shareText counts in threes, so
  // that would shift its groups.
  std::vector<std::string> out;
  // An empty cell is an ordinary case and gives no texts without an error; only text that fails to
  // parse as a list is logged.
  if (!cell.isString() || cell.asString().empty()) return out;
  std::optional<Value> list = Value::parseJson(cell.asString());
  if (!list || !list->isList()) {
    engine::log::error("ZxrShareUtil: share content is not a JSON list");
    return out;
  }
  for (const Value& v : list->asList()) {
    if (v.isString()) out.push_back(v.asString());
    if (v.isList())
      for (const Value& inner : v.asList())
        if (inner.isString()) out.push_back(inner.asString());
  }
  return out;
}

// The iOS share of a WeChat target: moments, or a friend for anything else.
std::string_view wechatMethod(std::string_view target) {
  return target == ZxrShareUtil::SHARE_CIRCLE ? host::method::shareWXTimeLine : host::method::shareWX;
}

// Builds the JNI signature of a void method taking the texts and then the int callback handle. Two
// texts give "(Ljava/lang/String;Ljava/lang/String;I)V", which must match the argument order
// deliver builds.
std::string androidSignature(std::size_t texts) {
  std::string sig = "(";
  for (std::size_t i = 0; i < texts; ++i) sig += "Ljava/lang/String;";
  return sig + "I)V";
}

}  // namespace

bool ZxrShareUtil::android() const { return deps_.bridge.targetPlatform() == native::TargetPlatform::Android; }
bool ZxrShareUtil::ios() const { return native::isIos(deps_.bridge.targetPlatform()); }

int ZxrShareUtil::draw(int lo, int hi) {
  if (deps_.random) return deps_.random(lo, hi);
  return std::uniform_int_distribution<int>(lo, hi)(generator_);
}

// The lambda owns copies of the callback and the result and does not use this object. The target
// is there so that the destructor can cancel the entry; count 1 makes it run once.
void ZxrShareUtil::answerLater(ShareCallback callback, std::string result) {
  if (!callback) return;
  deps_.scheduler.add(engine::Scheduler::Request{
      .fn = [callback = std::move(callback), result = std::move(result)](float) { callback(result); },
      .interval = 0,
      .delay = 0,
      .count = 1,
      .target = this});
}

// Both argument sets arrive ready made and only the one for the running platform is used. The host
// answers through a bridge handle, and answerLater then moves that answer out of the host's call
// to a scheduler tick.
void ZxrShareUtil::deliver(App app, std::string_view androidMethod, std::vector<std::string> androidTexts,
                           std::string_view iosMethod, Value iosArgs, ShareCallback callback) {
  // Without a phone platform there is nothing to call, so the answer names the missing app: "-100"
  // for WeChat, "-99" for Weibo, "-98" for QQ.
  if (!android() && !ios()) {
    answerLater(std::move(callback), std::string(app == App::WeChat  ? WX_SHARE_NOWX
                                                 : app == App::Weibo ? WX_SHARE_NOWB
                                                                     : WX_SHARE_NOQQ));
    return;
  }
  // The host may answer after this object is gone. The weak pointer expires with alive_, so the
  // callback checks it before touching this.
  std::weak_ptr<int> alive = alive_;
  int handle = deps_.bridge.addCallback([this, alive, callback](const Value& answer) {
    if (!alive.expired()) answerLater(callback, hostText(answer));
  });
  native::BridgeResult r;
  if (android()) {
    Value::List args;
    for (std::string& t : androidTexts) args.emplace_back(std::move(t));
    // Counted before the handle is appended, because androidSignature adds the int for the handle
    // itself.
    const std::size_t texts = args.size();
    args.emplace_back(handle);
    r = deps_.bridge.callAndroidStatic(host::android::PalvoPublicUtil, androidMethod, args, androidSignature(texts));
  } else {
    iosArgs["num5"] = handle;
    r = deps_.bridge.callIosStatic(host::ios::PalvoPublicUtil, iosMethod, iosArgs);
  }
  if (!r.ok) {
    // The call did not start, so the handle is released here instead of staying registered in the
    // bridge.
    deps_.bridge.dropCallback(handle);
    engine::log::error("ZxrShareUtil: share not started by the host,", native::bridgeErrorName(r.error));
  }
  if (ios()) {
    // iOS gets two further calls after the share call, whether or not that one succeeded. The
    // handler is registered before callbackScriptHandler is called; its callback does nothing and
    // both results are ignored.
    int script = deps_.bridge.addCallback([](const Value&) {});
    (void)deps_.bridge.callIosStatic(host::ios::PalvoPublicUtil, host::method::registerScriptHandler,
                                     Value::record({{"scriptHandler", script}}));
    (void)deps_.bridge.callIosStatic(host::ios::PalvoPublicUtil, host::method::callbackScriptHandler);
  }
}

// The lookup goes from the path kind to the product id as text, then to the icon key. For product
// 3 and key "a" it reads entry "3", then "a", and falls back to "default" when "a" is missing or
// not a text. No product row gives an empty path and a warning.
std::string ZxrShareUtil::iconPath(std::string_view table, std::string_view iconKey) {
  ConfigUtil::Table icons = deps_.design.fromDesign("VjoShareIconCfg");
  const Value* byProduct = icons->find(table);
  const Value* row = byProduct && byProduct->isRecord() ? byProduct->find(std::to_string(deps_.productId)) : nullptr;
  if (!row || !row->isRecord()) {
    engine::log::warn("ZxrShareUtil: no share icon for product", deps_.productId);
    return {};
  }
  const Value* path = row->find(iconKey);
  if (!path || !path->isString()) path = row->find("default");
  return path && path->isString() ? path->asString() : std::string();
}

// Assumes a dot and a three-letter extension: "res/icon.png" has 12 characters and gives
// "res/icon" and "png". A path under 4 characters comes back whole with an empty extension.
std::pair<std::string, std::string> ZxrShareUtil::getIOSWXImgPath(std::string_view iconKey) {
  const std::string path = iconPath("LOGO_LOCAL_PATH", iconKey);
  if (path.size() < 4) return {path, {}};
  return {path.substr(0, path.size() - 4), path.substr(path.size() - 3)};
}

// ---- Share calls ------------------------------------------------------------

void ZxrShareUtil::wxShare(std::string_view target, std::string title, std::string text,
                           std::optional<std::string> link, ShareCallback callback, std::string iconKey) {
  // Only an absent link falls back to the home page; a link given as an empty text is passed on
  // empty.
  const std::string url = link.value_or(deps_.homePage);
  std::string icon = android() ? iconPath("LOGO_LOCAL_PATH", iconKey) : std::string();
  // num4 takes the icon path without its extension, while the Android icon keeps the full path.
  // This record is built on each platform, so the icon table is read even where deliver ignores
  // the result.
  Value ios = Value::record({{"num1", title}, {"num2", text}, {"num3", url}, {"num4", getIOSWXImgPath(iconKey).first}});
  deliver(App::WeChat, host::method::wxShare, {std::string(target), title, text, url, icon}, wechatMethod(target),
          std::move(ios), std::move(callback));
}

void ZxrShareUtil::wxShareImg(std::string_view target, std::string path, ShareCallback callback) {
  // Pictures go through the same iOS methods as text shares. The empty num1 and num2 and the
  // picture path in num3, where a text share has its link, set them apart.
  Value ios = Value::record({{"num1", ""}, {"num2", ""}, {"num3", path}});
  deliver(App::WeChat, host::method::wxShareImg, {std::string(target), path}, wechatMethod(target), std::move(ios),
          std::move(callback));
}

// Android receives the name unchanged, while iOS needs the packaged file, so "a" becomes the full
// path of "res/sharelogo/a.jpg". Elsewhere the path stays empty, which does no harm because
// deliver answers without using it.
void ZxrShareUtil::wxShareImgSD(std::string_view target, const std::string& name, ShareCallback callback) {
  std::string path;
  if (android())
    path = name;
  else if (ios() && deps_.fullPath)
    path = deps_.fullPath("res/sharelogo/" + name + ".jpg");
  wxShareImg(target, std::move(path), std::move(callback));
}

void ZxrShareUtil::wbShare(std::string title, std::string text, std::optional<std::string> link,
                           std::string defaultText, ShareCallback callback, std::string iconKey) {
  const std::string url = link.value_or(deps_.homePage);
  std::string icon = android() ? iconPath("LOGO_LOCAL_PATH", iconKey) : std::string();
  Value ios = Value::record({{"num1", title}, {"num2", text}, {"num3", url}, {"num4", getIOSWXImgPath(iconKey).first}});
  // defaultText reaches only the Android call; the iOS record has no entry for it.
  deliver(App::Weibo, host::method::wbShare, {title, text, url, defaultText, icon}, host::method::shareWB,
          std::move(ios), std::move(callback));
}

void ZxrShareUtil::wbShareImg(std::string path, std::string defaultText, ShareCallback callback) {
  if (ios()) {
    // The iOS share code has no picture share to Weibo: say it failed.
    engine::log::print("ZxrShareUtil: no Weibo picture share on iOS");
    answerLater(std::move(callback), std::string(WX_SHARE_ERR));
    return;
  }
  // The iOS method may be empty because iOS has already returned above.
  deliver(App::Weibo, host::method::wbShareImg, {path, defaultText}, {}, Value::record(), std::move(callback));
}

void ZxrShareUtil::qqShare(std::string title, std::string text, std::optional<std::string> link, ShareCallback callback,
                           std::string iconKey) {
  const std::string url = link.value_or(deps_.homePage);
  // Android takes the QQ icon from the LOGO_HTTP_PATH entries, unlike the WeChat and Weibo shares;
  // the iOS record still uses the local path.
  std::string icon = android() ? iconPath("LOGO_HTTP_PATH", iconKey) : std::string();
  Value ios = Value::record({{"num1", title}, {"num2", text}, {"num3", url}, {"num4", getIOSWXImgPath(iconKey).first}});
  deliver(App::QQ, host::method::qqShare, {title, text, url, icon}, host::method::shareQQ, std::move(ios),
          std::move(callback));
}

void ZxrShareUtil::qqShareImg(std::string path, ShareCallback callback) {
  Value ios = Value::record({{"num1", ""}, {"num2", ""}, {"num3", path}});
  deliver(App::QQ, host::method::qqShareImg, {path}, host::method::shareQQ, std::move(ios), std::move(callback));
}

// Three outcomes: no value off Android, true when the host reports a card, and false both for a
// "no" and for a failed call.
std::optional<bool> ZxrShareUtil::sample() {
  if (!android()) return std::nullopt;
  native::BridgeResult r =
      deps_.bridge.callAndroidStatic(host::android::PalvoPublicUtil, host::method::existSDCard, {}, host::sig::Bool);
  return r.ok && r.value.isBool() && r.value.asBool();
}

// ---- Share by scheme ----------------------------------------------------------

std::optional<Value> ZxrShareUtil::shareWayRow(std::int64_t wayId) {
  // The row is returned by value, so callers can go on using it after this table handle is gone.
  ConfigUtil::Table ways = deps_.design.fromDesign("VjoShareCfg2");
  const Value* row = ways->find(std::to_string(wayId));
  if (!row || !row->isRecord()) return std::nullopt;
  return *row;
}

// Returns a position from 1 to count; count must be above 0, which both callers check first. With
// 3 entries, a draw of 100 gives 100 % 3 + 1 = 2. Any kind other than RANDOM steps on from the
// last position: starting at 1 it gives 2, 3, 1. A random pick is stored too, so a later queue
// pick continues from it.
std::int64_t ZxrShareUtil::chooseEntry(std::int64_t count, std::int64_t kind) {
  const std::int64_t i = kind == randomType::RANDOM ? (draw(1, 100) % count) + 1 : (randomIndex_ % count) + 1;
  randomIndex_ = i;
  return i;
}

// With account 7 and channel "12", "?u=<userid>&c=<channelId>" becomes "?u=7&c=12". Without an
// account source the user id is 0.
std::string ZxrShareUtil::linkFor(const std::string& pattern) {
  std::string link = pattern;
  replaceAll(link, "<userid>", std::to_string(deps_.accountId ? deps_.accountId() : 0));
  replaceAll(link, "<channelId>", deps_.channelId);
  return link;
}

void ZxrShareUtil::share(const ShareRequest& request) {
  const std::int64_t shareId = request.gameType.value_or(0), tag = request.tag.value_or(0),
                     gameId = request.gameId.value_or(0);
  const std::int64_t account = deps_.accountId ? deps_.accountId() : 0;
  const std::int64_t now = deps_.unixTime ? deps_.unixTime() : 0;
  // The log line goes out before the scheme is looked up, so a press that finds no share way is
  // logged too. Account 7, share 5, time 1000 and game 2 give "7|0|0|5|1000|2|0|0".
  sendShareClientLog(std::to_string(account) + "|0|0|" + std::to_string(shareId) + "|" + std::to_string(now) + "|" +
                     std::to_string(gameId) + "|0|0\n");
  auto info = shareInfo_.find(shareId);
  const Value* scheme = info != shareInfo_.end() ? info->second.find("m_shareScheme") : nullptr;
  // Buttons count from 1 and an absent tag reads as 0, so it is refused here. The range test must
  // come before the index tag - 1 is used.
  if (!scheme || !scheme->isList() || tag < 1 || tag > static_cast<std::int64_t>(scheme->asList().size()) ||
      !scheme->asList()[tag - 1].isInt()) {
    engine::log::print("ZxrShareUtil: no share way for share", shareId, "button", tag);
    return;
  }
  const std::int64_t wayId = scheme->asList()[tag - 1].asInt();
  std::optional<Value> found = shareWayRow(wayId);
  if (!found) {
    engine::log::print("ZxrShareUtil: no share way row", wayId);
    return;
  }
  const Value& row = *found;
  switch (row.getInt("contentType")) {
    case contentType::TEXT_URL:
      shareText(row, request.callback);
      break;
    case contentType::BIGPIC:
      sharePicture(row, request.callback);
      break;
    default:
      engine::log::print("ZxrShareUtil: share way", wayId, "has no content type this client shares");
  }
}

void ZxrShareUtil::shareText(const Value& row, ShareCallback callback) {
  std::vector<std::string> texts = textsOf(row["shareContent"]);
  // Texts are read in groups of icon key, title and text. Seven texts make two groups and the last
  // one is ignored.
  const auto n = static_cast<std::int64_t>(texts.size() / 3);
  if (n == 0) return;
  // The position counts groups from 1, so 2 reads texts 3, 4 and 5 of the zero-based list.
  const std::int64_t i = chooseEntry(n, row.getInt("randomType"));
  // The design tables are UTF-8 already.
  icon_ = texts[3 * i - 3];
  title_ = texts[3 * i - 2];
  shareText_ = texts[3 * i - 1];
  linkAddress_ = linkFor(row.getString("linkAddress"));
  switch (row.getInt("shareType")) {
    case shareType::WX_CIRCLE:
      wxShare(SHARE_CIRCLE, title_, shareText_, linkAddress_, std::move(callback), icon_);
      break;
    case shareType::WX_FRIEND:
      wxShare(SHARE_FRIEND, title_, shareText_, linkAddress_, std::move(callback), icon_);
      break;
    case shareType::WEIBO:
      // Weibo gets the share text a second time as its default text.
      wbShare(title_, shareText_, linkAddress_, shareText_, std::move(callback), icon_);
      break;
    case shareType::QQ:
      qqShare(title_, shareText_, linkAddress_, std::move(callback), icon_);
      break;
    default:
      break;
  }
}

// Uses the same share type codes as the switch in shareText; a new code has to be added to both.
void ZxrShareUtil::sharePictureBy(std::int64_t type, const std::string& path, ShareCallback callback) {
  switch (type) {
    case shareType::WX_CIRCLE:
      wxShareImg(SHARE_CIRCLE, path, std::move(callback));
      break;
    case shareType::WX_FRIEND:
      wxShareImg(SHARE_FRIEND, path, std::move(callback));
      break;
    case shareType::WEIBO:
      wbShareImg(path, "", std::move(callback));
      break;
    case shareType::QQ:
      qqShareImg(path, std::move(callback));
      break;
    default:
      break;
  }
}

void ZxrShareUtil::sharePicture(const Value& row, ShareCallback callback) {
  const std::int64_t type = row.getInt("shareType");
  // A row marked isQrcode uses the picture path stored for the current account, under
  // "QRshareImg7" for account 7, and ignores bgName and the rotation.
  if (row.getInt("isQrcode") == 1) {
    const std::int64_t account = deps_.accountId ? deps_.accountId() : 0;
    std::string path = deps_.preference ? deps_.preference("QRshareImg" + std::to_string(account)) : std::string();
    if (path.empty()) {
      engine::log::print("ZxrShareUtil: no personal share picture yet");
      return;
    }
    sharePictureBy(type, path, std::move(callback));
    return;
  }
  std::vector<std::string> pictures = textsOf(row["bgName"]);
  if (pictures.empty() || !deps_.fetchPicture) return;
  const std::int64_t i = chooseEntry(static_cast<std::int64_t>(pictures.size()), row.getInt("randomType"));
  // The fetch may finish after this object is gone, so its callback checks the weak pointer before
  // using any member. It captures type and not row, because row refers to a local value of the
  // caller.
  std::weak_ptr<int> alive = alive_;
  deps_.fetchPicture(pictures[i - 1], [this, alive, type, callback](bool ok, const std::string& local) {
    if (alive.expired()) return;
    if (!ok) {
      if (callback) callback(std::string(WX_SHARE_ERR));
      return;
    }
    std::string path;
    if (android()) {
      // Android is handed a copy under one fixed name, /sharelogo/share.jpg below the card path,
      // while iOS reads the fetched file directly. The error_code form keeps a failed folder
      // creation from throwing, and the copy is then still attempted.
      const std::string folder = (deps_.sdCardPath ? deps_.sdCardPath() : std::string()) + "/sharelogo/";
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      path = folder + "share.jpg";
      if (deps_.copyFile) deps_.copyFile(local, path);
    } else if (ios()) {
      path = local;
    }
    // Off the phones path is still empty here, and deliver answers that the app is missing.
    sharePictureBy(type, path, callback);
  });
}

void ZxrShareUtil::wxInvite(std::int64_t wayId, const std::string& roomNumber, const std::string& content,
                            ShareCallback callback, std::int64_t gameTypeId) {
  std::optional<Value> found = shareWayRow(wayId);
  if (!found) {
    engine::log::print("ZxrShareUtil: no invitation row", wayId);
    return;
  }
  const Value& row = *found;
  const std::int64_t account = deps_.accountId ? deps_.accountId() : 0;
  const std::int64_t now = deps_.unixTime ? deps_.unixTime() : 0;
  // The way id takes the place the share id has in share(), and the last two fields are empty:
  // "7|0|0|27|1000|3||" for way 27 and game type 3.
  sendShareClientLog(std::to_string(account) + "|0|0|" + std::to_string(wayId) + "|" + std::to_string(now) + "|" +
                     std::to_string(gameTypeId) + "||\n");
  std::vector<std::string> texts = textsOf(row["shareContent"]);
  // Padded to three so that the fixed indexes below exist; missing texts become empty. An
  // invitation uses the first group and does not move randomIndex_.
  texts.resize(std::max<std::size_t>(texts.size(), 3));
  icon_ = texts[0];
  title_ = texts[1];
  // The room number goes into the title and the content into the text, both through the mark
  // "%s1". A title "Room %s1" with number 88 becomes "Room 88".
  replaceAll(title_, "%s1", roomNumber);
  shareText_ = texts[2];
  replaceAll(shareText_, "%s1", content);
  linkAddress_ = linkFor(row.getString("linkAddress"));
  // Copied so that the callback below needs nothing from this object.
  auto showTip = deps_.showErrorTip;
  wxShare(
      SHARE_FRIEND, title_, shareText_, linkAddress_,
      [showTip, callback](const std::string& result) {
        // The tip for a missing WeChat comes on top of the normal answer; the caller still
        // receives "-100".
        if (result == WX_SHARE_NOWX && showTip) showTip(501);
        if (callback) callback(result);
      },
      icon_);
}

void ZxrShareUtil::showResultMsg(const Value& result, std::string_view name) {
  const std::string r = hostText(result);
  struct Row {
    std::string_view result;
    int row;
    bool named;
  };
  // Pairs a result text with a row for STR; named puts the given name in front of the text.
  // WX_SHARE_OK has no entry, so a plain "1" shows no toast, and neither does an unknown result.
  static constexpr Row kRows[] = {{SHARE_SUCCESS_REWARD, 46, true},
                                  {WX_SHARE_ERR, 41, false},
                                  {WX_SHARE_NOWX, 42, false},
                                  {WX_SHARE_NOWB, 43, false},
                                  {WX_SHARE_NOQQ, 44, false},
                                  {SHARE_SUCCESS_NO_REWARD_DAILY, 45, true},
                                  {SHARE_SUCCESS_NO_REWARD_AGAIN, 47, true},
                                  {SHARE_SUCCESS_NO_REWARD_AGAIN_COUNT, 61, true},
                                  {SHARE_SUCCESS_NORMAL, 40, false}};
  // The first match ends the search, so a result text should appear once in the table.
  for (const Row& row : kRows) {
    if (row.result != r) continue;
    std::string text = deps_.design.STR(row.row, 5);
    if (row.named) text = std::string(name) + text;
    if (deps_.toast) deps_.toast(text);
    return;
  }
}

void ZxrShareUtil::sendShareClientLog(const std::string& line) {
  if (deps_.send) deps_.send("CS_ShareClientLog_Req", {Value(line)});
}

}  // namespace hall
