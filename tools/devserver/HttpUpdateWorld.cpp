// The update world of HttpDevServer: a published folder served as the
// update server, with faults per path for the downloader's tests.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"
#include "engine/base/Value.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/flistgen/Flist.h"

namespace devserver {

// Plays the update server: it answers the update check and serves descriptions and files from a
// published folder, or from built-in defaults while no folder is set. The setters store folder,
// faults, pace and check reply under mutex_; answerCheck() and serveUpdateFile() copy what they
// need under the same lock and build the response after releasing it. Silent checks, stalled
// downloads and paced pauses sleep on changed_, so a change to what they wait for has to be
// notified there. The routes are put on server_, which must exist before installUpdateWorld()
// runs.
void HttpDevServer::serveUpdateWorld(std::string folder) {
  // Paths are built by plain concatenation, so "world" becomes "world/". An empty name stays
  // empty, as that selects the defaults.
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  std::lock_guard lock(mutex_);
  updateFolder_ = std::move(folder);
}

// The name is the one serveUpdateFile() looks up: with "mobile/" for a description, without
// "main/" or "backup/" for a file. A second fault for a name replaces the first.
void HttpDevServer::setUpdateFault(std::string name, UpdateFault fault) {
  std::lock_guard lock(mutex_);
  faults_[std::move(name)] = fault;
}

void HttpDevServer::clearUpdateFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// A download already running keeps the pace it copied at its start.
void HttpDevServer::setUpdatePace(UpdatePace pace) {
  std::lock_guard lock(mutex_);
  pace_ = pace;
}

// Replaces the whole reply, so a field the caller leaves out returns to its default.
void HttpDevServer::setCheckReply(CheckReply reply) {
  {
    std::lock_guard lock(mutex_);
    check_ = std::move(reply);
  }
  // Wakes checks held by an earlier silent reply. Stalled downloads wake too, but they look at
  // stopping_ alone and sleep on.
  changed_.notify_all();
}

// Holds the request while the reply is silent, then answers with the reply in force on waking, not
// the one at arrival.
void HttpDevServer::answerCheck(const httplib::Request&, httplib::Response& res) {
  std::unique_lock lock(mutex_);
  // Without silence the wait returns at once and the count rises and falls under one hold of the
  // lock, unseen by other threads.
  ++checkWaiters_;
  changed_.wait(lock, [this] { return !check_.silent || stopping_; });
  --checkWaiters_;
  if (stopping_) {
    res.status = 503;
    return;
  }
  const CheckReply c = check_;
  lock.unlock();
  res.status = c.status;
  // A given body, even an empty one, replaces the whole record below; the status applies to both.
  if (c.body) {
    res.set_content(*c.body, "application/json");
    return;
  }
  engine::Value out = engine::Value::record({{"ret", c.ret},
                                             {"return_info", c.returnInfo.value_or(url(kDescriptionPath))},
                                             {"return_clear", c.returnClear}});
  res.set_content(out.dump(), "application/json");
}

void HttpDevServer::installUpdateWorld() {
  httplib::Server& s = *server_;
  s.Post(std::string(kCheckPath), [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    answerCheck(req, res);
  });
  s.Get(std::string(kAddressPath), [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    res.set_content(url(kDescriptionPath) + "\n", "text/plain");
  });
  // "mobile/" is put back in front of the match because serveUpdateFile() tells a description by
  // that prefix.
  s.Get(R"(/mobile/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    serveUpdateFile(req, res, true, "mobile/" + req.matches[1].str());
  });
  // "/backup/a/b.zip" gives main = false and the name "a/b.zip". Both servers read the same files;
  // a mainOnly fault is what sets them apart.
  s.Get(R"(/(main|backup)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    if (begin(req, res)) return;
    serveUpdateFile(req, res, req.matches[1].str() == "main", req.matches[2].str());
  });
}

engine::Value HttpDevServer::defaultDescription() const {
  // The installed tree as it is now; the game packages as they were made.
  engine::Value description = flistgen::installedDescription(options_.packageRoot);
  // A game whose id is already in the description takes the place of that entry.
  if (defaultGames_.isRecord())
    for (const auto& [id, record] : defaultGames_.asRecord()) description["package"][id] = record;
  return description;
}

