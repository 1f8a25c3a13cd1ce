/*
 * Tests background loading, block loading, removal and list parsing with engine caches filled from
 * files on disk. The Preload fixture writes small sheets, images and descriptions to a temporary
 * folder, and records progress lines and completions through callbacks that capture it. A
 * background load starts in preloadResources and moves on when a test advances the clock: each
 * h.clock.advance(0) runs one frame, which loads one queued entry. The ResourceLists tests need no
 * fixture class; one reads the packaged lists, the other feeds in malformed records.
 */
#include "app/hall/base/util/CCAsyncData.h"

#include <gtest/gtest.h>

#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/render/ArmatureDataCache.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/testsupport/EngineHarness.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"

namespace hall {
namespace {

namespace fixtures = engine::testing;

// Member order matters: the caches are built from files and textures, and the last of these
// members refers to several above it, so each must be declared after what it uses.
struct Preload : ::testing::Test {
  fixtures::TempDir pkg, writable;
  engine::FileUtils files{pkg.path(), writable.path()};
  engine::TextureCache textures{files};
  engine::SpriteFrameCache frames{textures, files};
  engine::ArmatureDataCache armatures{files};
  engine::SilentAudio audio;
  fixtures::EngineHarness h;
  ResourceCaches caches{textures, frames, &audio, h.director.scheduler(), &armatures};

  std::vector<std::string> progress;  // "completed/total path"
  int completions = 0;

  void SetUp() override {
    files.setSearchPaths({"res/"});
    engine::FileUtils::createDirectories(pkg / "res/ui");
  }
  // A sheet "ui/<name>.plist" with one frame "<name>_0.png" and its texture.
  void sheet(const std::string& name) {
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(fixtures::writeSolidImage(pkg / ("res/ui/" + name + ".png"), 8, 8, {255, 0, 0, 255}));
    // For s0 this is a sheet with image s0.png and one frame, s0_0.png, that covers the whole 8 x
    // 8 image.
    std::string atlas = R"({"image": ")" + name + R"(.png", "frames": {")" + name +
                        R"(_0.png": {"x": 0, "y": 0, "w": 8, "h": 8}}})";
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(pkg / ("res/ui/" + name + ".plist"), atlas));
  }
  void image(const std::string& path) { ASSERT_TRUE(fixtures::writeSolidImage(pkg / ("res/" + path), 4, 4, {})); }
  // An animation description "ui/<name>.ExportJson".
  void description(const std::string& name) {
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(pkg / ("res/ui/" + name + ".ExportJson"),
                                                   R"({"armature_data": [{"name": ")" + name + R"("}]})"));
  }

  CCAsyncData::Complete onComplete() {
    return [this] { ++completions; };
  }
  CCAsyncData::Loading onLoading() {
    return [this](std::size_t total, std::size_t done, const std::string& path) {
      progress.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + path);
    };
  }
};

