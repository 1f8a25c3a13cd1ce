/*
 * Covers both halves of the marker check: the mapping from module path to file name, and the
 * search with the reading of the file it finds. The second test uses two folders as update and
 * package and changes their contents step by step, so its checks depend on their order.
 */
#include "app/hall/base/network/ModuleMarker.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace {

using engine::FileUtils;

TEST(ModuleMarkerTest, FileOfAModulePath) {
  struct Case {
    const char* path;
    const char* file;
  };
  // An empty result means refused: nothing left after "src.", an empty segment, a dot at the end,
  // or a character such as a slash or a space.
  for (const Case& c : {
           Case{"src.app.game.Gobang.src.fiveRoom.FivepieceRoomController",
                "app/game/Gobang/src/fiveRoom/FivepieceRoomController.json"},
           Case{"app.game.Sparrow.MjCommunal.src.MJRoom.MJVipRoomController",
                "app/game/Sparrow/MjCommunal/src/MJRoom/MJVipRoomController.json"},
           Case{"src", "src.json"},
           Case{"", ""},
           Case{"src.", ""},
           Case{"app..game.X", ""},
           Case{"app.game.X.", ""},
           Case{"app.game/../../etc.X", ""},
           Case{"app.game.X Y", ""},
       })
    EXPECT_EQ(hall::ModuleMarker::fileOf(c.path), c.file) << c.path;
}

TEST(ModuleMarkerTest, FoundOnlyWhenTheFirstMatchNamesTheModule) {
  engine::log::Capture log;
  engine::testing::TempDir upd, res;
  FileUtils files(res.path(), upd.path());
  // The update folder comes first, so its copy hides the packaged one.
  files.setSearchPaths({upd.path(), res.path()});
  const std::string path = "src.app.game.x.XRoomController";
  // A failed ASSERT leaves only this lambda, and the test itself goes on.
  auto write = [](const engine::testing::TempDir& dir, std::string_view text) {
    ASSERT_TRUE(FileUtils::createDirectories(dir / "app/game/x"));
    ASSERT_TRUE(FileUtils::writeFileAtomic(dir / "app/game/x/XRoomController.json", text));
  };
  EXPECT_FALSE(hall::ModuleMarker::found(files, path));

  write(res, R"({"module": "src.app.game.x.XRoomController"})");
  EXPECT_TRUE(hall::ModuleMarker::found(files, path));
  // Case counts, as in the registries.
  EXPECT_FALSE(hall::ModuleMarker::found(files, "src.app.game.x.xRoomController"));

  // The updated copy is read first, and it no longer names the module.
  write(upd, R"({"module": "src.app.game.y.YRoomController"})");
  EXPECT_FALSE(hall::ModuleMarker::found(files, path));
  // The good marker still lies in the package folder during all of these: an unfit first match is
  // final, and the search does not fall back to the next folder.
  for (const char* bad : {"", "not json", "[1]", R"({"module": 7})", R"({"name": "src.app.game.x.XRoomController"})"}) {
    write(upd, bad);
    EXPECT_FALSE(hall::ModuleMarker::found(files, path)) << bad;
  }
  write(upd, std::string(hall::ModuleMarker::kMaxBytes + 1, ' '));
  EXPECT_FALSE(hall::ModuleMarker::found(files, path));
}

}  // namespace
