#include "engine/network/HttpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// Bodies of non-2xx answers to a download are kept in memory up to this.
constexpr std::size_t kMaxErrorBody = 1 << 20;
constexpr long kDownloadBufferBytes = 256 << 10;
// Each curl step takes a transfer one stage on (connected, request sent,
// answer begun). A poll takes further steps while sockets are ready and no
// body has come yet, so a near server's answer starts within the frame that
// asked, not stages frames later; a body then comes a step a poll, as
// before, which keeps a frame's reading and its progress reports in step.
constexpr int kStepsPerPoll = 4;

CURLM* asMulti(void* m) { return static_cast<CURLM*>(m); }

bool validHeader(const std::string& name, const std::string& value) {
  if (name.empty() || name.find_first_of(":\r\n \t") != std::string::npos) return false;
  return value.find_first_of("\r\n") == std::string::npos;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// Keeps no state, so every client without a clock of its own may share it.
const Clock& steadyClock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace

struct HttpClient::Transfer {
  RequestId id = 0;
  HttpRequest request;
  HttpCallbacks callbacks;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool inMulti = false;
  FILE* file = nullptr;
  std::string tmpPath;
  HttpResponse response;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_off_t downloaded = 0, total = 0;
  curl_off_t reportedDownloaded = -1, reportedTotal = -1;
  std::int64_t bodyBytes = 0;
  bool overCap = false;
  // On the client's clock.
  double started = 0;
  bool connected = false;
  double windowStart = 0;      // the stretch the rate is judged over
  std::int64_t windowBytes = 0;

  ~Transfer() {
    discardFile();
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  void discardFile() {
    if (!file) return;
    std::fclose(file);
    file = nullptr;
    std::remove(tmpPath.c_str());
  }
  long status() const {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }

  static size_t onWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    t->bodyBytes += static_cast<std::int64_t>(n);
    if (t->request.maxBodyBytes > 0 && t->bodyBytes > t->request.maxBodyBytes) {
      t->overCap = true;
      return 0;  // curl ends the transfer with a write error
    }
    if (t->callbacks.onBytes && isSuccess(t->status()))
      guarded("http bytes", [&] { t->callbacks.onBytes(std::string_view(data, n)); });
    if (t->file && isSuccess(t->status())) return std::fwrite(data, 1, n, t->file);
    if (t->file && t->response.body.size() + n > kMaxErrorBody) return n;
    t->response.body.append(data, n);
    return n;
  }
  // Called once the connection stands (TLS included) or is reused.
  static int onConnected(void* self, char*, char*, int, int) {
    static_cast<Transfer*>(self)->connected = true;
    return CURL_PREREQFUNC_OK;
  }
  // Called inside curl: only record, poll() calls back once curl is done.
  static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(self);
    t->downloaded = dlnow;
    t->total = dltotal;
    return 0;
  }
};

std::string HttpClient::withQuery(const std::string& url,
                                  const std::vector<std::pair<std::string, std::string>>& query) {
  if (query.empty()) return url;
  std::string encoded;
  for (const auto& [key, value] : query) {
    char* k = curl_easy_escape(nullptr, key.data(), static_cast<int>(key.size()));
    char* v = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (!encoded.empty()) encoded += '&';
    encoded.append(k ? k : "").append("=").append(v ? v : "");
    curl_free(k);
    curl_free(v);
  }
  const std::size_t hash = url.find('#');
  std::string base = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? "" : url.substr(hash);
  const std::size_t mark = base.find('?');
  if (mark == std::string::npos)
    base += '?';
  else if (base.back() != '?' && base.back() != '&')
    base += '&';
  return base + encoded + fragment;
}

HttpClient::HttpClient() : HttpClient(steadyClock()) {}

HttpClient::HttpClient(const Clock& clock) : clock_(&clock) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& [id, t] : transfers_)
    if (t->inMulti) curl_multi_remove_handle(asMulti(multi_), t->easy);
  transfers_.clear();
  curl_multi_cleanup(asMulti(multi_));
}

