// The default update world carries the dragon-tiger sample (package 900000
// on the public package 99), which the client does not ship: a game run
// installs it, and then its room controller's marker, its protocol file and
// its table are found through the search paths.
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>

#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "app/hall/main/model/RoomData.h"
#include "engine/base/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/testsupport/FrameLoop.h"
#include "tools/flistgen/Flist.h"

namespace devserver {
namespace {

using engine::FileUtils;

constexpr std::string_view kRoomController =
    "src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController";
constexpr std::string_view kProtocolFile = "app/game/DragonVsTiger/src/dragonVsTigerGame/DragonVsTigerProtocol";

// Fixture that puts a running update server next to a client context whose downloads go into a
// temporary folder. The tests share nothing but the packaged client tree, which they read and do
// not write, so each starts with no game installed.
class SamplePackage : public ::testing::Test {
 public:
  engine::testing::TempDir writable;
  HttpDevServer server;
  engine::ManualClock clock;
  engine::Director director{clock};
  std::unique_ptr<hall::AppContext> ctx;
  // Percentages or end codes from the progress message, in order of arrival; the last entry tells
  // how the run finished.
  std::vector<double> progress;
  hall::MsgOwner owner;

  void SetUp() override {
    ASSERT_TRUE(server.start());
    ctx = std::make_unique<hall::AppContext>(FileUtils(HALL_PACKAGE_DIR, writable.path()),
                                             std::make_unique<native::FakeBridge>(native::TargetPlatform::Linux));
    ctx->director = &director;
    // Update folder paths have to be registered here, because the file lookups at the end of the
    // install test go through ctx->files and would not find downloaded files otherwise.
    for (const auto& path : ctx->updateFolder.searchPaths()) ctx->files.addSearchPath(path);
    // The size check comes first, since both arguments are read by index. Progress of any game
    // other than DVST is dropped, so the vector describes one game.
    ctx->bus.addMsgCallBack(owner, hall::MSG_GAME_UPDATE_PROGRESS, [this](std::string_view, const hall::MsgArgs& a) {
      if (a.size() >= 2 && a[0].asInt() == hall::RoomData::DVST) progress.push_back(a[1].asDouble());
    });
  }
  void TearDown() override {
    // The context holds a plain pointer to the director, so it is destroyed before the director is
    // ended.
    ctx.reset();
    director.end();
  }

  // Fetches the description over HTTP as JSON. A failed request or unparsable body yields an empty
  // Value, and a failed request or a status other than 200 also fails the test through EXPECT, so
  // callers need no check of their own.
  engine::Value description() {
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get(std::string(HttpDevServer::kDescriptionPath));
    EXPECT_TRUE(res && res->status == 200);
    return res ? engine::Value::parseJson(res->body).value_or(engine::Value()) : engine::Value();
  }
  // The description as the last lobby run stored it.
  void storeDescription() {
    // The folder is new for each test, so upd has to be created before the file can be written
    // into it.
    FileUtils::createDirectories(writable.path() + "upd");
    ASSERT_TRUE(FileUtils::writeFileAtomic(writable.path() + "upd/UpdateInfo.json", description().dump()));
  }
};

TEST_F(SamplePackage, TheDefaultWorldDescribesTheGameAndItsChainBesideTheInstalledTree) {
  // The chain is followed by id: 900000 names 99 as its next package, and 99 names 0, which ends
  // it.
  engine::Value d = description();
  const engine::Value& packages = d["package"];
  ASSERT_TRUE(packages.isRecord());
  const engine::Value& game = packages["900000"];
  EXPECT_EQ(game.getInt("nextPackageId"), 99);
  EXPECT_EQ(game.getString("zipPath"), "src/app/game/");
  EXPECT_EQ(game.getString("packageName"), "DragonVsTiger");
  EXPECT_EQ(game.getString("flistPath"), "src/app/game/DragonVsTiger/flist.json");
  EXPECT_EQ(packages["99"].getInt("nextPackageId"), 0);
  EXPECT_EQ(packages["99"].getString("packageName"), "common");
  // The hall's own packages are still described as installed.
  for (const auto& p : flistgen::shippedPackages()) EXPECT_TRUE(packages[std::to_string(p.id)].isRecord()) << p.id;
}

TEST_F(SamplePackage, TheClientDoesNotShipIt) {
  hall::RoomData catalogue(*ctx);
  EXPECT_FALSE(catalogue.hasModuleMarker(kRoomController));
  EXPECT_FALSE(FileUtils::isDirectory(std::string(HALL_PACKAGE_DIR) + "/res/app/game"));
  EXPECT_FALSE(FileUtils::isDirectory(std::string(HALL_PACKAGE_DIR) + "/src/app/game"));
  // The existence check runs with the description already stored, so its false answer is given for
  // a game that is described but has no files yet.
  storeDescription();
  EXPECT_FALSE(catalogue.isGameExist(hall::RoomData::DVST));
}

TEST_F(SamplePackage, AGameRunInstallsTheChainWithMarkerProtocolAndTable) {
  storeDescription();
  auto run = hall::UpdateController::create(*ctx);
  // The run advances through frames, not inside this call: the next line drives clock and HTTP
  // until ended() reports true, and the progress is complete from then on.
  ASSERT_TRUE(run->updateGame(static_cast<int>(hall::RoomData::DVST), true));
  ASSERT_TRUE(testing::runFramesUntil(clock, ctx->http, [&] { return run->ended(); }));
  // back() on an empty vector is undefined, so this has to be an ASSERT.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), hall::UpdateController::kGameDone) << run->outcome();

  hall::RoomData catalogue(*ctx);
  EXPECT_TRUE(catalogue.isGameExist(hall::RoomData::DVST));
  EXPECT_TRUE(catalogue.isGameUp2Date(hall::RoomData::DVST));
  EXPECT_TRUE(catalogue.hasModuleMarker(kRoomController));
  // Both packages' files come from the update folder.
  const std::string upd = writable.path() + "upd/";
  // One layout and one picture of the game, and two pictures of the common package, must resolve
  // into the download folder. For example app/game/common/res/btn_leave.png is expected at
  // upd/src/app/game/common/res/btn_leave.png, which shows that the second link of the chain was
  // unpacked too.
  for (const char* name : {"app/game/DragonVsTiger/res/dvt_table.layout.json", "app/game/DragonVsTiger/res/dvt_table.png",
                           "app/game/common/res/btn_leave.png", "app/game/common/res/seat_plate.png"})
    EXPECT_EQ(ctx->files.fullPathForFilename(name), upd + "src/" + name);

  hall::Protocol protocol(ctx->files);
  // The protocol file is found through the same search paths, so this works only after the
  // install. The lookup that follows must use the same protocol id, here the one derived from 9.
  ASSERT_TRUE(protocol.loadGameProtocol(kProtocolFile, hall::Protocol::getGameProtocolId(9)));
  const hall::Descriptor* seat = protocol.getGameProtocal(hall::Protocol::getGameProtocolId(9), "CS_G2C_DVT_Seat_Nty");
  ASSERT_NE(seat, nullptr);
  std::set<std::string> fields;
  // Names are collected in a set, so the order of the rows and any further fields do not matter to
  // the check.
  for (const auto& row : seat->rows) fields.insert(row.name);
  for (const char* f : {"m_gameAtomTypeId", "m_accountId", "m_chairId", "m_nickName", "m_goldCoin"})
    EXPECT_TRUE(fields.count(f)) << f;
}

}  // namespace
}  // namespace devserver