TEST_F(Preload, TenItemsGiveNineProgressCallsAndOneCompletion) {
  ResourceList list{"TotalResources", {}};
  for (int i = 0; i < 6; ++i) {
    sheet("s" + std::to_string(i));
    list.paths.push_back("ui/s" + std::to_string(i) + ".plist");
  }
  image("ui/a.png");
  image("ui/b.jpg");
  description("hero");
  // Inserted at index 2, these make the order s0, s1, a.png, click.mp3, hero, b.jpg, then s2 to
  // s5. Nine entries are queued and the sound is done at once.
  list.paths.insert(list.paths.begin() + 2, {"ui/a.png", "sound/click.mp3", "ui/hero.ExportJson", "ui/b.jpg"});
  ASSERT_EQ(list.paths.size(), 10u);

  CCAsyncData data(caches);
  engine::log::Capture log;
  data.preloadResources(list, onComplete(), onLoading());
  // Effects are done during the call; every other kind loads one per frame.
  EXPECT_EQ(progress, (std::vector<std::string>{"1/10 sound/click.mp3"}));
  EXPECT_EQ(audio.calls(), (std::vector<engine::SilentAudio::Call>{{"preloadEffect", "sound/click.mp3"}}));
  EXPECT_FALSE(data.isLoadedCompleted());
  EXPECT_FALSE(armatures.contains("ui/hero.ExportJson"));

  // The sound has already taken count 1, so the first sheet reports 2 though it heads the list.
  h.clock.advance(0);
  EXPECT_EQ(progress.back(), "2/10 ui/s0.plist");
  EXPECT_TRUE(frames.contains("s0_0.png"));
  EXPECT_FALSE(frames.contains("s1_0.png"));
  // Nine entries were queued and one is loaded, so eight more frames finish the list. The first
  // seven report 3 to 9 and the eighth, with s5, completes.
  for (int frame = 0; frame < 8; ++frame) h.clock.advance(0);
  EXPECT_TRUE(armatures.contains("ui/hero.ExportJson"));
  EXPECT_FALSE(log.contains("ui/hero.ExportJson"));
  EXPECT_EQ(progress.size(), 9u);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(data.isLoadedCompleted());
  EXPECT_EQ(progress.back(), "9/10 ui/s4.plist");  // the last item completed instead
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(frames.contains("s" + std::to_string(i) + "_0.png")) << i;
  EXPECT_TRUE(textures.find("ui/a.png") && textures.find("ui/b.jpg"));

  // The timer needs one more frame to find the preloader idle and remove itself. These frames also
  // show that completion is not repeated.
  h.clock.advance(0);
  h.clock.advance(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(progress.size(), 9u);
  EXPECT_EQ(h.director.scheduler().timerCount(), 0u);  // stops ticking when done
}

TEST_F(Preload, ShortListsAndListsDoneAtOnce) {
  // These cases finish inside the call, so no frame is run. The .fnt entry has no loader yet is
  // counted: the third case reports 1 and 2, then completes on 3.
  struct Case {
    std::vector<std::string> paths;
    std::size_t progressCalls;
  } cases[] = {
      {{}, 0},
      {{"sound/a.mp3"}, 0},
      {{"sound/a.mp3", "sound/b.mp3", "ui/x.fnt"}, 2},
  };
  for (const auto& c : cases) {
    progress.clear();
    completions = 0;
    CCAsyncData data(caches);
    data.preloadResources({"k", c.paths}, onComplete(), onLoading());
    EXPECT_EQ(completions, 1) << c.paths.size();
    EXPECT_EQ(progress.size(), c.progressCalls) << c.paths.size();
  }
  // One image: no progress call, the completion on the frame that loads it.
  image("ui/a.png");
  progress.clear();
  completions = 0;
  CCAsyncData data(caches);
  data.preloadResources({"k", {"ui/a.png"}}, onComplete(), onLoading());
  EXPECT_EQ(completions, 0);
  h.clock.advance(0);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(progress.empty());
}

// The preloader's callback leads to itemDone whether or not the entry loaded: the missing sheet
// counts as 1 of 2 and the missing image completes.
TEST_F(Preload, MissingFilesStillCount) {
  CCAsyncData data(caches);
  data.preloadResources({"k", {"ui/none.plist", "ui/none.png"}}, onComplete(), onLoading());
  h.clock.advance(0);
  h.clock.advance(0);
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2 ui/none.plist"}));
  EXPECT_EQ(completions, 1);
}

TEST_F(Preload, AfterOnDestoryItemsAreCountedButNothingIsCalled) {
  sheet("s0");
  sheet("s1");
  CCAsyncData data(caches);
  data.preloadResources({"k", {"ui/s0.plist", "ui/s1.plist"}}, onComplete(), onLoading());
  // Dropping the callbacks does not cancel the load: both sheets still arrive and the count
  // reaches 2 of 2.
  data.onDestory();
  h.clock.advance(0);
  h.clock.advance(0);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(data.isLoadedCompleted());
  EXPECT_TRUE(frames.contains("s1_0.png"));
}

TEST_F(Preload, ACallbackMayEndTheInstance) {
  sheet("s0");
  sheet("s1");
  auto data = std::make_unique<CCAsyncData>(caches);
  // The first frame loads s0, and its progress call destroys the loader. The destructor removes
  // the timer, so the second frame cannot load s1.
  data->preloadResources({"k", {"ui/s0.plist", "ui/s1.plist"}}, onComplete(),
                         [&](std::size_t, std::size_t, const std::string&) { data.reset(); });
  h.clock.advance(0);
  EXPECT_EQ(data, nullptr);
  h.clock.advance(0);
  EXPECT_FALSE(frames.contains("s1_0.png"));
  EXPECT_EQ(completions, 0);

  // Also from an effect counted during the call itself.
  data = std::make_unique<CCAsyncData>(caches);
  // Here the object dies while preloadResources is still running. Its loop sees the expiry after
  // a.mp3 and returns before it reads a member.
  data->preloadResources({"k", {"sound/a.mp3", "sound/b.mp3", "ui/x.fnt"}}, onComplete(),
                         [&](std::size_t, std::size_t, const std::string&) { data.reset(); });
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(completions, 0);
}

TEST_F(Preload, ALaterLoadReplacesTheRunningOne) {
  sheet("s0");
  sheet("s1");
  sheet("s2");
  CCAsyncData data(caches);
  int firstCompletions = 0;
  data.preloadResources({"first", {"ui/s0.plist", "ui/s1.plist"}}, [&] { ++firstCompletions; });
  h.clock.advance(0);
  // By now s0 is loaded and s1 waits in the queue. The new load cancels s1, and a list of one
  // entry completes without a progress call.
  data.preloadResources({"second", {"ui/s2.plist"}}, onComplete(), onLoading());
  h.clock.advance(0);
  h.clock.advance(0);
  EXPECT_EQ(firstCompletions, 0);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(frames.contains("s2_0.png"));
  EXPECT_FALSE(frames.contains("s1_0.png"));
}

TEST_F(Preload, BlockLoadThenRemove) {
  sheet("s0");
  image("ui/a.png");
  description("hero");
  ResourceList list{"reloadRes", {"ui/s0.plist", "ui/a.png", "sound/a.mp3", "ui/hero.ExportJson"}};
  CCAsyncData data(caches);
  engine::log::Capture log;
  data.blockLoadResources(list);
  EXPECT_TRUE(frames.contains("s0_0.png"));
  // Loading the sheet also brought in its texture, so two textures are cached.
  EXPECT_TRUE(textures.find("ui/a.png") && textures.find("ui/s0.png"));
  EXPECT_EQ(audio.calls().size(), 1u);
  EXPECT_TRUE(armatures.contains("ui/hero.ExportJson"));
  // The counters start at 1 and 0, so they differ until a background load sets them.
  EXPECT_FALSE(data.isLoadedCompleted());  // the background counters stay
  EXPECT_TRUE(log.contains("reloadRes\t[ui/s0.plist, ui/a.png, sound/a.mp3, ui/hero.ExportJson]"));

  CCAsyncData other(caches);
  other.removeResources(list);  // never loaded it: nothing changes
  EXPECT_EQ(textures.size(), 2u);
  EXPECT_EQ(armatures.size(), 1u);

  data.removeResources(list);
  EXPECT_EQ(armatures.size(), 0u);
  EXPECT_TRUE(log.contains("remove: \treloadRes\tui/s0.plist"));
  EXPECT_EQ(frames.size(), 0u);
  EXPECT_EQ(textures.size(), 0u);
  EXPECT_EQ(audio.calls().back(), (engine::SilentAudio::Call{"unloadEffect", "sound/a.mp3"}));
  log.clear();
  data.removeResources(list);  // the key is forgotten
  EXPECT_FALSE(log.contains("remove: "));
}

TEST_F(Preload, AnimationDescriptionsLoadOnAFrameAndABrokenOneStillCounts) {
  description("hero");
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(pkg / "res/ui/bad.ExportJson", "[1, 2]"));
  // One entry per frame: hero loads, bad holds an array in place of a record, and none has no
  // file. All three count, so the third frame completes.
  ResourceList list{"k", {"ui/hero.ExportJson", "ui/bad.ExportJson", "ui/none.ExportJson"}};
  CCAsyncData data(caches);
  engine::log::Capture log;
  data.preloadResources(list, onComplete(), onLoading());
  EXPECT_EQ(armatures.size(), 0u);
  for (int frame = 0; frame < 3; ++frame) h.clock.advance(0);
  EXPECT_EQ(progress, (std::vector<std::string>{"1/3 ui/hero.ExportJson", "2/3 ui/bad.ExportJson"}));
  EXPECT_EQ(completions, 1);
  ASSERT_EQ(armatures.size(), 1u);
  EXPECT_EQ((*armatures.description("ui/hero.ExportJson"))["armature_data"].at(0).getString("name"), "hero");
  EXPECT_TRUE(log.contains("ui/bad.ExportJson"));
  data.removeResources(list);
  EXPECT_EQ(armatures.size(), 0u);

  // An instance without an armature cache counts the entry, logged, unloaded.
  ResourceCaches bare{textures, frames, &audio, h.director.scheduler()};
  CCAsyncData without(bare);
  completions = 0;
  // The block load goes through loadNow, which writes the warning checked below; the background
  // load goes through the preloader and still completes.
  without.blockLoadResources({"k", {"ui/hero.ExportJson"}});
  without.preloadResources({"k", {"ui/hero.ExportJson"}}, onComplete());
  h.clock.advance(0);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(log.contains("preload: animation description not loaded:\tui/hero.ExportJson"));
  EXPECT_EQ(armatures.size(), 0u);
}

