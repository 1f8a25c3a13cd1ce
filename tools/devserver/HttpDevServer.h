#pragma once
// The operator's web services played on 127.0.0.1: the public-IP lookup, the maintenance state,
// the WeChat OAuth pair, the pay server's order hand-over and page, the
// suggestion box, the diamond-mall lists and the ranking page, at the
// paths the client's endpoint table uses. The default world answers all of
// them as a healthy deployment would; tests override an answer per path,
// put a game under maintenance, or make the whole server go silent.
//
//   HttpDevServer http;
//   http.start();
//   http.setMaintenance(0, 1, "1700000000", "1700003600");
//   http.answer("POST", "/recharge/pay", 500, "down");
//   http.setSilent(true);   // requests wait unanswered until stop()
//   auto seen = http.waitFor("/api/oauth/getaccesstoken");
//   http.setImage("/img/qr.png", pngBytes);      // GET /img/... answers images
//   http.setImageFault("/img/qr.png", devserver::ImageFault::NotFound);
//   http.imageRequests("/img/qr.png");            // how many asked for it
//
// The server runs on its own threads; every method is safe from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/Value.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// One request as the server received it.
struct HttpReceived {
  std::string method, path;
  std::string target;  // path and query as they came, still encoded
  std::multimap<std::string, std::string> params;  // decoded query
  std::string body, contentType;
};

// What an image path answers instead of its picture: 404, nothing until
// the fault is lifted or the server stops, or a 200 body that is not an
// image.
enum class ImageFault { None, NotFound, Silence, NotImage };

class HttpDevServer {
 public:
  static constexpr std::string_view kImagePrefix = "/img/";

  struct Options {
    std::uint16_t port = 0;  // 0: any free port
    std::function<void(const std::string&)> log;
    // The installed tree whose packaged manifests the default description
    // repeats (nothing to update) while no update world is served.
    std::string packageRoot = HALL_PACKAGE_DIR;
  };

  HttpDevServer() : HttpDevServer(Options{}) {}
  explicit HttpDevServer(Options options);
  ~HttpDevServer();
  HttpDevServer(const HttpDevServer&) = delete;
  HttpDevServer& operator=(const HttpDevServer&) = delete;

  // Binds and starts serving; false (see error()) when the port is taken.
  bool start();
  void stop();
  const std::string& error() const { return error_; }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(std::string_view path = "") const;

  // The maintenance state of a game id (0 the hall): -1 not configured,
  // 0 normal, 1 maintenance. Every id is normal until set.
  void setMaintenance(std::int64_t gameId, int status, std::string start = "0", std::string end = "0");
  // The address (and place name) the public-IP lookup "/cityjson" answers
  // with, as var returnCitySN = {"cip": ..., "cid": "00", "cname": ...};
  void setPublicIp(std::string cip, std::string cname = "本地");
  // GET /dev/hall?do=<command> runs the command and answers its text
  // (hallPushes::command in a running server); unset: 404.
  void setControl(std::function<std::string(std::string_view command)> control);
  // Replaces the default answer of one method and path.
  void answer(std::string method, std::string path, int status, std::string body,
              std::string contentType = "application/json");
  // A world's own answer for one method and path the server serves (after
  // answer() overrides); it runs on the server's thread, outside the lock.
  struct Reply {
    int status = 200;
    std::string body, contentType = "application/json";
  };
  using Route = std::function<Reply(const HttpReceived& request)>;
  void route(std::string method, std::string path, Route handler);
  // While silent, requests are held unanswered (until the client gives up,
  // the server stops, or silence ends).
  void setSilent(bool silent);

  // --- the update check ---------------------------------------------------
  // POST "/api/ConfigManage/Find" answers {"ret", "return_info",
  // "return_clear"} with the status; returnInfo absent: the description's
  // address here; body set: that text in place of the record; silent: the
  // request is held until the client gives up or the server stops.
  static constexpr std::string_view kCheckPath = "/api/ConfigManage/Find";
  struct CheckReply {
    int ret = 0;
    std::optional<std::string> returnInfo;
    int returnClear = 0;
    int status = 200;
    bool silent = false;
    std::optional<std::string> body;
  };
  void setCheckReply(CheckReply reply);

  // GET "/api/UpdateInfoAddress" answers the description's address here as
  // text, with a line break after it (answer() replaces it).
  static constexpr std::string_view kAddressPath = "/api/UpdateInfoAddress";

