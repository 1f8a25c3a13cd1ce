// URL images against the local web server: the file cache, shared
// downloads, every failure reported once, and sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/base/ui/UrlImage.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/UiDriver.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall {
namespace {

// Tallies the result callback of one sprite. The callback holds a reference to it, so each test
// declares it before the sprite and it outlives the sprite.
struct Outcome {
  int calls = 0;
  bool ok = false;
  std::string path;
};

class NetSpriteTest : public ::testing::Test {
 protected:
  // Being the first member, it is destroyed last and still captures what the others log while they
  // shut down.
  engine::log::Capture log;
  engine::testing::UiDriver driver;
  // The server goes last: the client's kept-alive connections close first.
  devserver::HttpDevServer web;
  engine::HttpClient http;
  // Declared after the client because configure gives it a pointer to that client; the cache is
  // therefore destroyed first.
  NetSpriteCache cache{driver.director.scheduler(), &driver.ui};

  void SetUp() override {
    ASSERT_TRUE(web.start()) << web.error();
    HttpSettings settings;
    settings.connectTimeout = std::chrono::milliseconds(500);
    // This limit runs in real time and is shorter than the connect limit, so it is the one that
    // ends a request nobody answers. The silent-server test waits it out in full.
    settings.totalTimeout = std::chrono::milliseconds(400);
    cache.configure(&http, driver.files.writablePath(), settings);
  }
  void TearDown() override { driver.director.end(); }

  std::shared_ptr<NetSprite> make(const std::string& url, Outcome& out, bool force = false, bool jpg = false) {
    return NetSprite::create(driver.ui, cache, url, force,
                             [&out](bool ok, const std::string& path) {
                               ++out.calls;
                               out.ok = ok;
                               out.path = path;
                             },
                             jpg);
  }
  // Frames with the client polled; the web server and client settle
  // between them.
  bool pumpUntil(const std::function<bool()>& done, int frames = 300) {
    const auto peers = devserver::testing::Peers::of(http, web);
    // The condition is checked before each frame and once more at the end, so the result is false
    // when the frames run out. A condition that is always false simply runs the given number of
    // frames, which gives a stray second callback or request the chance to appear.
    for (int i = 0; i < frames && !done(); ++i) {
      http.poll();
      driver.clock.advance(1.0 / 60);
      (void)peers.settle();
    }
    return done();
  }
  // Does not poll the client, so a callback seen after this frame did not need a network
  // completion.
  void frame() { driver.clock.advance(1.0 / 60); }
  // The name is the MD5 of the URL text, not of the picture, so the path is known before anything
  // is downloaded.
  std::string expectedPath(const std::string& url, const char* ext = ".png") {
    return driver.files.writablePath() + "netSprite/" + *UpdateFunctions::fileDataMd5(url) + ext;
  }
};

TEST_F(NetSpriteTest, FirstFetchWritesTheFileAndReportsOnALaterFrame) {
  const std::string url = web.url("/img/a.png");
  Outcome out;
  auto sprite = make(url, out);
  EXPECT_EQ(out.calls, 0) << "never inside the constructor";
  ASSERT_TRUE(pumpUntil([&] { return out.calls > 0; }));
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.path, expectedPath(url));
  EXPECT_TRUE(engine::FileUtils::isFile(out.path));
  EXPECT_EQ(sprite->getContentSize(), (engine::Size{32, 32}));
  // The list is keyed by the bare hash, without folder or extension.
  EXPECT_TRUE(cache.inList(*UpdateFunctions::fileDataMd5(url)));
  EXPECT_EQ(web.imageRequests("/img/a.png"), 1u);

  // Cached: no request, the picture at once, the callback on the next frame.
  Outcome again;
  auto second = make(url, again);
  EXPECT_EQ(second->getContentSize(), (engine::Size{32, 32}));
  EXPECT_EQ(again.calls, 0);
  frame();
  EXPECT_EQ(again.calls, 1);
  EXPECT_TRUE(again.ok);
  // Forced after a finished fetch in this run: still the file.
  Outcome forced;
  auto third = make(url, forced, true);
  frame();
  EXPECT_EQ(forced.calls, 1);
  EXPECT_TRUE(forced.ok);
  // Five polled frames would let a request from the second or third sprite reach the server; the
  // count must still be 1.
  pumpUntil([] { return false; }, 5);
  EXPECT_EQ(web.imageRequests("/img/a.png"), 1u);
  EXPECT_EQ(again.calls, 1) << "at most once";
}

