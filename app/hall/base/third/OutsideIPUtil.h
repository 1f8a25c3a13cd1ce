#pragma once
// The public-IP lookup: one plain GET of "/cityjson?ie=utf-8" on the host of
// the "publicIp" endpoint setting, started once at start-up and polled from
// the director's scheduler (the network core does not exist yet then). A
// 200 answer whose "cip" is an address literal becomes the context's
// g_PhoneIP; when someone asked for the address before that, it is reported
// to the hall server once (CS_C2H_UpdateIp_Req on "LOBBY_SERVER"). Anything
// else leaves the address unknown for the run: no retry.
//
// The answer comes from a third party: only the event names and the
// address reach the log, never the body.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/network/HttpUtil.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"

namespace hall {

struct AppContext;

class OutsideIPUtil {
 public:
  static constexpr std::string_view kPath = "/cityjson?ie=utf-8";
  static constexpr std::string_view kSetting = "publicIp";

  // Starts the lookup once per context; nothing without the director or a
  // usable setting (logged).
  static void load(AppContext& ctx);

  OutsideIPUtil(AppContext& ctx, std::string url, HttpSettings settings);
  ~OutsideIPUtil();
  OutsideIPUtil(const OutsideIPUtil&) = delete;
  OutsideIPUtil& operator=(const OutsideIPUtil&) = delete;

  bool running() const { return request_ != 0; }
  // The lookup's own web client (tests let its transfer end between frames).
  engine::HttpClient& http() { return http_; }

 private:
  void onEnd(const engine::HttpResponse& response);
  void stopPolling();

  AppContext& ctx_;
  engine::HttpClient http_;
  engine::HttpClient::RequestId request_ = 0;
  engine::TimerHandle poll_;
};

}  // namespace hall