void HttpDevServer::serveUpdateFile(const httplib::Request&, httplib::Response& res, bool main,
                                    const std::string& name) {
  using Kind = UpdateFault::Kind;
  std::optional<UpdateFault> fault;
  std::string folder;
  UpdatePace pace;
  {
    std::lock_guard lock(mutex_);
    folder = updateFolder_;
    pace = pace_;
    // A mainOnly fault is passed over for the backup server and stays planted. A once fault is
    // spent here, even if the file turns out to be missing; it is copied first, as erasing
    // destroys it.
    if (auto it = faults_.find(name); it != faults_.end() && (main || !it->second.mainOnly)) {
      fault = it->second;
      if (it->second.once) faults_.erase(it);
    }
  }
  const bool description = name.starts_with("mobile/");
  std::optional<std::string> bytes;
  // A refused name leaves bytes empty and ends in the 404 below. Descriptions lie at the folder's
  // root, other files under "files/".
  if (!folder.empty() && engine::isSafeRelativePath(name))
    bytes = engine::FileUtils::readFile(folder + (description ? name : "files/" + name));
  else if (folder.empty() && name == kDescriptionPath.substr(1))
    bytes = defaultDescription().dump(1);
  else if (folder.empty())
    if (auto it = defaultGameFiles_.find(name); it != defaultGameFiles_.end()) bytes = it->second;
  if (!bytes || (fault && fault->kind == Kind::NotFound)) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  if (fault && fault->kind == Kind::ServerError) {
    res.status = 500;
    res.set_content("server error", "text/plain");
    return;
  }
  // The placeholder has 10 characters: "{{server}}/main/" becomes this server's address plus
  // "/main/". This happens before the body's size is announced.
  if (description)
    for (auto pos = bytes->find("{{server}}"); pos != std::string::npos; pos = bytes->find("{{server}}", pos))
      bytes->replace(pos, 10, url());
  // The providers below run after this function has returned, so they share ownership of the
  // bytes.
  auto body = std::make_shared<std::string>(std::move(*bytes));
  if (!fault && pace.chunkBytes > 0 && !description) {
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, pace](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               {
                                 // A stopping server does not wait out the pauses.
                                 std::unique_lock lock(mutex_);
                                 // True means the server is stopping, and false then breaks off
                                 // the transfer; a pause that runs out lets the chunk go. 1000
                                 // bytes in chunks of 400 take three pauses and go as 400, 400 and
                                 // 200.
                                 if (changed_.wait_for(lock, pace.pause, [this] { return stopping_; })) return false;
                               }
                               const std::size_t n = std::min(pace.chunkBytes, body->size() - offset);
                               return sink.write(body->data() + offset, n);
                             });
    return;
  }
  if (!fault) {
    res.set_content(*body, "application/octet-stream");
    return;
  }
  if (fault->kind == Kind::Altered) {
    // Flips one bit of the middle byte, "a" becoming "A" for instance: the length stays right and
    // just the content differs.
    if (!body->empty()) (*body)[body->size() / 2] ^= 0x20;
    res.set_content(*body, "application/octet-stream");
    return;
  }
  // The rest announce the whole length and then misbehave on the way.
  const Kind kind = fault->kind;
  // Truncated stops at half, 1001 bytes giving 500; the others stop at afterBytes, limited to the
  // body. Slow does not use the cut.
  const std::size_t cut = kind == Kind::Truncated ? body->size() / 2 : std::min(fault->afterBytes, body->size());
  res.set_content_provider(
      body->size(), "application/octet-stream",
      [this, body, kind, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // Slow delivers the whole body, 512 bytes every 20 ms, or about 25 KB a second.
        if (kind == Kind::Slow) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          const std::size_t n = std::min<std::size_t>(512, body->size() - offset);
          return sink.write(body->data() + offset, n);
        }
        // The first call sends up to the cut; the next one starts at the cut and falls through to
        // the fault.
        if (offset < cut) return sink.write(body->data() + offset, cut - offset);
        if (kind == Kind::Stall) {
          std::unique_lock lock(mutex_);
          ++stalls_;
          // Just a stopping server ends a stall; the transfer then breaks off like a truncated
          // one.
          changed_.wait(lock, [this] { return stopping_; });
          --stalls_;
        }
        return false;  // the connection closes short of the announced length
      });
}

}  // namespace devserver
