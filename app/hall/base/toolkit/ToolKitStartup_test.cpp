/*
 * Checks the start-up helpers against a temporary package, a clock set by hand and a context built
 * anew for each test. The fixture adds "res/" as a search path, which is where the data file tests
 * write their files. The UI framework is absent until a test makes it, so lookups can be checked
 * both with and without a view registry.
 */
#include "app/hall/base/toolkit/ToolKitStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/StartupServices.h"
#include "app/hall/base/toolkit/ToolKitInit.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/login/view/LoginScene.h"
#include "app/testsupport/StartupPackage.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

class ToolKitStartupTest : public ::testing::Test {
 protected:
  // Members are built in this order: the director takes the clock, and the context comes from the
  // package, so both sources have to be declared first.
  engine::log::Capture quiet;
  testing::StartupPackage package;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<AppContext> ctx = package.context();
  void SetUp() override {
    ctx->director = &director;
    ctx->files.addSearchPath("res/");
  }
  // The director ends while the context still exists, because a running scene may have been
  // created with the framework that the context owns.
  void TearDown() override {
    director.end();
    ctx.reset();
  }
};

// Init adds two entries at the end, the updated path at index before and the packaged one right
// after it. The second init must leave the count unchanged.
TEST_F(ToolKitStartupTest, InitPutsTheUpdatedHallSettingsAheadOfThePackagedOnes) {
  const auto before = ctx->files.searchPaths().size();
  toolKitInit(*ctx);
  const auto& paths = ctx->files.searchPaths();
  ASSERT_EQ(paths.size(), before + 2);
  EXPECT_NE(paths[before].find("upd/src/app/hall/config/code"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(paths[before].rfind(ctx->files.writablePath(), 0), 0u) << "under the writable path";
  EXPECT_NE(paths[before + 1].find("src/app/hall/config/code"), std::string::npos);
  toolKitInit(*ctx);
  EXPECT_EQ(ctx->files.searchPaths().size(), before + 2) << "the search paths keep one entry per path";
}

TEST_F(ToolKitStartupTest, TheFrameworkSoundFollowsThePlayersSwitches) {
  auto audio = std::make_unique<engine::SilentAudio>();
  // Ownership of the audio moves into the services below, so this plain pointer is kept to read
  // back what was played.
  auto* silent = audio.get();
  StartupServices::beforeStart(*ctx);
  StartupServices::beforeUtilityInit(*ctx, std::move(audio));
  ctx->uiFramework = std::make_unique<UiFramework>(director, nullptr);
  toolKitInit(*ctx);
  auto scene = SceneBase::create<SceneBase>(*ctx->uiFramework);
  scene->setMusicPath("audio/scene.mp3");
  director.runWithScene(scene);
  scene->onMusicStatusChanged();
  EXPECT_EQ(silent->currentMusic(), "audio/scene.mp3");
  ctx->uiFramework->sound().playSound("audio/click_audio.mp3");
  ctx->gameMusicUtil->setSoundStatus(GameMusicUtil::kOff);
  ctx->uiFramework->sound().playSound("audio/click_audio.mp3");
  std::size_t effects = 0;
  // Each comparison adds 0 or 1. The same click is requested twice, once before and once after the
  // sound switch goes off, so one recorded effect proves that the second was held back.
  for (auto& c : silent->calls()) effects += c.op == "playEffect";
  EXPECT_EQ(effects, 1u) << "sound off: no click";
  ctx->gameMusicUtil->setMusicStatus(GameMusicUtil::kOff);
  EXPECT_FALSE(silent->isMusicPlaying());
}

// Without a framework the lookup can only succeed through data files, so the login scene is not
// found at first. Once its views are registered, the same module is found through the registry,
// even with a doubled dot in its path.
TEST_F(ToolKitStartupTest, ModulesExistAsRegisteredViewsOrDataFiles) {
  EXPECT_TRUE(ToolKitStartup::isScriptExist(*ctx, "app.MyAppConfig"));
  EXPECT_TRUE(ToolKitStartup::isScriptExist(*ctx, "app..MyAppConfig"));
  EXPECT_TRUE(ToolKitStartup::isScriptExist(*ctx, "src.app.MyAppConfig"));
  EXPECT_FALSE(ToolKitStartup::isScriptExist(*ctx, "app.NoSuchModule"));
  EXPECT_FALSE(ToolKitStartup::isScriptExist(*ctx, ""));
  EXPECT_FALSE(ToolKitStartup::isScriptExist(*ctx, "app.hall.login.view.LoginScene"));
  ctx->uiFramework = std::make_unique<UiFramework>(director, nullptr);
  registerLoginViews(ctx->uiFramework->registry(), *ctx);
  EXPECT_TRUE(ToolKitStartup::isScriptExist(*ctx, "app.hall..login.view.LoginScene"));
}

// The value is an object on success and a string on failure, so isString tells them apart here.
// Both messages must contain the path with slashes and the .json ending, not the dotted name
// passed in. Bad.json is cut off after its key to make parsing fail.
TEST_F(ToolKitStartupTest, DoFileReadsDataAndReturnsTheErrorInItsPlace) {
  package.write("res/app/test/Data.json", R"({"a": 1})");
  package.write("res/app/test/Bad.json", R"({"a": )");
  engine::Value ok = ToolKitStartup::doFile(*ctx, "app.test.Data");
  EXPECT_EQ(ok.getInt("a"), 1);
  engine::Value missing = ToolKitStartup::doFile(*ctx, "app.test.None");
  ASSERT_TRUE(missing.isString());
  EXPECT_NE(missing.asString().find("app/test/None.json"), std::string::npos);
  engine::Value bad = ToolKitStartup::doFile(*ctx, "app.test.Bad");
  ASSERT_TRUE(bad.isString());
  EXPECT_NE(bad.asString().find("app/test/Bad.json"), std::string::npos);
}

// A quarter second is exact in binary, so the fraction survives unchanged in getTimeMs, while the
// server stamp drops it and adds a difference of 0.
TEST_F(ToolKitStartupTest, ClocksAndTheServerDifference) {
  clock.setUnixTime(1700000000.25);
  EXPECT_DOUBLE_EQ(ToolKitStartup::getTimeMs(clock), 1700000000.25);
  EXPECT_EQ(ToolKitStartup::getServerTimeStamp(*ctx, clock), 1700000000);
}

// The local pointer keeps the child alive after both removals. The single run therefore comes from
// the clean-up, and the later reset, which destroys the node, must not run the handler again.
TEST_F(ToolKitStartupTest, TheCleanUpHookRunsOnceWhenTheNodeLeavesForGood) {
  auto parent = engine::Node::create();
  auto child = engine::Node::create();
  parent->addChild(child);
  int runs = 0;
  ToolKitStartup::registDistructor(*child, [&] { ++runs; });
  child->removeFromParent(false);
  EXPECT_EQ(runs, 0) << "removed without clean-up";
  parent->addChild(child);
  child->removeFromParent(true);
  EXPECT_EQ(runs, 1);
  child.reset();
  EXPECT_EQ(runs, 1);
}

TEST_F(ToolKitStartupTest, TlogWritesALocalLogLineOnEveryPlatform) {
  ASSERT_FALSE(ctx->logUtil);
  TLOG(*ctx, "tlog line", 42);
  ASSERT_TRUE(ctx->logUtil);
  // Flushed first so that the line is in the file before it is read back.
  ctx->logUtil->flush();
  std::string all;
  // Reads every file in the folder, so the test does not depend on the log's file name.
  for (auto& e : std::filesystem::directory_iterator(ctx->files.writablePath() + "logs/")) {
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  // A tab follows each item, including the last one.
  EXPECT_NE(all.find("tlog line\t42\t"), std::string::npos);
}

}  // namespace
}  // namespace hall
