/*
 * Exercises the texture cache together with the sprite frame cache and the preloader, on real
 * image and JSON files written to temporary directories. A test writes its files under the
 * package's res/ directory, loads them by names relative to it, and compares sizes, pixels,
 * pointers or captured log lines. Image sizes are chosen to tell files apart, and equal pointers
 * show that a texture was shared and not loaded twice.
 */
#include "engine/render/TextureCache.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/render/ResourcePreloader.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/testsupport/Images.h"
#include "engine/testsupport/TempDir.h"

using namespace engine;
namespace fixtures = engine::testing;

namespace {
// The members depend on each other in declaration order: files takes both directories, textures
// refers to files, and frames refers to textures and files. Destruction runs the other way, so the
// caches go before what they refer to; keep the order when adding a member.
struct CacheTest : ::testing::Test {
  fixtures::TempDir pkg, writable;
  FileUtils files{pkg.path(), writable.path()};
  TextureCache textures{files};
  SpriteFrameCache frames{textures, files};
  void SetUp() override {
    files.setSearchPaths({"res/"});
    FileUtils::createDirectories(pkg / "res/ui");
  }
  void image(const std::string& name, int w, int h, Color4B c = {255, 0, 0, 255}) {
    // A failed ASSERT leaves only this helper: the test is marked failed but its body carries on.
    ASSERT_TRUE(fixtures::writeSolidImage(pkg / ("res/" + name), w, h, c));
  }
  void text(const std::string& name, const std::string& body) {
    ASSERT_TRUE(FileUtils::writeFileAtomic(pkg / ("res/" + name), body));
  }
};
}  // namespace

TEST_F(CacheTest, LoadsPngAndJpgWithTheirSize) {
  image("ui/a.png", 30, 20);
  image("ui/b.jpg", 16, 8, {0, 0, 255, 255});
  auto png = textures.addImage("ui/a.png");
  auto jpg = textures.addImage("ui/b.jpg");
  ASSERT_TRUE(png && jpg);
  EXPECT_EQ(png->contentSize(), (Size{30, 20}));
  EXPECT_EQ(jpg->contentSize(), (Size{16, 8}));
  EXPECT_EQ(png->pixel(0, 0), (Color4B{255, 0, 0, 255}));
  // JPG is lossy, so the blue channel is checked against a bound, not for an exact 255.
  EXPECT_GT(jpg->pixel(4, 4).b, 240);
  EXPECT_EQ(textures.addImage("ui/a.png"), png);  // loaded once
}

TEST_F(CacheTest, MissingOrBrokenImageGivesNullAndALogLine) {
  text("ui/broken.png", "not an image");
  log::Capture capture;
  EXPECT_EQ(textures.addImage("ui/none.png"), nullptr);
  // The log puts a tab between the message and the name. The broken file's line below also carries
  // a reason after the name, which the check leaves open.
  EXPECT_TRUE(capture.contains("TextureCache: image not found\tui/none.png"));
  EXPECT_EQ(textures.addImage("ui/broken.png"), nullptr);
  EXPECT_TRUE(capture.contains("TextureCache: cannot load image\tui/broken.png"));
  // Failures are not remembered, so a later addImage tries the file again.
  EXPECT_EQ(textures.size(), 0u);
}

TEST_F(CacheTest, UpdatedFileAheadInTheSearchPathsWins) {
  image("ui/a.png", 10, 10);
  auto packaged = textures.addImage("ui/a.png");
  FileUtils::createDirectories(writable / "upd/res/ui");
  ASSERT_TRUE(fixtures::writeSolidImage(writable / "upd/res/ui/a.png", 12, 12, {0, 255, 0, 255}));
  // The true puts this path ahead of res/. The same name now resolves to another full path and so
  // to another key; the packaged texture stays cached under its own.
  files.addSearchPath(writable / "upd/res/", true);
  auto updated = textures.addImage("ui/a.png");
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->contentSize(), (Size{12, 12}));
  EXPECT_EQ(textures.find("ui/a.png"), updated);
}

