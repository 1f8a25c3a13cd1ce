#pragma once
// HttpUtil: one JSON request to a web endpoint of the operator. post() sends
// the payload as the JSON body; get() sends it as one URL-encoded query
// value. Every event of the request reaches the callback from the frame
// loop's HTTP poll, with the object's tag first:
//
//   "progress"   while the answer arrives (bytes so far, announced size)
//   "completed"  an answer came, whatever its status: callers check status
//   "failed"     no answer: refused, timed out, certificate rejected
//
// Every request carries the connect and total time-outs and the body cap of
// the settings, so a server that never answers, or answers without end,
// ends in "failed" like any other failure.
//
// The object owns its request: destroying it cancels a request still
// running, and its callback is never called afterwards. Make one object
// per request and keep it while waiting.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/network/HttpClient.h"

namespace hall {

struct HttpSettings {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  // PEM file of the certificates to trust in place of the system's ("": system).
  std::string caFile;
  // The operator's JSON answers are a few kilobytes; a longer one is refused
  // as it arrives ("failed", CURLE_FILESIZE_EXCEEDED) rather than held.
  std::int64_t maxBodyBytes = 256 * 1024;

  // Reads "connectTimeoutSeconds", "totalTimeoutSeconds" and "caFile" of a
  // settings record; missing or unusable values keep the defaults above.
  static HttpSettings fromValue(const engine::Value& settings);
};

struct HttpEvent {
  static constexpr std::string_view kCompleted = "completed";
  static constexpr std::string_view kProgress = "progress";
  static constexpr std::string_view kFailed = "failed";

  std::string_view name;
  long status = 0;          // HTTP status of a completed request
  std::string text;         // the answer's body
  int errorCode = 0;        // of a failure; 0 otherwise
  std::string errorMessage;
  std::int64_t downloaded = 0, total = 0;  // of a progress event; total 0 while unknown

  bool completed() const { return name == kCompleted; }
  bool ok() const { return completed() && status == 200; }
};

class HttpUtil {
 public:
  using Callback = std::function<void(std::int64_t tag, const HttpEvent& event)>;
  // The encryption of the RSA flag: nothing when it cannot encrypt.
  using Encrypt = std::function<std::optional<std::string>(std::string_view text)>;

  // Error code of a request that could not be made at all.
  static constexpr int kNotSent = -1;

  HttpUtil(engine::HttpClient& client, std::string url, HttpSettings settings = {}, Encrypt rsa = {});
  ~HttpUtil();
  HttpUtil(const HttpUtil&) = delete;
  HttpUtil& operator=(const HttpUtil&) = delete;

  void setTag(std::int64_t tag) { state_->tag = tag; }
  std::int64_t tag() const { return state_->tag; }

  // The payload (a record, list or plain value) as the JSON body, with
  // Content-Type application/json. With rsa, the body is the encryption of
  // the JSON text as one JSON string. False when nothing could be sent (the
  // encryption failed); the callback is then never called.
  bool post(const engine::Value& params, Callback callback, bool rsa = false);
  // GET url?paramName=<URL-encoded JSON text of params>; with rsa, the
  // encryption of the JSON text instead. The object's url then holds the
  // query. False as for post().
  bool get(std::string_view paramName, const engine::Value& params, Callback callback, bool rsa = false);

  // Stops a request still running; its callback is not called again.
  void cancel();

  // The address of the last request (a get's query included).
  const std::string& url() const { return url_; }
  // Error code of the last request: nothing before the first and while it
  // runs; 0 after an answer; curl's code, or kNotSent, after a failure.
  std::optional<int> getErrorCode() const { return state_->errorCode; }
  bool running() const { return state_->running != 0; }

 private:
  // What the client's callbacks reach; it outlives this object while a
  // callback runs, so a callback may destroy the object that called it.
  struct State {
    Callback callback;
    std::int64_t tag = 0;
    engine::HttpClient::RequestId running = 0;
    std::optional<int> errorCode;
  };

  bool start(engine::HttpRequest request, Callback callback);
  // The payload as sent: JSON text, or its encryption (quoted for a body).
  std::optional<std::string> payload(const engine::Value& params, bool rsa, bool quoted) const;

  engine::HttpClient& client_;
  std::string baseUrl_;
  std::string url_;
  HttpSettings settings_;
  Encrypt rsa_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace hall
