/*
 * Fills the engine's caches from a list of paths and later empties them of the same list.
 * preloadResources splits a list by kind: sheets, images and descriptions go to the preloader,
 * driven by a frame timer, while the rest is handled inside the call. Both ways meet in itemDone,
 * which counts entries against the list's size and picks the callback. Lists are remembered by
 * table name, and removeResources works from that record. Callbacks can destroy the object, so
 * code here that calls out touches no member afterwards without a check.
 */
#include "app/hall/base/util/CCAsyncData.h"

#include "app/hall/base/util/ToolKitText.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {

// A record with TableName "k" and a list of "a" and "b" under "k" gives table k with those two
// paths. An empty list is accepted, but one entry that is not text refuses the whole list.
std::optional<ResourceList> ResourceList::fromValue(const engine::Value& record) {
  const engine::Value* key = record.isRecord() ? record.find("TableName") : nullptr;
  if (!key || !key->isString()) {
    engine::log::error("resource list without a TableName text");
    return std::nullopt;
  }
  const engine::Value* items = record.find(key->asString());
  if (!items || !items->isList()) {
    engine::log::error("resource list", key->asString(), "has no list under its name");
    return std::nullopt;
  }
  ResourceList list{key->asString(), {}};
  for (const engine::Value& item : items->asList()) {
    if (!item.isString()) {
      engine::log::error("resource list", list.tableName, "holds a", engine::Value::typeName(item.type()),
                         "in place of a path");
      return std::nullopt;
    }
    list.paths.push_back(item.asString());
  }
  return list;
}

std::optional<ResourceList> ResourceList::load(const engine::FileUtils& files, std::string_view module) {
  auto value = engine::loadDataFile(files, module);
  if (!value) return std::nullopt;
  return fromValue(*value);
}

// caches_ holds references and pointers, so the services have to outlive this object; the
// destructor still uses the scheduler.
CCAsyncData::CCAsyncData(ResourceCaches caches)
    : caches_(caches), preloader_(caches.textures, caches.frames, caches.armatures) {}

// The timer's callback captures this, so it must not outlive the object.
CCAsyncData::~CCAsyncData() { caches_.scheduler.unschedule(ticker_); }

CCAsyncData::Kind CCAsyncData::kindOf(std::string_view path) {
  auto suffix = ToolKitText::getPrefixAndSuffix(path).suffix;
  if (!suffix) return Kind::Unknown;
  if (*suffix == "plist") return Kind::Atlas;
  if (*suffix == "png" || *suffix == "jpg") return Kind::Image;
  if (*suffix == "mp3") return Kind::Sound;
  if (*suffix == "ExportJson") return Kind::Armature;
  return Kind::Unknown;
}

std::string CCAsyncData::texturePath(std::string_view atlasPath) {
  return ToolKitText::getPrefixAndSuffix(atlasPath).prefix + ".png";
}

void CCAsyncData::preloadResources(const ResourceList& list, Complete complete, Loading loading) {
  loadCompleteCallback_ = std::move(complete);
  loadingCallback_ = std::move(loading);
  resourceList_[list.tableName] = list.paths;
  const std::uint64_t generation = ++generation_;
  // Old work is cancelled before the counters are reset; an earlier entry arriving later would be
  // counted towards the new list.
  preloader_.cancel();

  if (list.paths.empty()) {
    if (Complete done = loadCompleteCallback_) done();
    return;
  }
  currentLoadKey_ = list.tableName;
  // The counters must be set before anything can finish, since itemDone compares them.
  loadIndex_ = 0;
  currentSum_ = list.paths.size();

  std::vector<engine::PreloadItem> queued;
  std::vector<std::string> atOnce;  // in list order
  for (const std::string& path : list.paths) {
    switch (kindOf(path)) {
      case Kind::Atlas:
        queued.push_back(engine::PreloadItem::atlas(path));
        break;
      case Kind::Image:
        queued.push_back(engine::PreloadItem::image(path));
        break;
      case Kind::Armature:
        queued.push_back(engine::PreloadItem::armature(path));
        break;
      case Kind::Sound:
      case Kind::Unknown:
        atOnce.push_back(path);
        break;
    }
  }
  if (!queued.empty()) {
    preloader_.start(std::move(queued),
                     [this](std::size_t, std::size_t, const engine::PreloadItem& item, bool) { itemDone(item.name); });
    startTicking();
  }
  // Callbacks may end this instance or start another load; stop then.
  std::weak_ptr<const bool> alive = alive_;
  // atOnce holds copies, so path stays valid even if a callback destroys this object or the
  // caller's list. Expiry is tested before generation_, because that is a member.
  for (const std::string& path : atOnce) {
    loadNow(path);
    itemDone(path);
    if (alive.expired() || generation_ != generation) return;
  }
}

