#pragma once
// NetSprite (modules "app.hall.base.ui.UrlImage" and
// "app.hall.mail.view.NetSprite", one class): a sprite showing an image
// fetched over HTTP, kept as "<writable>netSprite/<md5 of url>.png" (".jpg"
// with the jpg flag) so that it is fetched once and then read from disk.
// Others compute the same path to find the file (cachePath), so the name
// rule is shared.
//
// The callback (ok, path) runs at most once and never inside create(): a
// cache hit shows the picture at once and reports on the next frame.
// Failures report (false, path): a refused or timed-out request (requests
// carry the HTTP settings' time-outs), a status other than 200, a body that
// is not an image (never saved), 30 failed saves. A cached file that is not
// an image is deleted and fetched again. Sprites made for a file while its
// download runs share that download and all get its outcome; a sprite gone
// before the reply hears nothing, and a reply nobody waits for is dropped.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/hall/base/network/HttpUtil.h"
#include "engine/base/Geometry.h"
#include "engine/nodes/Sprite.h"

namespace engine {
class HttpClient;
class Scheduler;
class UiContext;
}  // namespace engine

namespace hall {

class NetSprite;
struct AppContext;

// What every NetSprite of the process shares: g_NetSpriteList (MD5 names
// saved in this run), the downloads running, the client and the folder.
// One per UiFramework.
class NetSpriteCache {
 public:
  static constexpr std::string_view kFolder = "netSprite/";
  static constexpr int kSaveAttempts = 30;

  NetSpriteCache(engine::Scheduler& scheduler, engine::UiContext* ui) : scheduler_(scheduler), ui_(ui) {}
  ~NetSpriteCache();
  NetSpriteCache(const NetSpriteCache&) = delete;
  NetSpriteCache& operator=(const NetSpriteCache&) = delete;

  // The client and the writable path; until set, fetches fail (false).
  void configure(engine::HttpClient* http, std::string writablePath, HttpSettings settings = {});
  const std::string& folder() const { return folder_; }
  // "<folder><md5>.png" or ".jpg".
  std::string cachePath(std::string_view url, bool jpg) const;

  bool inList(const std::string& md5) const { return g_NetSpriteList.contains(md5); }
  std::size_t downloadsRunning() const { return downloads_.size(); }
  // For tests: a save that fails this many times first.
  void failNextSaves(int n) { failSaves_ = n; }

  std::set<std::string> g_NetSpriteList;

 private:
  friend class NetSprite;
  struct Download {
    std::string path, md5;
    std::vector<std::weak_ptr<NetSprite>> waiters;
  };
  void fetch(const std::shared_ptr<NetSprite>& sprite, const std::string& url, const std::string& path,
             const std::string& md5);
  void finish(const std::string& path, const engine::HttpResponse& response);
  // Runs fn on the next frame while the sprite lives.
  void nextFrame(const std::shared_ptr<NetSprite>& sprite, std::function<void(NetSprite&)> fn);
  bool save(const std::string& path, std::string_view bytes);

  engine::Scheduler& scheduler_;
  engine::UiContext* ui_;
  engine::HttpClient* http_ = nullptr;
  std::string folder_;
  HttpSettings settings_;
  std::map<std::string, Download> downloads_;  // by cache path
  int failSaves_ = 0;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

class NetSprite : public engine::Sprite {
 public:
  static constexpr std::string_view kModule = "app.hall.base.ui.UrlImage";
  static constexpr std::string_view kMailModule = "app.hall.mail.view.NetSprite";
  using Callback = std::function<void(bool ok, const std::string& path)>;
  using FinishCallback = std::function<void(const std::string& path)>;

  // An empty url makes an empty sprite that never calls back.
  static std::shared_ptr<NetSprite> create(engine::UiContext& ui, NetSpriteCache& cache, std::string url,
                                           bool isForceUpdate = false, Callback callback = {}, bool jpg = false);
  // The application's: its UI context and the screen framework's cache;
  // null when nothing is drawn.
  static std::shared_ptr<NetSprite> create(AppContext& ctx, std::string url, bool isForceUpdate = false,
                                           Callback callback = {}, bool jpg = false);

  NetSprite(engine::UiContext& ui, NetSpriteCache& cache, std::string url, bool force, Callback callback, bool jpg);

  void setFinishCallback(FinishCallback fn) { finish_ = std::move(fn); }
  void setScaleSize(float width, float height);
  engine::Size getScaleSize() const { return scaleSize_.value_or(getContentSize()); }
  const std::string& url() const { return url_; }
  const std::string& path() const { return path_; }

 private:
  friend class NetSpriteCache;
  void load();
  void takeTexture(const engine::TexturePtr& texture);
  void report(bool ok);

  NetSpriteCache& cache_;
  std::string url_;
  bool force_;
  Callback callback_;
  std::string extension_;
  std::string path_;
  FinishCallback finish_;
  std::optional<engine::Size> scaleSize_;
};

}  // namespace hall