TEST(ResourceLists, PackagedListsNameTheTenHallSheets) {
  engine::testing::TempDir tmp;
  engine::FileUtils files{HALL_PACKAGE_DIR, tmp / "writable"};
  files.setSearchPaths({"res/"});
  auto main = ResourceList::load(files, kMainLoadResConfig);
  auto reload = ResourceList::load(files, kPreloadResConfig);
  ASSERT_TRUE(main && reload);
  EXPECT_EQ(main->tableName, "TotalResources");
  EXPECT_EQ(reload->tableName, "reloadRes");
  ASSERT_EQ(main->paths.size(), 10u);
  EXPECT_EQ(main->paths.front(), "ui/p_head_icon.plist");
  EXPECT_EQ(main->paths.back(), "ui/p_charge.plist");
  EXPECT_EQ(main->paths, reload->paths);

  // Every sheet ships with its texture and loads whole.
  engine::TextureCache textures{files};
  engine::SpriteFrameCache frames{textures, files};
  fixtures::EngineHarness h;
  engine::log::Capture log;
  // Sheets need neither audio nor an armature cache, so the first is null and the second keeps its
  // null default.
  CCAsyncData data({textures, frames, nullptr, h.director.scheduler()});
  data.blockLoadResources(*main);
  for (const std::string& path : main->paths) {
    // Drops the 3 characters of ui/ and the 6 of .plist: ui/p_charge.plist has 17, which leaves
    // the 8 of p_charge.
    std::string name = path.substr(3, path.size() - 3 - 6);  // "ui/<name>.plist"
    EXPECT_TRUE(frames.contains(name + "_00.png")) << path;
    EXPECT_TRUE(textures.find("ui/" + name + ".png")) << path;
  }
  EXPECT_FALSE(log.contains("SpriteFrameCache")) << "no sheet is missing or damaged";
}

TEST(ResourceLists, MalformedListsAreRefused) {
  engine::log::Capture log;
  // In order: no TableName, no list under the key, an entry that is a number, and a root that is
  // not a record. Each text must be valid JSON, as the parse result is dereferenced.
  for (const char* json : {R"({"k": []})", R"({"TableName": "k"})", R"({"TableName": "k", "k": ["a", 3]})", "[]"})
    EXPECT_EQ(ResourceList::fromValue(*engine::Value::parseJson(json)), std::nullopt) << json;
}

}  // namespace
}  // namespace hall