void CCAsyncData::startTicking() {
  // One timer serves successive loads; a second would tick the preloader twice a frame.
  if (caches_.scheduler.isScheduled(ticker_)) return;
  ticker_ = caches_.scheduler.scheduleEveryFrame([this](float) {
    if (!preloader_.busy()) {
      caches_.scheduler.unschedule(ticker_);
      ticker_ = {};
      return;
    }
    preloader_.tick();  // last: its callbacks may end this instance
  });
}

void CCAsyncData::itemDone(const std::string& path) {
  // With three entries, counts 1 and 2 report progress and 3 completes. The last entry makes no
  // progress call even when no completion callback is set. The callable is copied before the call
  // because it may destroy this object or replace the member.
  ++loadIndex_;
  if (loadIndex_ == currentSum_) {
    if (Complete done = loadCompleteCallback_) done();
  } else if (Loading progress = loadingCallback_) {
    progress(currentSum_, loadIndex_, path);
  }
}

void CCAsyncData::blockLoadResources(const ResourceList& list) {
  resourceList_[list.tableName] = list.paths;
  currentLoadKey_ = list.tableName;
  std::string shown;
  for (const std::string& path : list.paths) shown += (shown.empty() ? "" : ", ") + path;
  engine::log::print("blockLoadResources", list.tableName, "[" + shown + "]");
  for (const std::string& path : list.paths) loadNow(path);
}

void CCAsyncData::loadNow(const std::string& path) {
  switch (kindOf(path)) {
    case Kind::Atlas:
      caches_.frames.addSpriteFramesWithFile(path);
      break;
    case Kind::Image:
      caches_.textures.addImage(path);
      break;
    case Kind::Sound:
      if (caches_.audio) caches_.audio->preloadEffect(path);
      break;
    case Kind::Armature:
      if (!caches_.armatures || !caches_.armatures->addArmatureFileInfo(path))
        engine::log::warn("preload: animation description not loaded:", path);
      break;
    case Kind::Unknown:
      engine::log::warn("preload: no loader for this kind, counted as loaded:", path);
      break;
  }
}

// Only the table name of the argument matters: the paths come from the stored record. That record
// is erased before unloading, so a repeated call does nothing.
void CCAsyncData::removeResources(const ResourceList& list) {
  auto it = resourceList_.find(list.tableName);
  if (it == resourceList_.end()) return;
  std::vector<std::string> paths = std::move(it->second);
  resourceList_.erase(it);
  for (const std::string& path : paths) {
    engine::log::print("remove: ", list.tableName, path);
    unload(path);
  }
}

void CCAsyncData::unload(const std::string& path) {
  switch (kindOf(path)) {
    case Kind::Atlas:
      // Frames and texture sit in separate caches, so a sheet needs both removals.
      caches_.frames.removeSpriteFramesFromFile(path);
      caches_.textures.removeTexture(texturePath(path));
      break;
    case Kind::Image:
      caches_.textures.removeTexture(path);
      break;
    case Kind::Sound:
      if (caches_.audio) caches_.audio->unloadEffect(path);
      break;
    case Kind::Armature:
      if (caches_.armatures) caches_.armatures->removeArmatureFileInfo(path);
      break;
    case Kind::Unknown:
      break;
  }
}

// The load itself goes on, and its timer stops once the preloader is idle.
void CCAsyncData::onDestory() {
  loadCompleteCallback_ = nullptr;
  loadingCallback_ = nullptr;
}

}  // namespace hall
