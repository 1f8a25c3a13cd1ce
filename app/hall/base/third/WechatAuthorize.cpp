/*
 * Runs one WeChat authorisation as a chain of callbacks: requestCode asks the host, onCode checks
 * the answer and schedules postToken, onToken stores the tokens and posts for the user data, and
 * onUser fills in the profile. Every step ends in the next one, in succeed or in fail. The attempt
 * owns itself through self_ until one of those two releases it, so the raw this in the scheduler
 * and HTTP callbacks relies on that ownership. Results go into a record owned by the context.
 */
#include "app/hall/base/third/WechatAuthorize.h"

#include <arpa/inet.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/util/ToolKitChannel.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "native/HostApi.h"

namespace hall {

namespace host = native::host;
using engine::Value;

namespace {

// "0" or 0 as success; other numbers and texts are not.
bool codeIsZero(const Value& code) {
  // The service's code may arrive as an integer, a floating number or a text; a text must be
  // exactly "0", so "00" fails.
  if (code.isInt()) return code.asInt() == 0;
  if (code.isDouble()) return code.asDouble() == 0;
  return code.isString() && code.asString() == "0";
}

bool loopbackHost(std::string host) {
  // IPv6 hosts come from a URL in brackets, which inet_pton does not accept, so "[::1]" is cut to
  // "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

// The last text serves "3" and any code not named above it.
std::string_view WechatAuthorize::failureText(std::string_view code) {
  if (code == kNotInstalled) return "您的手机没有安装微信，请下载安装后重试！";
  if (code == kCancelled) return "微信授权已取消！";
  if (code == kError) return "微信授权出错！";
  return "连接服务器失败，请稍后重试！";
}

bool WechatAuthorize::acceptableBase(std::string_view url) {
  if (url.starts_with("https://")) return true;
  if (!url.starts_with("http://")) return false;
  std::string_view rest = url.substr(7);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.find('@') != std::string_view::npos) return false;  // no user part in a trusted address
  std::string_view host = rest;
  // A bracketed IPv6 host contains colons itself, so it is cut at the closing bracket instead of
  // at the first colon.
  if (host.starts_with('[')) {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return loopbackHost(std::string(host));
}

void WechatAuthorize::start(Deps deps, std::function<void(bool ok)> done) {
  auto attempt = std::make_shared<WechatAuthorize>(std::move(deps), std::move(done));
  // Set before the request, because on a desktop the attempt fails within requestCode and fail has
  // to find the self reference to release.
  attempt->self_ = attempt;
  attempt->requestCode();
}

WechatAuthorize::WechatAuthorize(Deps deps, std::function<void(bool ok)> done)
    : deps_(std::move(deps)), done_(std::move(done)) {}

// Cancels a postToken still waiting in the scheduler, whose callback holds a raw this.
WechatAuthorize::~WechatAuthorize() { deps_.scheduler.unscheduleAllFor(this); }

// Creates the record again if it is empty when a reply arrives, so the writes have an object to
// land in.
WxUserInfor& WechatAuthorize::record() {
  if (!deps_.record) deps_.record.emplace();
  return *deps_.record;
}

void WechatAuthorize::requestCode() {
  // Starts from a blank record so that no field of an earlier login survives. A failed attempt
  // leaves this new record in place.
  deps_.record = WxUserInfor{};
  deps_.record->wx_loginType = GlobalDefine::wxLoginType::authorize;
  engine::log::print("WechatAuthorize: asking WeChat for an authorisation code");
  const int target = deps_.bridge.targetPlatform();
  if (target != native::TargetPlatform::Android && !native::isIos(target)) {
    // Uses the same JSON form as a phone's answer, so a desktop runs through the normal "not
    // installed" path.
    onCode(Value(std::string(R"({"result":"0"})")));
    return;
  }
  // The bridge callback holds only a weak reference: it does not prolong the attempt, and an
  // answer after its end does nothing.
  std::weak_ptr<WechatAuthorize> weak = weak_from_this();
  int handle = deps_.bridge.addCallback([weak](const Value& answer) {
    if (auto self = weak.lock()) self->onCode(answer);
  });
  native::BridgeResult r = target == native::TargetPlatform::Android
                               ? deps_.bridge.callAndroidStatic(host::android::WXPay, host::method::wechatLogin,
                                                                {Value(handle)}, host::sig::Callback)
                               : deps_.bridge.callIosStatic(host::ios::PhoneInfo, host::method::wechatLogin,
                                                            Value::record({{"num1", handle}}));
  if (!r.ok) {
    // The host refused the call, so the registered callback is taken back before the attempt ends.
    deps_.bridge.dropCallback(handle);
    engine::log::error("WechatAuthorize: code request refused by the host,", native::bridgeErrorName(r.error));
    fail(kError);
  }
}

void WechatAuthorize::onCode(const Value& answer) {
  if (answered_) return;
  std::optional<Value> decoded = answer.isString() ? Value::parseJson(answer.asString()) : std::nullopt;
  const Value* result = decoded && decoded->isRecord() ? decoded->find("result") : nullptr;
  if (!result || !result->isString()) {
    engine::log::error("WechatAuthorize: unreadable answer from WeChat");
    fail(kError);
    return;
  }
  const std::string code = result->asString();
  // Only these three texts are failures here; any other string is taken as the authorisation code
  // itself.
  if (code == kNotInstalled || code == kCancelled || code == kError) {
    engine::log::print("WechatAuthorize: WeChat answered", code);
    fail(code);
    return;
  }
  engine::log::print("WechatAuthorize: authorisation code received");
  // Runs once after kCodeDelay. The code is copied into the closure because the local is gone by
  // then, and the target lets the destructor cancel it.
  deps_.scheduler.add(engine::Scheduler::Request{
      .fn = [this, code](float) { postToken(code); }, .interval = 0, .delay = kCodeDelay, .count = 1, .target = this});
}

void WechatAuthorize::postToken(const std::string& code) {
  // Both addresses are checked before the first post, so a bad user address stops the attempt
  // before the code is sent.
  if (!acceptableBase(deps_.tokenUrl) || !acceptableBase(deps_.userUrl)) {
    engine::log::error("WechatAuthorize: OAuth address missing or not https; nothing sent");
    fail(kNoAnswer);
    return;
  }
  if (deps_.showLoading) deps_.showLoading(kConnecting, kLoadingSeconds);
  Value body = Value::record(
      {{"authType", deps_.sdkType}, {"authInfo", Value::record({{"code", code}})}, {"channelKey", deps_.channelId}});
  request_ = std::make_unique<HttpUtil>(deps_.http, deps_.tokenUrl, deps_.settings);
  engine::log::print("WechatAuthorize: asking for the access token");
  if (!request_->post(body, [this](std::int64_t, const HttpEvent& e) { onToken(e); })) fail(kNoAnswer);
}

void WechatAuthorize::onToken(const HttpEvent& event) {
  // Progress events arrive through the same callback; leaving early keeps the loading dialog up
  // until the final event.
  if (event.name == HttpEvent::kProgress) return;
  if (deps_.removeLoading) deps_.removeLoading();
  if (!event.ok()) {
    engine::log::error("WechatAuthorize: access token request failed, status", event.status, "error",
                       event.errorCode);
    fail(kNoAnswer);
    return;
  }
  std::optional<Value> reply = Value::parseJson(event.text);
  const Value* ret = reply && reply->isRecord() ? reply->find("authRet") : nullptr;
  // The test of ret comes first because it also proves that reply holds a record, which the "code"
  // lookup relies on. A missing refresh token does not fail the step.
  if (!ret || !ret->isRecord() || !codeIsZero((*reply)["code"]) || ret->getString("access_token").empty() ||
      ret->getString("openid").empty()) {
    engine::log::error("WechatAuthorize: access token refused or incomplete");
    fail(kError);
    return;
  }
  WxUserInfor& r = record();
  r.openid = ret->getString("openid");
  r.token = ret->getString("access_token");
  r.refresh_token = ret->getString("refresh_token");
  if (deps_.showLoading) deps_.showLoading(kRequesting, kLoadingSeconds);
  Value body = Value::record({{"authType", deps_.sdkType},
                              {"authID", r.openid},
                              {"authToken", r.token},
                              {"channelKey", deps_.channelId},
                              {"extData", ""}});
  request_ = std::make_unique<HttpUtil>(deps_.http, deps_.userUrl, deps_.settings);
  engine::log::print("WechatAuthorize: asking for the user information");
  if (!request_->post(body, [this](std::int64_t, const HttpEvent& e) { onUser(e); })) fail(kNoAnswer);
}

void WechatAuthorize::onUser(const HttpEvent& event) {
  if (event.name == HttpEvent::kProgress) return;
  if (deps_.removeLoading) deps_.removeLoading();
  // A failed transfer and an unreadable body are treated alike here and give "3", whereas onToken
  // answers an unreadable body with "2".
  std::optional<Value> reply = event.ok() ? Value::parseJson(event.text) : std::nullopt;
  if (!reply || !reply->isRecord()) {
    engine::log::error("WechatAuthorize: user information request failed, status", event.status, "error",
                       event.errorCode);
    fail(kNoAnswer);
    return;
  }
  if (!codeIsZero((*reply)["code"])) {
    engine::log::error("WechatAuthorize: user information refused");
    fail(kError);
    return;
  }
  WxUserInfor& r = record();
  // A missing or non-text field leaves its member untouched, so an account without a nickname or
  // head image still succeeds.
  auto take = [&](std::string_view field, std::optional<std::string>& into) {
    if (const Value* v = reply->find(field); v && v->isString()) into = v->asString();
  };
  take("nickName", r.nickName);
  take("headImgUrl", r.headImgUrl);
  take("extData", r.extData);
  succeed();
}

void WechatAuthorize::succeed() {
  answered_ = true;
  engine::log::print("WechatAuthorize: authorised");
  // Moved to a local so the object lives through done_. It may be destroyed when this function
  // returns, so callers touch no member afterwards; the same holds for fail.
  auto keep = std::move(self_);
  if (done_) done_(true);
}

void WechatAuthorize::fail(std::string_view code) {
  if (answered_) return;
  answered_ = true;
  auto keep = std::move(self_);
  if (done_) done_(false);
  if (deps_.toast) {
    // The toast function and text are copied and no target is given, so the toast still appears
    // after the attempt is destroyed.
    deps_.scheduler.scheduleOnce([toast = deps_.toast, text = std::string(failureText(code))](float) { toast(text); },
                                 kToastDelay);
  }
}

// Each attempt reads settings, addresses and channel afresh. Bridge, director and network must
// exist by then, since they are dereferenced unchecked; a missing address becomes "", which
// postToken rejects with "3".
WechatAuthorizeStart WechatAuthorize::forContext(AppContext& ctx) {
  return [&ctx](std::function<void(bool ok)> done) {
    // Stays empty without a design or a known type, and is then sent as 0.
    std::optional<std::int64_t> sdkType;
    if (ctx.design) sdkType = ToolKitChannel::getSdkType(ctx.conf, *ctx.design);
    Deps deps{.bridge = *ctx.bridge,
              .scheduler = ctx.director->scheduler(),
              .http = ctx.network->http(),
              .settings = HttpSettings::fromValue(HttpUrl::loadSettings(ctx.files)),
              .tokenUrl = ctx.httpUrl.get(HttpUrl::GET_ACCESS_TOKEN).value_or(""),
              .userUrl = ctx.httpUrl.get(HttpUrl::GET_USER_INFOR).value_or(""),
              .sdkType = sdkType.value_or(0),
              .channelId = ctx.conf.CHANNEL_ID,
              .record = ctx.wxUserInfor,
              .toast = [&ctx](std::string_view text) { ctx.showToast(text); },
              .showLoading =
                  [&ctx](std::string_view text, double seconds) {
                    if (ctx.uiFramework) ToolKitScreens::addLoadingDialog(*ctx.uiFramework, seconds, std::string(text));
                  },
              .removeLoading =
                  [&ctx] {
                    if (ctx.uiFramework) ToolKitScreens::removeLoadingDialog(*ctx.uiFramework);
                  }};
    start(std::move(deps), std::move(done));
  };
}

}  // namespace hall
