/*
 * Looks up the client's public address with one GET, polled each frame from the director's
 * scheduler. load builds the object into the context once; the constructor starts the transfer and
 * the frame timer, and http_.poll() drives it until onEnd runs. onEnd stops the timer, checks the
 * answer, fills g_PhoneIP if it is still empty and, when the address was already asked for,
 * reports it to the hall server.
 */
#include "app/hall/base/third/OutsideIPUtil.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

// The lookup host's base address, without a trailing "/".
std::optional<std::string> lookupBase(const engine::Value& settings) {
  // Settings that are not a record count the same as a missing entry, so the caller has one
  // failure case to handle.
  const engine::Value* v = settings.isRecord() ? settings.find(OutsideIPUtil::kSetting) : nullptr;
  if (!v || !v->isString()) return std::nullopt;
  std::string base = v->asString();
  if (!base.starts_with("http://") && !base.starts_with("https://")) return std::nullopt;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace

// The finished object stays in ctx.outsideIp even when its request failed, so a second call
// returns at once and sends nothing.
void OutsideIPUtil::load(AppContext& ctx) {
  if (ctx.outsideIp || !ctx.director) return;
  engine::Value settings = HttpUrl::loadSettings(ctx.files);
  std::optional<std::string> base = lookupBase(settings);
  if (!base) {
    engine::log::warn("OutsideIPUtil: no usable \"publicIp\" setting; the public IP stays unknown");
    return;
  }
  ctx.outsideIp = std::make_unique<OutsideIPUtil>(ctx, *base + std::string(kPath), HttpSettings::fromValue(settings));
}

OutsideIPUtil::OutsideIPUtil(AppContext& ctx, std::string url, HttpSettings settings)
    : ctx_(ctx), http_(ctx.director->clock()) {
  engine::HttpRequest request;
  request.url = std::move(url);
  request.connectTimeout = settings.connectTimeout;
  request.totalTimeout = settings.totalTimeout;
  request.caFile = settings.caFile;
  request.maxBodyBytes = 4096;  // an address
  request_ = http_.start(std::move(request), {.onComplete = [this](const engine::HttpResponse& r) { onEnd(r); },
                                              .onProgress = [](std::int64_t, std::int64_t) {
                                                engine::log::debug("OutsideIPUtil:", HttpEvent::kProgress);
                                              }});
  // Id 0 means no transfer is running, so no frame timer is set up and running() reports false.
  if (request_ == 0) {
    engine::log::warn("OutsideIPUtil: the lookup could not be started");
    return;
  }
  poll_ = ctx_.director->scheduler().scheduleEveryFrame([this](float) { http_.poll(); });
}

OutsideIPUtil::~OutsideIPUtil() { stopPolling(); }

void OutsideIPUtil::stopPolling() {
  if (poll_ && ctx_.director) ctx_.director->scheduler().unschedule(poll_);
  poll_ = {};
}

void OutsideIPUtil::onEnd(const engine::HttpResponse& response) {
  request_ = 0;
  // The poll ends with this frame's callback; unscheduling from inside a
  // callback is allowed.
  stopPolling();
  // A transfer that broke off carries a curl code; one that ended carries an HTTP status, checked
  // separately below.
  if (!response.completed()) {
    engine::log::print("OutsideIPUtil:", HttpEvent::kFailed, response.curlCode);
    return;
  }
  engine::log::print("OutsideIPUtil:", HttpEvent::kCompleted, response.status);
  if (response.status != 200) return;
  std::optional<std::string> address = ZxrPhoneInfoUtil::cipOf(response.body);
  if (!address) {
    engine::log::print("OutsideIPUtil: the answer holds no address");
    return;
  }
  if (ctx_.g_PhoneIP) return;  // known already: never changed afterwards
  ctx_.g_PhoneIP = response.body;
  engine::log::print("OutsideIPUtil: public IP", *address);
  // Without an earlier request for the address nothing is sent; the stored value waits in the
  // context.
  if (!ctx_.g_aready_login_ip) return;
  std::string ip = ctx_.phoneInfo.getPhoneIP();
  if (!ctx_.network) {
    engine::log::print("OutsideIPUtil: no hall connection to report to");
    return;
  }
  auto sent = ctx_.network->connections().send2Server("LOBBY_SERVER", "CS_C2H_UpdateIp_Req", {engine::Value(ip)});
  // An empty result and any result other than Ok are both logged as "not sent".
  engine::log::print("OutsideIPUtil: CS_C2H_UpdateIp_Req", sent && *sent == SendResult::Ok ? "sent" : "not sent");
}

}  // namespace hall