TEST_F(CacheTest, ReloadPicksUpARewrittenFileAndKeepsTheOldOneOnFailure) {
  image("ui/a.png", 10, 10);
  auto first = textures.addImage("ui/a.png");
  image("ui/a.png", 20, 20);
  // A cache hit never looks at the file, so the rewrite to 20 x 20 goes unnoticed until
  // reloadImage.
  EXPECT_EQ(textures.addImage("ui/a.png"), first);  // cached
  auto second = textures.reloadImage("ui/a.png");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->contentSize(), (Size{20, 20}));
  // The file can still be read but no longer decodes, so the reload fails before it would replace
  // the map entry.
  text("ui/a.png", "truncated download");
  log::Capture capture;
  EXPECT_EQ(textures.reloadImage("ui/a.png"), nullptr);
  EXPECT_EQ(textures.find("ui/a.png"), second);
}

TEST_F(CacheTest, RemoveUnusedKeepsWhatIsStillHeld) {
  image("ui/a.png", 4, 4);
  image("ui/b.png", 4, 4);
  auto held = textures.addImage("ui/a.png");
  // The returned pointer is dropped at once, leaving the map as the only owner of b.png, while
  // held keeps a second reference to a.png.
  textures.addImage("ui/b.png");
  textures.removeUnusedTextures();
  EXPECT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures.find("ui/a.png"), held);
  EXPECT_EQ(textures.find("ui/b.png"), nullptr);
  textures.removeAllTextures();
  EXPECT_EQ(textures.size(), 0u);
  EXPECT_EQ(held->pixelWidth(), 4);  // holders keep theirs
}

TEST_F(CacheTest, PackagedFixturesResolveFromTheSourceTree) {
  // This test uses its own FileUtils on the default package root, because the fixture's one sees
  // only the temporary directories.
  FileUtils packaged(FileUtils::defaultPackageRoot(), writable / "p");
  packaged.setSearchPaths({"res/"});
  TextureCache cache(packaged);
  auto avatar = cache.addImage("test/avatar.png");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->contentSize(), (Size{32, 32}));
}

namespace {
// Both frames fit the 32 x 16 picture the tests write: icon.png ends at x 16 + 10 = 26 and y 10.
// It is a trimmed frame, 10 x 10 texels cut from a 12 x 14 source, while ok.png leaves the source
// size and offset out.
constexpr const char* kAtlas = R"({
  "image": "atlas.png",
  "frames": {
    "ok.png": {"x": 0, "y": 0, "w": 16, "h": 8},
    "icon.png": {"x": 16, "y": 0, "w": 10, "h": 10, "sourceW": 12, "sourceH": 14, "offsetX": 1, "offsetY": -2}
  }
})";
}

TEST_F(CacheTest, AtlasFramesComeWithRectsTrimAndTheirImage) {
  image("ui/atlas.png", 32, 16);
  text("ui/atlas.json", kAtlas);
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/atlas.json"));
  auto ok = frames.spriteFrame("ok.png");
  auto icon = frames.spriteFrame("icon.png");
  ASSERT_TRUE(ok && icon);
  EXPECT_EQ(ok->rect, (Rect{{0, 0}, {16, 8}}));
  // Without sourceW and sourceH the original size is the frame's own w and h.
  EXPECT_EQ(ok->originalSize, (Size{16, 8}));
  EXPECT_EQ(icon->originalSize, (Size{12, 14}));
  EXPECT_EQ(icon->offset, (Vec2{1, -2}));
  // The JSON says just "atlas.png"; it is found beside the JSON file, and the frame shares the
  // texture that the cache holds.
  EXPECT_EQ(ok->texture, textures.find("ui/atlas.png"));
}

TEST_F(CacheTest, AnAtlasPictureIsDecodedOnTheFirstUseOfItsFrames) {
  image("ui/atlas.png", 32, 16, {0, 0, 255, 255});
  text("ui/atlas.json", kAtlas);
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/atlas.json"));
  auto ok = frames.spriteFrame("ok.png");
  ASSERT_TRUE(ok);
  // The header gave the size the frames were checked against; no pixels yet.
  EXPECT_EQ(ok->texture->contentSize(), (Size{32, 16}));
  // The order of these checks matters: reading the size needs no pixels, while the pixel read on
  // the next line decodes them and turns holdsPixels to true.
  EXPECT_FALSE(ok->texture->holdsPixels());
  EXPECT_EQ(ok->texture->pixel(3, 3), (Color4B{0, 0, 255, 255}));
  EXPECT_TRUE(ok->texture->holdsPixels());
  // A plain image is decoded at once, as before.
  image("ui/a.png", 4, 4);
  EXPECT_TRUE(textures.addImage("ui/a.png")->holdsPixels());
}