  // --- the update world ---------------------------------------------------
  // Without one, "/mobile/UpdateInfo.json" describes the installed tree:
  // every package at its packaged version, nothing to update; beside them
  // the sub-game packages of the tree's games/ (GameWorld::defaultPackages),
  // which a client does not ship and downloads from here.
  // Serves a folder as `flistgen publish` writes it: "mobile/" at "/mobile/"
  // (the description; "{{server}}" in it becomes url()), "files/" (manifests,
  // single files and package zips) under both bases, main and backup.
  static constexpr std::string_view kMainBase = "/main/", kBackupBase = "/backup/";
  static constexpr std::string_view kDescriptionPath = "/mobile/UpdateInfo.json";
  struct UpdateFault {
    enum class Kind { NotFound, ServerError, Truncated, Altered, Slow, Stall, Reset };
    Kind kind = Kind::NotFound;
    std::size_t afterBytes = 0;  // Stall and Reset: the bytes sent first
    bool mainOnly = false;       // the backup base answers normally
    bool once = false;           // the first matching request only
  };
  void serveUpdateWorld(std::string folder);
  // name: below the bases ("res/flist.json"), or "mobile/UpdateInfo.json".
  void setUpdateFault(std::string name, UpdateFault fault);
  void clearUpdateFaults();
  // A slow world: every file under the bases (manifests, files, zips; not
  // the description) goes out chunkBytes at a time with a pause before each
  // chunk, so a transfer visibly moves. A fault on a path goes first. A
  // chunk size of 0 sends at full speed again.
  struct UpdatePace {
    std::size_t chunkBytes = 0;
    std::chrono::milliseconds pause{0};
  };
  void setUpdatePace(UpdatePace pace);

  // GET "/short_url/shorten.json?source=<key>&url_long=<link>" answers
  // [{"url_short": <url()>/s/<8 hex digits of the link>, "url_long", "type"}]
  // (HttpShortener.cpp); answer() scripts other replies.
  static constexpr std::string_view kShortenPath = "/short_url/shorten.json";

  // GET /img/<name> answers the bytes set for the path, else a small PNG.
  void setImage(std::string path, std::string bytes, std::string contentType = "image/png");
  void setImageFault(std::string path, ImageFault fault);
  // Requests that reached an image path, faults included.
  std::size_t imageRequests(std::string_view path) const;

  std::vector<HttpReceived> received() const;
  // Requests held unanswered on purpose right now (silence, a silent check
  // or image, a stalled file): a test's clock may run on while the client
  // waits for these, but not while any other request is under way.
  std::size_t held() const;
  // The nth (from 0) request to path, waiting up to timeoutMs for it.
  std::optional<HttpReceived> waitFor(std::string_view path, int timeoutMs = 2000, std::size_t nth = 0) const;

 private:
  struct Canned {
    int status;
    std::string body, contentType;
  };
  struct Maintenance {
    int status;
    std::string start, end;
  };

  void installDefaultWorld();
  void installUpdateWorld();
  void installShortener();
  void answerCheck(const httplib::Request& req, httplib::Response& res);
  engine::Value defaultDescription() const;
  void serveUpdateFile(const httplib::Request& req, httplib::Response& res, bool main, const std::string& name);
  // Records the request, waits out silence, and answers with the override
  // when there is one; false when the default handler should answer.
  bool begin(const httplib::Request& req, httplib::Response& res);
  std::string maintenanceAnswer(const httplib::Request& req) const;
  void imageAnswer(const httplib::Request& req, httplib::Response& res);
  void say(const std::string& line) const;

  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::string error_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool silent_ = false;
  bool stopping_ = false;
  std::uint64_t orders_ = 0;
  std::map<std::pair<std::string, std::string>, Canned> overrides_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::map<std::int64_t, Maintenance> maintenance_;
  std::string publicIp_ = "127.0.0.1", publicIpPlace_ = "本地";
  std::vector<HttpReceived> received_;
  std::string updateFolder_;
  // The default world's game packages: their description records by id and
  // their files under the bases. Made before the server starts, read only.
  engine::Value defaultGames_;
  std::map<std::string, std::string> defaultGameFiles_;
  CheckReply check_;
  std::map<std::string, UpdateFault> faults_;
  UpdatePace pace_;
  std::map<std::string, Canned, std::less<>> images_;
  std::function<std::string(std::string_view)> control_;
  std::map<std::string, ImageFault, std::less<>> imageFaults_;
  std::map<std::string, std::size_t, std::less<>> imageRequests_;
  // Handlers inside each kind of hold; held() counts those whose hold is on.
  std::size_t silentWaiters_ = 0, checkWaiters_ = 0, stalls_ = 0;
  std::map<std::string, std::size_t, std::less<>> imageWaiters_;
};

}  // namespace devserver