TEST_F(NetSpriteTest, ForcedSpriteFetchesAFileFromAnEarlierRunAndJpgIsItsOwnFile) {
  const std::string url = web.url("/img/b.png");
  engine::FileUtils::createDirectories(cache.folder());
  // A good file from an earlier launch: a forced sprite fetches anyway.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(
      expectedPath(url), *engine::FileUtils::readFile(std::string(HALL_PACKAGE_DIR) + "/res/ui/dt_bg3.jpg")));
  Outcome out;
  // The file on disk is a readable picture, so it is the force flag that causes the request.
  // Compare the forced sprite in the test above, which uses the file because this run had already
  // fetched it.
  auto sprite = make(url, out, true);
  ASSERT_TRUE(pumpUntil([&] { return out.calls > 0; }));
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(web.imageRequests("/img/b.png"), 1u);
  // Same hash, other extension: the two forms of one URL never overwrite each other.
  EXPECT_EQ(cache.cachePath(url, true), expectedPath(url, ".jpg"));
}

TEST_F(NetSpriteTest, TwoSpritesMadeTogetherShareOneRequest) {
  Outcome a, b;
  std::string finished;
  auto first = make(web.url("/img/c.png"), a);
  // Setting this after creation is early enough, since results are reported on a later frame.
  first->setFinishCallback([&](const std::string& path) { finished = path; });
  auto second = make(web.url("/img/c.png"), b);
  // Checked before any frame runs: the second sprite has already joined the first one's download
  // instead of queueing its own.
  EXPECT_EQ(cache.downloadsRunning(), 1u);
  ASSERT_TRUE(pumpUntil([&] { return a.calls && b.calls; }));
  EXPECT_TRUE(a.ok && b.ok);
  EXPECT_EQ(finished, a.path);
  EXPECT_EQ(web.imageRequests("/img/c.png"), 1u);
  EXPECT_EQ(second->getContentSize(), (engine::Size{32, 32}));
}

TEST_F(NetSpriteTest, FailuresReportFalseOnceAndLeaveNoFile) {
  web.setImageFault("/img/missing.png", devserver::ImageFault::NotFound);
  web.setImageFault("/img/page.png", devserver::ImageFault::NotImage);
  for (const char* path : {"/img/missing.png", "/img/page.png"}) {
    Outcome out;
    bool finished = false;
    auto sprite = make(web.url(path), out);
    // Unlike the result callback, this one is for success only, so it must stay untouched in both
    // cases.
    sprite->setFinishCallback([&](const std::string&) { finished = true; });
    ASSERT_TRUE(pumpUntil([&] { return out.calls > 0; })) << path;
    EXPECT_FALSE(out.ok) << path;
    // A failure still reports a path, the one where the file would have been.
    EXPECT_FALSE(engine::FileUtils::isFile(out.path)) << path;
    EXPECT_FALSE(finished) << path;
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{0, 0})) << path;
    pumpUntil([] { return false; }, 5);
    EXPECT_EQ(out.calls, 1) << path;
  }
}

TEST_F(NetSpriteTest, CorruptCachedFileIsFetchedAgain) {
  const std::string url = web.url("/img/d.png");
  engine::FileUtils::createDirectories(cache.folder());
  // The file exists under the right name but cannot be decoded. The sprite is not forced, so a
  // request here shows that existence alone does not count as a cache hit.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(expectedPath(url), "not a png"));
  Outcome out;
  auto sprite = make(url, out);
  ASSERT_TRUE(pumpUntil([&] { return out.calls > 0; }));
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(web.imageRequests("/img/d.png"), 1u);
  EXPECT_EQ(sprite->getContentSize(), (engine::Size{32, 32}));
}

TEST_F(NetSpriteTest, SilenceEndsAtTheTimeOutAndARefusedPortFails) {
  web.setImageFault("/img/slow.png", devserver::ImageFault::Silence);
  Outcome slow;
  auto a = make(web.url("/img/slow.png"), slow);
  // Real time, because the time limit does not follow the driver's manual clock. It is read after
  // the sprite is made, when part of the 400 ms may already be gone, so the check below asks for
  // 350.
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(pumpUntil([&] { return slow.calls > 0; }));
  EXPECT_FALSE(slow.ok);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(350));
  web.setImageFault("/img/slow.png", devserver::ImageFault::None);

  Outcome refused;
  // Nothing is expected to listen on port 1, so this covers a failed connection rather than a
  // missing reply.
  auto b = make("http://127.0.0.1:1/img/x.png", refused);
  ASSERT_TRUE(pumpUntil([&] { return refused.calls > 0; }));
  EXPECT_FALSE(refused.ok);
}