TEST_F(CacheTest, AnAtlasPictureThatDoesNotDecodeDrawsNothing) {
  image("ui/atlas.png", 32, 16);
  auto bytes = FileUtils::readFile(pkg / "res/ui/atlas.png");
  // The size check makes sure that the cut below really removes something. A PNG's signature and
  // header chunk take 8 + 25 = 33 bytes, so 40 bytes keep them whole and stop inside what follows.
  ASSERT_TRUE(bytes && bytes->size() > 40);
  // The header stays whole; the image data is cut off.
  text("ui/atlas.png", bytes->substr(0, 40));
  text("ui/atlas.json", kAtlas);
  log::Capture quiet;
  // Loading succeeds because the frames are checked against the header's size alone; the damage
  // shows only when the pixels are asked for.
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/atlas.json"));
  auto ok = frames.spriteFrame("ok.png");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->texture->surface(), nullptr);
  EXPECT_EQ(ok->texture->pixel(3, 3), (Color4B{0, 0, 0, 0}));
}

// Here the JSON names no shared image, so each frame brings its own. The four cap insets are read
// in the order left, right, top, bottom, and a frame that lists none gets zeros.
TEST_F(CacheTest, CatalogueFramesBringTheirOwnImageAndCapInsets) {
  image("ui/btn.png", 40, 20);
  image("ui/dot.png", 8, 8);
  text("ui/skins.json", R"({"frames": {
    "btn.png": {"image": "btn.png", "capInsets": [10, 12, 4, 6]},
    "dot.png": {"image": "dot.png", "x": 0, "y": 0, "w": 8, "h": 8}}})");
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/skins.json"));
  auto btn = frames.spriteFrame("btn.png");
  auto dot = frames.spriteFrame("dot.png");
  ASSERT_TRUE(btn && dot);
  EXPECT_EQ(btn->rect, (Rect{{0, 0}, {40, 20}}));  // whole image when no rect is given
  EXPECT_EQ(btn->texture, textures.find("ui/btn.png"));
  EXPECT_EQ(btn->capInsets.left, 10);
  EXPECT_EQ(btn->capInsets.right, 12);
  EXPECT_EQ(btn->capInsets.top, 4);
  EXPECT_EQ(btn->capInsets.bottom, 6);
  EXPECT_EQ(dot->capInsets.left, 0);
  EXPECT_EQ(dot->texture, textures.find("ui/dot.png"));
}

// Loading an atlas is all or nothing. In the case of a frame outside its image, "a" is valid but
// "b" spans x 30 to 38 in a picture 32 wide, and the check for a size of 0 proves that "a" was not
// left behind.
TEST_F(CacheTest, BadAtlasAddsNothing) {
  image("ui/atlas.png", 32, 16);
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"not json", "{"},
      {"no frames", R"({"image": "atlas.png"})"},
      {"frame outside its image", R"({"image": "atlas.png", "frames": {"a": {"x": 0, "y": 0, "w": 8, "h": 8},
                                      "b": {"x": 30, "y": 0, "w": 8, "h": 8}}})"},
      {"image missing", R"({"image": "nothere.png", "frames": {"a": {"x": 0, "y": 0, "w": 8, "h": 8}}})"},
      {"no image for a frame", R"({"frames": {"a": {"x": 0, "y": 0, "w": 8, "h": 8}}})"},
      {"frame image missing", R"({"frames": {"a": {"image": "nothere.png"}}})"},
      {"cap insets not four numbers", R"({"image": "atlas.png", "frames": {"a": {"capInsets": [1, 2, 3]}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text("ui/bad.json", c.body);
    // A fresh capture for each case means that every bad file must log a line of its own; a line
    // from an earlier case cannot satisfy the check.
    log::Capture capture;
    EXPECT_FALSE(frames.addSpriteFramesWithFile("ui/bad.json"));
    EXPECT_EQ(frames.size(), 0u);
    EXPECT_TRUE(capture.contains("SpriteFrameCache:"));
  }
}

