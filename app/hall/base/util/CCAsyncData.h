#pragma once
// Loads a list of resources into the engine's caches before the screens that
// need them appear: in the background with progress and completion, or at
// once; and unloads the same list again.
//
// The kind of an entry is its suffix, letter case included: "plist" (sprite
// sheet: frames of the sheet with the texture of the same name and ".png"),
// "png" and "jpg" (one texture), "mp3" (sound effect), "ExportJson"
// (skeletal-animation description, into the armature cache). Textures,
// sheets and descriptions load one per frame; effects, and entries of any
// other kind, count as done at once (the latter with a log line and not
// loaded), so a background load always completes.
//
// A background load of n entries makes n - 1 progress calls and then one
// completion call: the last entry to finish completes the load instead of
// reporting progress. A callback may destroy the instance.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Scheduler.h"
#include "engine/base/Value.h"
#include "engine/render/ResourcePreloader.h"

namespace engine {
class Audio;
class FileUtils;
}  // namespace engine

namespace hall {

// {"TableName": key, key: [paths...]}: the list's key and its paths, in
// order, relative to the search paths.
struct ResourceList {
  std::string tableName;
  std::vector<std::string> paths;
  bool operator==(const ResourceList&) const = default;

  // Absent, with a log line, when the record is not of that form.
  static std::optional<ResourceList> fromValue(const engine::Value& record);
  // A list module: "app.hall.config.code.MainLoadResConfig".
  static std::optional<ResourceList> load(const engine::FileUtils& files, std::string_view module);
};

inline constexpr std::string_view kMainLoadResConfig = "app.hall.config.code.MainLoadResConfig";
inline constexpr std::string_view kPreloadResConfig = "app.hall.config.code.PreloadResConfig";

// The engine services a preload fills.
struct ResourceCaches {
  engine::TextureCache& textures;
  engine::SpriteFrameCache& frames;
  engine::Audio* audio = nullptr;  // null: effects are skipped
  engine::Scheduler& scheduler;    // the frame loop that drives background loads
  // Null: descriptions fail to load (logged) and are still counted.
  engine::ArmatureDataCache* armatures = nullptr;
};

class CCAsyncData {
 public:
  using Complete = std::function<void()>;
  // Item count, items completed so far, path of the item just completed.
  using Loading = std::function<void(std::size_t total, std::size_t completed, const std::string& path)>;

  explicit CCAsyncData(ResourceCaches caches);
  ~CCAsyncData();
  CCAsyncData(const CCAsyncData&) = delete;
  CCAsyncData& operator=(const CCAsyncData&) = delete;

  // Starts a background load; either callback may be empty. An empty list
  // completes at once. A load started while another runs replaces it: the
  // earlier list's remaining entries are not loaded.
  void preloadResources(const ResourceList& list, Complete complete = {}, Loading loading = {});
  // Loads every entry now, in order; no callback, the background counters stay.
  void blockLoadResources(const ResourceList& list);
  // Unloads what this instance loaded under the list's key; nothing when it
  // holds no list under that key.
  void removeResources(const ResourceList& list);
  // False before the first non-empty background load.
  bool isLoadedCompleted() const { return loadIndex_ == currentSum_; }
  // Drops both callbacks; entries still arriving are counted, nothing is called.
  void onDestory();

 private:
  enum class Kind { Atlas, Image, Sound, Armature, Unknown };
  static Kind kindOf(std::string_view path);
  static std::string texturePath(std::string_view atlasPath);

  // Counts one completed entry and calls the callback it earns.
  void itemDone(const std::string& path);
  void loadNow(const std::string& path);
  void unload(const std::string& path);
  void startTicking();

  ResourceCaches caches_;
  engine::ResourcePreloader preloader_;
  std::map<std::string, std::vector<std::string>, std::less<>> resourceList_;
  std::size_t loadIndex_ = 1;
  std::size_t currentSum_ = 0;
  std::string currentLoadKey_;
  Complete loadCompleteCallback_;
  Loading loadingCallback_;
  engine::TimerHandle ticker_;
  std::uint64_t generation_ = 0;  // bumped by every background load
  // Expires with the instance, so a loop that called out can tell.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace hall
