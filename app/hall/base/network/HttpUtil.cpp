/*
 * Turns a payload into one HTTP request and routes the client's events back to the caller's
 * callback. post() and get() encode the payload, cancel and give up if that fails, and otherwise
 * hand a request to start(), which applies the settings and registers two callbacks with the
 * client. Those callbacks hold only a weak reference to the shared State, so they do nothing once
 * the object is gone.
 */
#include "app/hall/base/network/HttpUtil.h"

#include <utility>

#include "engine/base/Log.h"

namespace hall {

namespace {

// Non-records, missing keys and non-numbers fall back silently; a number out of range also logs a
// warning. The lower bound is written !(s > 0) so that NaN is refused as well. Fractions count:
// 2.5 gives 2500 ms.
std::chrono::milliseconds seconds(const engine::Value& settings, std::string_view key,
                                  std::chrono::milliseconds fallback) {
  const engine::Value* v = settings.isRecord() ? settings.find(key) : nullptr;
  if (!v || !v->isNumber()) return fallback;
  double s = v->asDouble();
  // A zero total time-out would mean "no limit" to the client: refused.
  if (!(s > 0) || s > 24 * 3600) {
    engine::log::warn("HttpSettings: ignoring", key, s);
    return fallback;
  }
  return std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000));
}

}  // namespace

HttpSettings HttpSettings::fromValue(const engine::Value& settings) {
  HttpSettings out;
  out.connectTimeout = seconds(settings, "connectTimeoutSeconds", out.connectTimeout);
  out.totalTimeout = seconds(settings, "totalTimeoutSeconds", out.totalTimeout);
  if (settings.isRecord()) out.caFile = settings.getString("caFile");
  return out;
}

HttpUtil::HttpUtil(engine::HttpClient& client, std::string url, HttpSettings settings, Encrypt rsa)
    : client_(client), baseUrl_(std::move(url)), url_(baseUrl_), settings_(std::move(settings)), rsa_(std::move(rsa)) {}

HttpUtil::~HttpUtil() { cancel(); }

void HttpUtil::cancel() {
  // Zero means no request is running, so a second cancel, or one after completion, does nothing.
  if (state_->running) client_.cancel(state_->running);
  state_->running = 0;
}

std::optional<std::string> HttpUtil::payload(const engine::Value& params, bool rsa, bool quoted) const {
  std::string json = params.dump();
  if (!rsa) return json;
  // An unset rsa_ and one that returns nothing are the same failure; the plain JSON is never sent
  // in its place.
  std::optional<std::string> encrypted = rsa_ ? rsa_(json) : std::nullopt;
  if (!encrypted) {
    engine::log::error("[ERROR]: get nil when attempt to get RsaPublicKey!");
    return std::nullopt;
  }
  // The server reads an encrypted body as one JSON string.
  return quoted ? engine::Value(*encrypted).dump() : *encrypted;
}

bool HttpUtil::post(const engine::Value& params, Callback callback, bool rsa) {
  std::optional<std::string> body = payload(params, rsa, true);
  url_ = baseUrl_;
  if (!body) {
    // A failed call still ends the request before it, so the kNotSent recorded next can't be
    // overwritten by an older answer.
    cancel();
    state_->errorCode = kNotSent;
    return false;
  }
  engine::HttpRequest request;
  request.method = engine::HttpRequest::Method::Post;
  request.url = url_;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = std::move(*body);
  return start(std::move(request), std::move(callback));
}

bool HttpUtil::get(std::string_view paramName, const engine::Value& params, Callback callback, bool rsa) {
  std::optional<std::string> value = payload(params, rsa, false);
  // The query is built from baseUrl_, not url_, so that repeated calls don't pile up parameters.
  url_ = value ? engine::HttpClient::withQuery(baseUrl_, {{std::string(paramName), *value}}) : baseUrl_;
  if (!value) {
    cancel();
    state_->errorCode = kNotSent;
    return false;
  }
  engine::HttpRequest request;
  request.method = engine::HttpRequest::Method::Get;
  request.url = url_;
  return start(std::move(request), std::move(callback));
}

bool HttpUtil::start(engine::HttpRequest request, Callback callback) {
  // One request per object: the old one must go before its callback and error code are replaced,
  // or its late events would reach the new callback.
  cancel();
  request.connectTimeout = settings_.connectTimeout;
  request.totalTimeout = settings_.totalTimeout;
  request.caFile = settings_.caFile;
  request.maxBodyBytes = settings_.maxBodyBytes;
  state_->callback = std::move(callback);
  state_->errorCode.reset();

  std::weak_ptr<State> weak = state_;
  engine::HttpCallbacks callbacks;
  callbacks.onProgress = [weak](std::int64_t downloaded, std::int64_t total) {
    std::shared_ptr<State> s = weak.lock();
    if (!s || !s->callback) return;
    HttpEvent event;
    event.name = HttpEvent::kProgress;
    event.downloaded = downloaded;
    event.total = total;
    Callback cb = s->callback;  // the callback may replace or destroy it
    cb(s->tag, event);
  };
  callbacks.onComplete = [weak](const engine::HttpResponse& response) {
    std::shared_ptr<State> s = weak.lock();
    if (!s) return;
    // Cleared before the callback runs, so that a callback which destroys the object or starts
    // another request doesn't cancel a finished one.
    s->running = 0;
    s->errorCode = response.curlCode;
    if (!s->callback) return;
    HttpEvent event;
    event.name = response.completed() ? HttpEvent::kCompleted : HttpEvent::kFailed;
    event.status = response.status;
    event.text = response.body;
    event.errorCode = response.curlCode;
    event.errorMessage = response.error;
    Callback cb = s->callback;
    cb(s->tag, event);
  };
  state_->running = client_.start(std::move(request), std::move(callbacks));
  return true;
}

}  // namespace hall