TEST_F(NetSpriteTest, SpriteGoneBeforeTheReplyHearsNothingAndNothingIsSaved) {
  web.setImageFault("/img/e.png", devserver::ImageFault::Silence);
  Outcome out;
  auto sprite = make(web.url("/img/e.png"), out);
  // Copied now because the sprite no longer exists when the file is checked.
  const std::string path = sprite->path();
  // Waits until the server has seen the request, so the sprite is destroyed in mid-download and
  // not before it began. The silent fault keeps the reply back until then.
  ASSERT_TRUE(pumpUntil([&] { return web.imageRequests("/img/e.png") > 0; }));
  sprite.reset();
  web.setImageFault("/img/e.png", devserver::ImageFault::None);
  pumpUntil([&] { return cache.downloadsRunning() == 0; });
  pumpUntil([] { return false; }, 5);
  EXPECT_EQ(out.calls, 0);
  EXPECT_FALSE(engine::FileUtils::isFile(path));
}

TEST_F(NetSpriteTest, EmptyUrlMakesAnEmptySilentSprite) {
  Outcome out;
  auto sprite = make("", out);
  pumpUntil([] { return false; }, 5);
  // An empty URL is not treated as a failure: there is no callback at all, not even with false.
  EXPECT_EQ(out.calls, 0);
  EXPECT_EQ(web.received().size(), 0u);
}

TEST_F(NetSpriteTest, ScaleSizeFitsBeforeAndAfterArrival) {
  Outcome out;
  auto sprite = make(web.url("/img/f.png"), out);
  // The picture has not arrived and the content size is still zero, so the wish has to be
  // remembered. On arrival 32 x 32 is scaled by 3.125 and 1.5625 to give 100 x 50.
  sprite->setScaleSize(100, 50);
  EXPECT_EQ(sprite->getScaleSize(), (engine::Size{100, 50}));
  ASSERT_TRUE(pumpUntil([&] { return out.calls > 0; }));
  EXPECT_FLOAT_EQ(sprite->getContentSize().width * sprite->getScaleX(), 100);
  EXPECT_FLOAT_EQ(sprite->getContentSize().height * sprite->getScaleY(), 50);
  Outcome cached;
  auto later = make(web.url("/img/f.png"), cached);
  EXPECT_EQ(later->getScaleSize(), (engine::Size{32, 32})) << "none set: the content size";
  // The picture came from the cache at creation, so the scale follows at once: 64 / 32 = 2 and 16
  // / 32 = 0.5.
  later->setScaleSize(64, 16);
  EXPECT_FLOAT_EQ(later->getScaleX(), 2);
  EXPECT_FLOAT_EQ(later->getScaleY(), 0.5f);
}

TEST_F(NetSpriteTest, SaveSucceedsOnItsThirtiethAttemptAndFailsAfterThirty) {
  Outcome late;
  // One failure fewer than the attempts allowed, so only the last attempt can succeed. All the
  // forced failures are used up by then and none carry over to the second half.
  cache.failNextSaves(NetSpriteCache::kSaveAttempts - 1);
  auto a = make(web.url("/img/g.png"), late);
  ASSERT_TRUE(pumpUntil([&] { return late.calls > 0; }));
  EXPECT_TRUE(late.ok);
  EXPECT_TRUE(engine::FileUtils::isFile(late.path));

  Outcome never;
  cache.failNextSaves(NetSpriteCache::kSaveAttempts);
  auto b = make(web.url("/img/h.png"), never);
  ASSERT_TRUE(pumpUntil([&] { return never.calls > 0; }));
  EXPECT_FALSE(never.ok);
  EXPECT_FALSE(engine::FileUtils::isFile(never.path));
  // A picture that could not be saved must not be listed, or a later sprite would take it for a
  // cached file.
  EXPECT_FALSE(cache.inList(*UpdateFunctions::fileDataMd5(web.url("/img/h.png"))));
}

}  // namespace
}  // namespace hall
