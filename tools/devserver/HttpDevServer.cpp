/*
 * Answers a client's web requests from canned data, scripted overrides and routes, all on a
 * loopback port. The constructor builds the default game packages and registers the handlers;
 * start() then binds the port and runs the accept loop on its own thread. Handlers here first call
 * begin(), which logs and records the request, waits out silence and may answer it; only when it
 * returns false do they build their default reply. One mutex guards the state that handlers and
 * tests share, and one condition variable both holds requests and wakes waitFor().
 */
#include "tools/devserver/HttpDevServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "engine/base/Value.h"
#include "tools/devserver/DefaultImage.h"
#include "tools/devserver/GameWorld.h"

namespace devserver {

namespace {

using engine::Value;

constexpr const char* kJson = "application/json";

// The callers test for an empty result and for a record before they read a field, so a malformed
// body gets their error reply.
std::optional<Value> jsonBody(const httplib::Request& req) { return Value::parseJson(req.body); }

}  // namespace

HttpDevServer::HttpDevServer(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
  // A reply's head and body go out as separate writes: with Nagle on, a
  // kept-alive connection waits for the client's delayed ACK (40 ms) on each.
  server_->set_tcp_nodelay(true);
  GameWorld games(options_.packageRoot, "");
  for (auto& p : GameWorld::defaultPackages(options_.packageRoot)) games.add(std::move(p));
  std::string error;
  if (auto world = games.build(error)) {
    defaultGames_ = engine::Value::record();
    // The package list is asked for a second time because the loop above moved its entries into
    // games; only the ids are used here.
    for (const auto& p : GameWorld::defaultPackages(options_.packageRoot))
      defaultGames_[std::to_string(p.id)] = world->description["package"][std::to_string(p.id)];
    defaultGameFiles_ = std::move(world->files);
  } else {
    // A failed build does not stop the server: the default games stay empty and the reason goes to
    // the log.
    say("http: no game packages in the default world: " + error);
  }
  installDefaultWorld();
  installUpdateWorld();
  installShortener();
}

HttpDevServer::~HttpDevServer() { stop(); }

bool HttpDevServer::start() {
  // Both ways of binding end in one number: the port in use, or a value of 0 or less on failure. A
  // fixed port that is taken gives -1, so start() returns false with error_ set and no thread
  // running.
  int port = options_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                                : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port <= 0) {
    error_ = "cannot bind the HTTP server to 127.0.0.1:" + std::to_string(options_.port);
    return false;
  }
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only works once the accept loop runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  say("http " + url());
  return true;
}

