#pragma once
// WechatAuthorize: one WeChat authorisation. The host gives an
// authorisation code; the operator's OAuth service turns it into an open id
// and tokens, then into the user's nickname and head image; everything goes
// into the WeChat identity record (AppContext::wxUserInfor). The caller hears
// true once the record is filled, false after any failure, whose toast
// follows 0.1 s later:
//
//   "0" WeChat not installed (always on a desktop)  "1" cancelled
//   "2" authorisation error or a bad reply           "3" no usable answer
//
// The code, the tokens, the open id and the bodies are never logged. An
// OAuth address that is not https is refused (failure "3", nothing sent)
// unless its host is loopback, so a local server can play the service.
// An attempt keeps itself alive until it has answered.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/hall/base/network/HttpUtil.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "engine/base/Scheduler.h"
#include "native/NativeBridge.h"

namespace hall {

struct AppContext;

class WechatAuthorize : public std::enable_shared_from_this<WechatAuthorize> {
 public:
  static constexpr std::string_view kNotInstalled = "0", kCancelled = "1", kError = "2", kNoAnswer = "3";
  static constexpr double kCodeDelay = 1.0;
  static constexpr double kToastDelay = 0.1;
  static constexpr double kLoadingSeconds = 30;
  static constexpr std::string_view kConnecting = "正在连接服务器...";
  static constexpr std::string_view kRequesting = "正在请求数据...";

  struct Deps {
    native::NativeBridge& bridge;
    engine::Scheduler& scheduler;
    engine::HttpClient& http;
    HttpSettings settings;
    std::string tokenUrl, userUrl;  // "" when the build has none
    std::int64_t sdkType = 0;
    std::string channelId;
    std::optional<WxUserInfor>& record;
    std::function<void(std::string_view text)> toast;
    std::function<void(std::string_view text, double seconds)> showLoading;
    std::function<void()> removeLoading;
  };

  // The toast of a failure code.
  static std::string_view failureText(std::string_view code);
  // An OAuth address this client may post to: https, or http to a loopback host.
  static bool acceptableBase(std::string_view url);

  // Starts an attempt at once; done is called once.
  static void start(Deps deps, std::function<void(bool ok)> done);

  // The running client's attempts, built from the context as it is then.
  static WechatAuthorizeStart forContext(AppContext& ctx);

  WechatAuthorize(Deps deps, std::function<void(bool ok)> done);
  ~WechatAuthorize();
  WechatAuthorize(const WechatAuthorize&) = delete;
  WechatAuthorize& operator=(const WechatAuthorize&) = delete;

 private:
  void requestCode();
  void onCode(const engine::Value& answer);
  void postToken(const std::string& code);
  void onToken(const HttpEvent& event);
  void onUser(const HttpEvent& event);
  void fail(std::string_view code);
  void succeed();
  WxUserInfor& record();

  Deps deps_;
  std::function<void(bool ok)> done_;
  std::unique_ptr<HttpUtil> request_;
  std::shared_ptr<WechatAuthorize> self_;  // held until the answer
  bool answered_ = false;
};

}  // namespace hall