HttpClient::RequestId HttpClient::start(HttpRequest request, HttpCallbacks callbacks) {
  const RequestId id = nextId_++;
  auto owned = std::make_unique<Transfer>();
  Transfer& t = *owned;
  t.id = id;
  t.request = std::move(request);
  t.callbacks = std::move(callbacks);
  t.started = t.windowStart = now();
  transfers_.emplace(id, std::move(owned));

  // Failures found here are delivered by the next poll like any other, so a
  // caller never sees its callback run inside start().
  auto failNow = [&](CURLcode code, const std::string& message) {
    t.response.curlCode = code;
    t.response.error = message;
    finished_.push_back(id);
    return id;
  };
  for (const auto& [name, value] : t.request.headers)
    if (!validHeader(name, value)) return failNow(CURLE_BAD_FUNCTION_ARGUMENT, "invalid header " + name);
  t.easy = curl_easy_init();
  if (!t.easy) return failNow(CURLE_OUT_OF_MEMORY, "cannot create a transfer");
  if (!t.request.downloadPath.empty()) {
    t.tmpPath = t.request.downloadPath + ".tmp";
    t.file = std::fopen(t.tmpPath.c_str(), "wb");
    if (!t.file) return failNow(CURLE_WRITE_ERROR, "cannot write " + t.tmpPath);
  }

  CURL* e = t.easy;
  const std::string url = withQuery(t.request.url, t.request.query);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  // Redirects may not lead to file:// or any other scheme.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // The time-outs are ours (enforceLimits), on the client's clock.
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
  if (t.request.maxBodyBytes > 0)
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!t.request.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.request.caFile.c_str());
  // A download takes a socket's worth at a time: a write to the file, the
  // hash and the checks once per 256 KiB, not once per 16.
  if (t.file) curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  if (t.request.method == HttpRequest::Method::Post) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
  }
  bool expect = false;
  for (const auto& [name, value] : t.request.headers) {
    t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    expect = expect || curl_strequal(name.c_str(), "Expect");
  }
  // curl waits for "100 Continue" before large bodies; our servers never send it.
  if (!expect) t.headers = curl_slist_append(t.headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

  if (CURLMcode mc = curl_multi_add_handle(asMulti(multi_), e); mc != CURLM_OK)
    return failNow(CURLE_FAILED_INIT, curl_multi_strerror(mc));
  t.inMulti = true;
  return id;
}

bool HttpClient::cancel(RequestId id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return false;
  if (it->second->inMulti) curl_multi_remove_handle(asMulti(multi_), it->second->easy);
  transfers_.erase(it);
  return true;
}

void HttpClient::finish(Transfer& t, int code) {
  curl_multi_remove_handle(asMulti(multi_), t.easy);
  t.inMulti = false;
  HttpResponse& r = t.response;
  r.curlCode = code;
  r.status = t.status();
  if (t.overCap) {
    code = CURLE_FILESIZE_EXCEEDED;
    r.curlCode = code;
    std::snprintf(t.errorBuffer, sizeof t.errorBuffer, "the body grows past %lld bytes",
                  static_cast<long long>(t.request.maxBodyBytes));
  }
  if (code != CURLE_OK) {
    r.status = 0;
    r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
    std::string().swap(r.body);  // a part of an answer is no answer
  }
  curl_off_t size = 0;
  curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &size);
  t.downloaded = size;
  if (t.total < size) t.total = size;
  if (t.file) {
    if (code == CURLE_OK && isSuccess(r.status)) {
      // On disk before the rename, so a crash leaves the old file or the whole
      // new one (unless the caller syncs the set itself).
      bool ok = std::fflush(t.file) == 0 && (!t.request.syncBeforeRename || ::fsync(::fileno(t.file)) == 0);
      ok = std::fclose(t.file) == 0 && ok;
      t.file = nullptr;
      if (!ok || std::rename(t.tmpPath.c_str(), t.request.downloadPath.c_str()) != 0) {
        std::remove(t.tmpPath.c_str());
        r.curlCode = CURLE_WRITE_ERROR;
        r.error = "cannot store " + t.request.downloadPath;
      }
    } else {
      t.discardFile();
    }
  }
  finished_.push_back(t.id);
}

void HttpClient::deliverProgress() {
  std::vector<RequestId> moved;
  for (auto& [id, t] : transfers_)
    if (t->downloaded != t->reportedDownloaded || t->total != t->reportedTotal) moved.push_back(id);
  for (RequestId id : moved) {
    auto it = transfers_.find(id);  // an earlier callback may have cancelled it
    if (it == transfers_.end()) continue;
    Transfer& t = *it->second;
    t.reportedDownloaded = t.downloaded;
    t.reportedTotal = t.total;
    // An error page's bytes are no progress of the download.
    if (t.callbacks.onProgress && t.downloaded > 0 && isSuccess(t.status()))
      guarded("http progress", [&] { t.callbacks.onProgress(t.downloaded, t.total); });
  }
}