void HttpDevServer::stop() {
  {
    // The flag is set under the mutex so that a handler cannot test its wait condition, miss the
    // change and then sleep through the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();  // held requests end before the server can stop
  // After a failed start() or an earlier stop() there is no thread to join, so the destructor may
  // call this again.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

// The port is 0 until start() has bound one, so addresses are usable only after that.
std::string HttpDevServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpDevServer::setMaintenance(std::int64_t gameId, int status, std::string start, std::string end) {
  std::lock_guard lock(mutex_);
  maintenance_[gameId] = {status, std::move(start), std::move(end)};
}

void HttpDevServer::setPublicIp(std::string cip, std::string cname) {
  std::lock_guard lock(mutex_);
  publicIp_ = std::move(cip);
  publicIpPlace_ = std::move(cname);
}

void HttpDevServer::answer(std::string method, std::string path, int status, std::string body,
                           std::string contentType) {
  std::lock_guard lock(mutex_);
  // Keyed by method and path together, so an override for POST leaves GET on the same path alone;
  // a second call replaces the first. It is looked up in begin().
  overrides_[{std::move(method), std::move(path)}] = {status, std::move(body), std::move(contentType)};
}

void HttpDevServer::setSilent(bool silent) {
  {
    std::lock_guard lock(mutex_);
    silent_ = silent;
  }
  changed_.notify_all();
}

void HttpDevServer::setImage(std::string path, std::string bytes, std::string contentType) {
  std::lock_guard lock(mutex_);
  images_[std::move(path)] = {200, std::move(bytes), std::move(contentType)};
}

void HttpDevServer::setImageFault(std::string path, ImageFault fault) {
  {
    std::lock_guard lock(mutex_);
    imageFaults_[std::move(path)] = fault;
  }
  // Held image requests wake and look at the fault again: changing Silence to NotFound makes them
  // answer 404, and None lets the picture out.
  changed_.notify_all();
}

std::size_t HttpDevServer::imageRequests(std::string_view path) const {
  std::lock_guard lock(mutex_);
  auto it = imageRequests_.find(path);
  return it == imageRequests_.end() ? 0 : it->second;
}

void HttpDevServer::imageAnswer(const httplib::Request& req, httplib::Response& res) {
  std::unique_lock lock(mutex_);
  ++imageRequests_[req.path];
  // Looked up afresh on each call because the wait below releases the mutex, and the fault may be
  // changed meanwhile.
  auto fault = [&] {
    auto it = imageFaults_.find(req.path);
    return it == imageFaults_.end() ? ImageFault::None : it->second;
  };
  ++imageWaiters_[req.path];
  changed_.wait(lock, [&] { return fault() != ImageFault::Silence || stopping_; });
  --imageWaiters_[req.path];
  if (stopping_) {
    res.status = 503;
    return;
  }
  switch (fault()) {
    case ImageFault::NotFound:
      res.status = 404;
      res.set_content("no such image", "text/plain");
      return;
    case ImageFault::NotImage:
      res.set_content("<html><body>not an image</body></html>", "image/png");
      return;
    default:
      break;
  }
  if (auto it = images_.find(req.path); it != images_.end()) {
    res.set_content(it->second.body, it->second.contentType);
    return;
  }
  res.set_content(std::string(reinterpret_cast<const char*>(kDefaultImagePng.data()), kDefaultImagePng.size()),
                  "image/png");
}

std::vector<HttpReceived> HttpDevServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t HttpDevServer::held() const {
  std::lock_guard lock(mutex_);
  if (stopping_) return 0;
  // A waiter's count falls only once its thread has woken and retaken the mutex, so the counts
  // alone lag behind. Each is therefore counted only while its hold is on: with two silent waiters
  // and one stalled file the result is 3, and right after setSilent(false) it is 1.
  std::size_t n = stalls_ + (silent_ ? silentWaiters_ : 0) + (check_.silent ? checkWaiters_ : 0);
  for (const auto& [path, waiters] : imageWaiters_)
    if (auto it = imageFaults_.find(path); it != imageFaults_.end() && it->second == ImageFault::Silence) n += waiters;
  return n;
}

std::optional<HttpReceived> HttpDevServer::waitFor(std::string_view path, int timeoutMs, std::size_t nth) const {
  std::unique_lock lock(mutex_);
  std::optional<HttpReceived> found;
  // Each wake-up scans the whole list again from the start. With nth = 1 the first match only
  // raises seen to 1 and the second is returned. A timeout leaves found empty, and a timeout of 0
  // checks just what has already arrived.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    std::size_t seen = 0;
    for (const HttpReceived& r : received_)
      if (r.path == path && seen++ == nth) {
        // Copied while the mutex is held, since later requests may reallocate the vector.
        found = r;
        return true;
      }
    return false;
  });
  return found;
}

bool HttpDevServer::begin(const httplib::Request& req, httplib::Response& res) {
  HttpReceived r{req.method, req.path, req.target, {}, req.body, req.get_header_value("Content-Type")};
  for (const auto& [k, v] : req.params) r.params.emplace(k, v);
  say(req.method + " " + req.path);
  std::unique_lock lock(mutex_);
  // Recorded before the hold, so waitFor() sees a request that is still being kept silent.
  received_.push_back(r);
  changed_.notify_all();
  // Every request passes through this count, even when the server is not silent.
  ++silentWaiters_;
  changed_.wait(lock, [this] { return !silent_ || stopping_; });
  --silentWaiters_;
  // Returning true with the 503 keeps the default handler from running during shutdown.
  if (stopping_) {
    res.status = 503;
    return true;
  }
  // Looked up after the hold, so an answer set while the request was waiting still applies to it.
  // An override wins over a route.
  auto it = overrides_.find({req.method, req.path});
  if (it == overrides_.end()) {
    auto route = routes_.find({req.method, req.path});
    if (route == routes_.end()) return false;
    // The handler is copied so that a route() call replacing it cannot destroy it while it runs.
    // The mutex is released first because it is not recursive, and the handler may call this
    // server's own methods.
    Route handler = route->second;
    lock.unlock();
    Reply reply = handler(r);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    return true;
  }
  res.status = it->second.status;
  res.set_content(it->second.body, it->second.contentType);
  return true;
}