TEST_F(CacheTest, FramesReleaseTheirTextureWhenUnused) {
  image("ui/atlas.png", 32, 16);
  text("ui/atlas.json", kAtlas);
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/atlas.json"));
  auto held = frames.spriteFrame("ok.png");
  // This drops icon.png, which nobody holds, and keeps ok.png because of held.
  frames.removeUnusedSpriteFrames();
  EXPECT_EQ(frames.size(), 1u);
  textures.removeUnusedTextures();
  EXPECT_EQ(textures.size(), 1u);  // the held frame keeps its atlas image
  held.reset();
  // Frames go before textures: a cached frame holds a reference to its texture, so in the other
  // order the texture would still count as used.
  frames.removeUnusedSpriteFrames();
  textures.removeUnusedTextures();
  EXPECT_EQ(frames.size(), 0u);
  EXPECT_EQ(textures.size(), 0u);
  // With both caches empty this loads from the files again, to test removal by atlas name instead
  // of by use.
  ASSERT_TRUE(frames.addSpriteFramesWithFile("ui/atlas.json"));
  frames.removeSpriteFramesFromFile("ui/atlas.json");
  EXPECT_EQ(frames.size(), 0u);
}

TEST_F(CacheTest, AsyncPreloadLoadsOneItemPerTickAndReportsEach) {
  image("ui/a.png", 4, 4);
  image("ui/atlas.png", 32, 16);
  text("ui/atlas.json", kAtlas);
  ResourcePreloader preloader(textures, frames);
  std::vector<std::string> seen;
  // The missing image sits in the middle to show that a failure is reported and counted as done,
  // yet does not stop the list.
  preloader.start({PreloadItem::image("ui/a.png"), PreloadItem::image("ui/missing.png"),
                   PreloadItem::atlas("ui/atlas.json")},
                  [&](std::size_t done, std::size_t total, const PreloadItem& item, bool ok) {
                    seen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + item.name +
                                   (ok ? " ok" : " failed"));
                  });
  EXPECT_TRUE(seen.empty());  // nothing happens before the first tick
  preloader.tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"1/3 ui/a.png ok"}));
  EXPECT_TRUE(textures.find("ui/a.png"));
  // The atlas is third in the list, so its frames must not be there after one tick.
  EXPECT_FALSE(frames.contains("ok.png"));
  preloader.tick();
  preloader.tick();
  EXPECT_FALSE(preloader.busy());
  preloader.tick();  // idle ticks do nothing
  EXPECT_EQ(seen, (std::vector<std::string>{"1/3 ui/a.png ok", "2/3 ui/missing.png failed",
                                            "3/3 ui/atlas.json ok"}));
  EXPECT_TRUE(frames.contains("ok.png"));
}

TEST_F(CacheTest, SyncPreloadCountsFailures) {
  image("ui/a.png", 4, 4);
  ResourcePreloader preloader(textures, frames);
  std::size_t calls = 0;
  // The return value counts the failed items, here the missing atlas, while the callback runs for
  // both.
  EXPECT_EQ(preloader.loadAll({PreloadItem::image("ui/a.png"), PreloadItem::atlas("ui/none.json")},
                              [&](std::size_t, std::size_t, const PreloadItem&, bool) { ++calls; }),
            1u);
  EXPECT_EQ(calls, 2u);
}

TEST_F(CacheTest, ProgressCallbackMayStartTheNextList) {
  image("ui/a.png", 4, 4);
  image("ui/b.png", 4, 4);
  ResourcePreloader preloader(textures, frames);
  std::vector<std::string> names;
  PreloadProgress second = [&](std::size_t, std::size_t, const PreloadItem& item, bool) { names.push_back(item.name); };
  preloader.start({PreloadItem::image("ui/a.png")}, [&](std::size_t, std::size_t, const PreloadItem& item, bool) {
    names.push_back(item.name);
    // start is called while the first list's callback is still running, on that list's last item.
    // Finishing the first list must therefore not wipe out the second, or b.png would never be
    // reported.
    preloader.start({PreloadItem::image("ui/b.png")}, second);
  });
  preloader.tick();
  preloader.tick();
  EXPECT_EQ(names, (std::vector<std::string>{"ui/a.png", "ui/b.png"}));
  EXPECT_FALSE(preloader.busy());
}
