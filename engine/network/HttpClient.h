#pragma once
// HTTP and HTTPS requests on libcurl's multi interface, driven by poll()
// from the frame loop: no thread of ours, no blocking call. Every callback
// runs from poll() (never from start()), inside engine::guarded, so a throwing
// callback is reported and the other requests go on.
//
// A request that got an answer is complete whatever its status (a 500 is
// complete with status 500); a request that got none (refused, time-out,
// certificate rejected, cancelled by a write error) is a failure with
// curl's code and message. Certificates are always verified.
//
// Time-outs run on the clock the client is given (the frame loop's, so a
// test's manual clock decides them) and are checked at each poll.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Clock.h"

namespace engine {

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  // Appended URL-encoded to the url, after any query it already holds.
  std::vector<std::pair<std::string, std::string>> query;
  // Names and values may not hold line breaks; such a request fails.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent by Post
  // Until the connection (and its TLS handshake) stands.
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{60'000};  // zero: no limit
  // Fails a transfer whose body arrives slower than minBytesPerSecond over
  // a stretch of this length, stretches running back to back from the start
  // (zero: no bound). Large downloads use this in
  // place of a total limit, so a trickle cannot hold them for ever.
  std::chrono::milliseconds stallTimeout{0};
  std::int64_t minBytesPerSecond = 1;
  // Fails a request whose body grows past this many bytes, with
  // CURLE_FILESIZE_EXCEEDED, before more than this is held. Zero: no cap,
  // for callers that bound the body themselves.
  std::int64_t maxBodyBytes = 0;
  // When set, a 2xx body is written to "<downloadPath>.tmp" and renamed to
  // downloadPath once complete; on any other outcome the file is untouched
  // and the partial copy removed. Other answers' bodies stay in memory.
  std::string downloadPath;
  // The body is synced to disk before that rename. Off for a caller that
  // makes a whole set of downloads durable at once before it relies on them
  // (an update's stage: one sync of the set, not one per file).
  bool syncBeforeRename = true;
  // PEM file of the certificates to trust in place of the system's.
  std::string caFile;
};

struct HttpResponse {
  bool completed() const { return curlCode == 0; }
  long status = 0;        // HTTP status; 0 when no answer came
  std::string body;       // empty for a completed download and a failure
  int curlCode = 0;       // CURLcode; 0 when an answer came
  std::string error;      // curl's message for a failure
};

struct HttpCallbacks {
  std::function<void(const HttpResponse&)> onComplete;
  // Bytes received so far and the announced size (0 while unknown).
  std::function<void(std::int64_t downloaded, std::int64_t total)> onProgress;
  // The bytes of a 2xx body as they arrive, before they are stored; called
  // inside poll() while curl works, so it may not start or cancel requests.
  std::function<void(std::string_view bytes)> onBytes;
};

class HttpClient {
 public:
  using RequestId = std::uint64_t;  // never 0

  // Time-outs on a steady clock of its own.
  HttpClient();
  // Time-outs on clock, which must outlive the client.
  explicit HttpClient(const Clock& clock);
  // Drops every request still running without calling back.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  RequestId start(HttpRequest request, HttpCallbacks callbacks);
  // Stops a request; it calls back no more. False when it is not running.
  bool cancel(RequestId id);
  // Moves every transfer on and delivers progress and completions. Callbacks
  // may start and cancel requests, but must not destroy the client.
  void poll();
  // Blocks up to timeout for network activity. For tests and tools only:
  // the frame loop just polls.
  void wait(std::chrono::milliseconds timeout);

  std::size_t activeCount() const { return transfers_.size(); }
  // Moves transfers on as poll() does but calls nothing back: what ends
  // waits for the next poll(). For tests that let a peer finish between
  // two frames.
  void advance();
  // Requests still on the wire: started, not yet ended.
  std::size_t underWay() const;

  // Moves the time-outs to clock (outliving the client); for the place that
  // makes the client before the frame loop's clock is known. Requests
  // already running count their limits afresh from now.
  void setClock(const Clock& clock);

  // url with the pairs appended as an encoded query ("a b" -> "a%20b").
  static std::string withQuery(const std::string& url, const std::vector<std::pair<std::string, std::string>>& query);

 private:
  struct Transfer;
  void moveOn();
  void finish(Transfer& t, int code);
  // Ends the transfers whose time is up, as curl ends its own failures.
  void enforceLimits();
  double now() const { return clock_->now(); }
  void deliverProgress();

  const Clock* clock_;
  void* multi_ = nullptr;  // CURLM
  RequestId nextId_ = 1;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<RequestId> finished_;  // in the order they ended, awaiting delivery
  bool polling_ = false;
};

}  // namespace engine