void HttpDevServer::route(std::string method, std::string path, Route handler) {
  std::lock_guard lock(mutex_);
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

std::string HttpDevServer::maintenanceAnswer(const httplib::Request& req) const {
  // The game id travels as the JSON text of a number.
  std::optional<Value> id = req.has_param("gameId") ? Value::parseJson(req.get_param_value("gameId")) : std::nullopt;
  std::lock_guard lock(mutex_);
  // An integer id without an entry keeps this normal state, while a missing or non-integer gameId
  // ends with status -1. After setMaintenance(0, 1, "1700000000", "1700003600"), gameId=0 answers
  // status 1 with those times.
  Maintenance m{0, "0", "0"};
  if (id && id->isInt())
    if (auto it = maintenance_.find(id->asInt()); it != maintenance_.end()) m = it->second;
  if (!id || !id->isInt()) m.status = -1;
  return Value::record({{"CurrentStatus", m.status}, {"StartMaintainingTime", m.start}, {"EndMaintainingTime", m.end}})
      .dump();
}

void HttpDevServer::setControl(std::function<std::string(std::string_view command)> control) {
  std::lock_guard lock(mutex_);
  control_ = std::move(control);
}

// begin() has released the mutex when it returns, so the handlers below may lock it again for the
// fields they read.
void HttpDevServer::installDefaultWorld() {
  httplib::Server& s = *server_;
  s.Get("/dev/hall", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    std::function<std::string(std::string_view)> control;
    {
      std::lock_guard lock(mutex_);
      // Copied out and run without the mutex, so a command may call this server's methods without
      // deadlock.
      control = control_;
    }
    if (!control) {
      res.status = 404;
      return;
    }
    // A form's "+" is a space; the query parser leaves it as it came.
    std::string line = req.get_param_value("do");
    std::replace(line.begin(), line.end(), '+', ' ');
    res.set_content(control(line) + "\n", "text/plain; charset=utf-8");
  });
  s.Get("/cityjson", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    std::lock_guard lock(mutex_);
    Value fields = Value::record({{"cip", publicIp_}, {"cid", "00"}, {"cname", publicIpPlace_}});
    res.set_content("var returnCitySN = " + fields.dump() + ";", "application/javascript");
  });
  s.Get("/api/NoticeMaintenance/GetMaintainingStateByGameId", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content(maintenanceAnswer(req), kJson);
  });
  s.Post("/api/oauth/getaccesstoken", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    std::optional<Value> in = jsonBody(req);
    // A gap at any level, be it no JSON, no authInfo or no code, gives an empty string and the
    // error reply. A code of "abc" yields the token "dev-access-abc".
    std::string code = in && in->isRecord() && (*in)["authInfo"].isRecord() ? (*in)["authInfo"].getString("code") : "";
    if (code.empty()) {
      res.set_content(R"({"code":1})", kJson);
      return;
    }
    Value out = Value::record({{"code", 0},
                               {"authRet", Value::record({{"access_token", "dev-access-" + code},
                                                          {"openid", "dev-openid"},
                                                          {"refresh_token", "dev-refresh"}})}});
    res.set_content(out.dump(), kJson);
  });
  s.Post("/api/oauth/getuserinfo", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    std::optional<Value> in = jsonBody(req);
    if (!in || !in->isRecord() || in->getString("authToken").empty()) {
      res.set_content(R"({"code":500})", kJson);
      return;
    }
    res.set_content(Value::record({{"code", 0}, {"nickName", "开发玩家"}, {"headImgUrl", ""}, {"extData", ""}}).dump(),
                    kJson);
  });
  s.Post("/recharge/pay", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    std::uint64_t order;
    {
      std::lock_guard lock(mutex_);
      // Raised under the mutex because handlers can run at the same time; the first order is 1, so
      // its page is /pay/page?order=1.
      order = ++orders_;
    }
    res.set_content(Value::record({{"code", 0}, {"data", url("/pay/page?order=" + std::to_string(order))}}).dump(),
                    kJson);
  });
  s.Get("/pay/page", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content("<html><body>dev pay page " + req.get_param_value("order") + "</body></html>", "text/html");
  });
  s.Post("/api/Suggestion/Send", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content(R"({"code":0})", kJson);
  });
  for (const char* path : {"/api/Mall/Product/List", "/api/Mall/Order/List"}) {
    s.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
      if (begin(req, res)) return;
      res.set_content(R"({"code":0,"data":[]})", kJson);
    });
  }
  s.Post("/api/Mall/Order/Create", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content(R"({"code":0,"data":{}})", kJson);
  });
  // The pattern needs at least one character after the prefix. begin() runs first, so an override
  // for an image path wins over its fault and its picture.
  s.Get(R"(/img/.+)", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    imageAnswer(req, res);
  });
  s.Get("/yingkuipaihangbang/index.html", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content("<html><body>dev ranking</body></html>", "text/html");
  });
}

void HttpDevServer::say(const std::string& line) const {
  // The callback is optional, and handlers call it from the server's threads, so it must cope with
  // concurrent calls.
  if (options_.log) options_.log(line);
}

}  // namespace devserver