void HttpClient::moveOn() {
  auto bodies = [this] {
    std::int64_t sum = 0;
    for (const auto& [id, t] : transfers_) sum += t->bodyBytes;
    return sum;
  };
  for (int step = 1;; ++step) {
    int running = 0, ready = 0;
    const std::int64_t before = bodies();
    curl_multi_perform(asMulti(multi_), &running);
    if (step == kStepsPerPoll || running == 0 || bodies() != before ||
        curl_multi_poll(asMulti(multi_), nullptr, 0, 0, &ready) != CURLM_OK || ready == 0)
      break;
  }
  CURLMsg* msg;
  int left = 0;
  while ((msg = curl_multi_info_read(asMulti(multi_), &left))) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) finish(*t, msg->data.result);
  }
  enforceLimits();
}

void HttpClient::enforceLimits() {
  const double at = now();
  auto seconds = [](std::chrono::milliseconds ms) { return static_cast<double>(ms.count()) / 1000.0; };
  for (auto& [id, owned] : transfers_) {
    Transfer& t = *owned;
    if (!t.inMulti) continue;
    const HttpRequest& q = t.request;
    const double elapsed = at - t.started;
    int written = 0;
    if (!t.connected && q.connectTimeout.count() > 0 && elapsed >= seconds(q.connectTimeout)) {
      written = std::snprintf(t.errorBuffer, sizeof t.errorBuffer, "no connection within %lld ms",
                              static_cast<long long>(q.connectTimeout.count()));
    } else if (q.totalTimeout.count() > 0 && elapsed >= seconds(q.totalTimeout)) {
      written = std::snprintf(t.errorBuffer, sizeof t.errorBuffer, "no whole answer within %lld ms",
                              static_cast<long long>(q.totalTimeout.count()));
    } else if (q.stallTimeout.count() > 0 && at - t.windowStart >= seconds(q.stallTimeout)) {
      const double span = at - t.windowStart;
      const double got = static_cast<double>(t.bodyBytes - t.windowBytes);
      if (got < static_cast<double>(q.minBytesPerSecond) * span) {
        written = std::snprintf(t.errorBuffer, sizeof t.errorBuffer,
                                "fewer than %lld bytes a second for %lld ms (%.0f in %.1f s)",
                                static_cast<long long>(q.minBytesPerSecond),
                                static_cast<long long>(q.stallTimeout.count()), got, span);
      } else {
        t.windowStart = at;
        t.windowBytes = t.bodyBytes;
      }
    }
    if (written > 0) finish(t, CURLE_OPERATION_TIMEDOUT);
  }
}

void HttpClient::setClock(const Clock& clock) {
  if (&clock == clock_) return;
  clock_ = &clock;
  for (auto& [id, t] : transfers_) {
    t->started = t->windowStart = now();
    t->windowBytes = t->bodyBytes;
  }
}

void HttpClient::advance() {
  if (!polling_) moveOn();
}

std::size_t HttpClient::underWay() const {
  std::size_t n = 0;
  for (const auto& [id, t] : transfers_) n += t->inMulti;
  return n;
}

void HttpClient::poll() {
  if (polling_) return;  // a callback that polls again would deliver twice
  polling_ = true;
  moveOn();
  deliverProgress();
  std::vector<RequestId> done;
  done.swap(finished_);
  const RequestId firstNew = nextId_;
  for (RequestId id : done) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    if (!t->response.completed())
      // Without the query: it may carry tokens.
      log::warn("HttpClient: request failed", t->request.url.substr(0, t->request.url.find('?')),
                t->response.curlCode, t->response.error);
    if (t->callbacks.onComplete) guarded("http complete", [&] { t->callbacks.onComplete(t->response); });
  }
  // A request a completion started (an address's answer asking for the file)
  // goes out now, not a frame later; what it ends is delivered next time.
  if (nextId_ != firstNew) moveOn();
  polling_ = false;
}

void HttpClient::wait(std::chrono::milliseconds timeout) {
  curl_multi_poll(asMulti(multi_), nullptr, 0, static_cast<int>(timeout.count()), nullptr);
}

}  // namespace engine
