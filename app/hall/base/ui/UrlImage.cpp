/*
 * Shows images fetched over HTTP and keeps them on disk under a name derived from the URL. A
 * sprite's load() either reads the cached file or hands the sprite to the shared cache, which runs
 * one download per path and lets later sprites wait on it. When the reply arrives, finish()
 * checks, decodes and saves it, then passes the outcome to the sprites still alive. Sprites are
 * held weakly throughout, so a pending download does not keep a removed sprite in memory.
 */
#include "app/hall/base/ui/UrlImage.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/UiContext.h"
#include "engine/platform/FileUtils.h"

namespace hall {

namespace {
// Pictures of players and mail: a download past this is no such picture.
constexpr std::int64_t kMaxImageBytes = 8 << 20;
}  // namespace

// --- the shared cache --------------------------------------------------------

NetSpriteCache::~NetSpriteCache() = default;

void NetSpriteCache::configure(engine::HttpClient* http, std::string writablePath, HttpSettings settings) {
  http_ = http;
  // The folder name is simply appended, so the writable path must end with a separator: "/data/"
  // gives "/data/netSprite/".
  folder_ = std::move(writablePath) + std::string(kFolder);
  settings_ = std::move(settings);
}

std::string NetSpriteCache::cachePath(std::string_view url, bool jpg) const {
  // Must build the same name as NetSprite::load, or other code would look for a file that is
  // stored elsewhere.
  return folder_ + Md5::of(url) + (jpg ? ".jpg" : ".png");
}

void NetSpriteCache::nextFrame(const std::shared_ptr<NetSprite>& sprite, std::function<void(NetSprite&)> fn) {
  std::weak_ptr<NetSprite> weak = sprite;
  scheduler_.scheduleOnce(
      [weak, fn = std::move(fn)](float) {
        if (auto s = weak.lock()) fn(*s);
      },
      0);
}

void NetSpriteCache::fetch(const std::shared_ptr<NetSprite>& sprite, const std::string& url, const std::string& path,
                           const std::string& md5) {
  // The first request for a path decides its URL and time-outs; later sprites only join the
  // waiters.
  if (auto it = downloads_.find(path); it != downloads_.end()) {
    it->second.waiters.push_back(sprite);
    return;
  }
  if (!http_) {
    engine::log::warn("NetSprite: no HTTP client; cannot fetch", path);
    nextFrame(sprite, [](NetSprite& s) { s.report(false); });
    return;
  }
  engine::HttpRequest request;
  request.url = url;
  request.connectTimeout = settings_.connectTimeout;
  request.totalTimeout = settings_.totalTimeout;
  request.caFile = settings_.caFile;
  request.maxBodyBytes = kMaxImageBytes;
  // Recorded before the request starts, so a completion finds its entry however early it comes.
  downloads_[path] = Download{path, md5, {sprite}};
  std::weak_ptr<const bool> alive = alive_;
  auto id = http_->start(std::move(request), {.onComplete = [this, alive, path](const engine::HttpResponse& r) {
                                               // The token is tested before this object is touched,
                                               // because a reply may come after the cache is
                                               // destroyed.
                                               if (alive.lock()) finish(path, r);
                                             }});
  // An id of 0 means nothing was started, so the entry must go, or later sprites would wait on it
  // forever.
  if (id == 0) {
    downloads_.erase(path);
    engine::log::warn("NetSprite: the request could not be started", path);
    nextFrame(sprite, [](NetSprite& s) { s.report(false); });
  }
}

bool NetSpriteCache::save(const std::string& path, std::string_view bytes) {
  if (failSaves_ > 0) {
    --failSaves_;
    return false;
  }
  return engine::FileUtils::writeFileAtomic(path, bytes);
}

void NetSpriteCache::finish(const std::string& path, const engine::HttpResponse& response) {
  auto it = downloads_.find(path);
  if (it == downloads_.end()) return;
  Download download = std::move(it->second);
  // Removed before any callback runs, so a callback that creates a sprite for the same path starts
  // a new download and leaves this list alone.
  downloads_.erase(it);
  // Strong references keep the sprites alive through the callbacks below, even if one of them
  // removes a sprite from its scene.
  std::vector<std::shared_ptr<NetSprite>> live;
  for (auto& w : download.waiters)
    if (auto s = w.lock()) live.push_back(std::move(s));
  if (live.empty()) return;  // every sprite is gone: nothing saved, nobody told

  auto fail = [&](auto&&... why) {
    engine::log::warn("NetSprite:", why...);
    for (auto& s : live) s->report(false);
  };
  if (!response.completed()) return fail("request failed", response.curlCode, response.error);
  if (response.status != 200) return fail("status", response.status, path);
  // Decoding comes before saving, so a body that is not an image never reaches the disk.
  engine::TexturePtr texture = engine::Texture::fromEncoded(response.body, path);
  if (!texture) return fail("the answer is not an image; not saved", path);

  bool saved = false;
  // Stops at the first success. After failNextSaves(29) the 30th attempt writes the file; after
  // failNextSaves(30) all attempts fail.
  for (int attempt = 0; attempt < kSaveAttempts && !saved; ++attempt) saved = save(path, response.body);
  if (saved) {
    g_NetSpriteList.insert(download.md5);
    if (ui_) ui_->textures.add(path, texture);
  } else {
    engine::log::warn("NetSprite: cannot save", path);
    if (!engine::FileUtils::removeFile(path)) engine::log::warn("NetSprite: a partly saved file stays", path);
  }
  for (auto& s : live) {
    s->report(saved);
    if (saved) s->takeTexture(texture);
    // Runs after the report whether or not saving worked, but not for the failures handled by fail
    // above.
    if (s->finish_) {
      // Calls a copy, so the callback may replace finish_ without destroying the function that is
      // running.
      auto fn = s->finish_;
      fn(path);
    }
  }
}

// --- the sprite -----------------------------------------------------------------

std::shared_ptr<NetSprite> NetSprite::create(engine::UiContext& ui, NetSpriteCache& cache, std::string url,
                                             bool isForceUpdate, Callback callback, bool jpg) {
  auto sprite = std::make_shared<NetSprite>(ui, cache, std::move(url), isForceUpdate, std::move(callback), jpg);
  // Loading cannot happen in the constructor, because shared_from_this needs a shared pointer that
  // already owns the sprite.
  sprite->load();
  return sprite;
}

std::shared_ptr<NetSprite> NetSprite::create(AppContext& ctx, std::string url, bool isForceUpdate, Callback callback,
                                             bool jpg) {
  if (!ctx.uiFramework || !ctx.uiFramework->ui()) {
    engine::log::warn("NetSprite: nothing is drawn; no sprite for", url.empty() ? "an empty address" : "an image");
    return nullptr;
  }
  return create(*ctx.uiFramework->ui(), ctx.uiFramework->netSprites(), std::move(url), isForceUpdate,
                std::move(callback), jpg);
}

NetSprite::NetSprite(engine::UiContext& ui, NetSpriteCache& cache, std::string url, bool force, Callback callback,
                     bool jpg)
    : engine::Sprite(ui),
      cache_(cache),
      url_(std::move(url)),
      force_(force),
      callback_(std::move(callback)),
      extension_(jpg ? ".jpg" : ".png") {}

void NetSprite::load() {
  if (url_.empty()) return;
  const std::string md5 = Md5::of(url_);
  path_ = cache_.folder() + md5 + extension_;
  if (!cache_.folder().empty() && !engine::FileUtils::isDirectory(cache_.folder()))
    engine::FileUtils::createDirectories(cache_.folder());
  auto self = std::static_pointer_cast<NetSprite>(shared_from_this());
  // A forced sprite trusts the file only if it was saved in this run. With a file left from an
  // earlier run, the first forced sprite downloads it again, and forced sprites made after that
  // save read it from disk.
  if (engine::FileUtils::isFile(path_) && (!force_ || cache_.inList(md5))) {
    if (engine::TexturePtr texture = context().textures.reloadImage(path_)) {
      takeTexture(texture);
      // The picture is already set, but the report waits a frame so that the callback does not run
      // inside create().
      cache_.nextFrame(self, [](NetSprite& s) { s.report(true); });
      return;
    }
    engine::log::warn("NetSprite: cached file is not an image; fetching it again", path_);
    // The fetch writes over it; one that stays is only fetched again.
    if (!engine::FileUtils::removeFile(path_)) engine::log::warn("NetSprite: cannot remove the cached file", path_);
  }
  cache_.fetch(self, url_, path_, md5);
}

void NetSprite::report(bool ok) {
  if (!callback_) return;
  // Taken out before the call, so a second report finds nothing to run. The explicit null is
  // needed because a moved-from std::function has an unspecified state.
  auto cb = std::move(callback_);
  callback_ = nullptr;
  cb(ok, path_);
}

void NetSprite::takeTexture(const engine::TexturePtr& texture) {
  if (!texture || !setTexture(texture)) return;
  // A new texture can change the content size, so the scale is worked out again from the requested
  // size.
  if (scaleSize_) setScaleSize(scaleSize_->width, scaleSize_->height);
}

void NetSprite::setScaleSize(float width, float height) {
  scaleSize_ = engine::Size{width, height};
  engine::Size content = getContentSize();
  // An empty sprite only remembers the size, which avoids a division by zero. A 200x100 picture
  // asked to fill 50x50 gets the scales 0.25 and 0.5, so proportions are not kept.
  if (content.width > 0 && content.height > 0) setScale(width / content.width, height / content.height);
}

}  // namespace hall
