// hall_devserver: the login, hall and game servers on 127.0.0.1, serving
// the default world until interrupted. See README.md.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/platform/FileUtils.h"
#include "tools/devserver/BankWorld.h"
#include "tools/devserver/CloudKeyWorld.h"
#include "tools/devserver/BulletinWorld.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/GameWorld.h"
#include "tools/devserver/HallPushes.h"
#include "tools/devserver/HttpDevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/MailWorld.h"
#include "tools/devserver/RankWorld.h"
#include "tools/devserver/RebateWorld.h"
#include "tools/devserver/RechargeWorld.h"
#include "tools/devserver/SceneWorld.h"
#include "tools/devserver/ShareWorld.h"
#include "tools/devserver/SlowUpdateWorld.h"
#include "tools/devserver/UserCenterWorld.h"

namespace {

// SIGINT and SIGTERM, blocked in every thread and taken by the main thread
// with sigwait: a process signal may be delivered to any thread, and a
// server thread taking it would leave the main thread waiting for ever.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Where the accounts live unless --state names a file ("" keeps them in
// memory): one place per user, as a real server keeps its players, so the
// client's stored guest is known however the servers were started.
std::string defaultStatePath() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::string(data) + "/hall_devserver/login-state.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/hall_devserver/login-state.json";
  return {};
}

int usage() {
  std::cerr << "usage: hall_devserver [--login-port N] [--hall-port N] [--game-port N] [--http-port N] [--res DIR] [--state FILE] [--update-dir DIR | --slow-world DIR] [--game-world DIR]\n";
  return 2;
}

bool parsePort(const char* text, std::uint16_t& port) {
  auto v = engine::parseWholeNumber<std::uint16_t>(text);
  if (v) port = *v;
  return v.has_value();
}

}  // namespace

constexpr std::string_view kSampleProtocol = "app/game/DragonVsTiger/src/dragonVsTigerGame/DragonVsTigerProtocol";
constexpr std::string_view kSampleSeat = "CS_G2C_DVT_Seat_Nty";

int main(int argc, char** argv) {
  // Before any thread starts, so that all of them inherit the mask.
  const sigset_t stops = stopSignals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  devserver::DevServer::Options options;
  options.loginPort = 9000;  // the shipped endpoint settings name these two
  options.hallPort = 17002;
  options.gamePort = 17003;
  devserver::HttpDevServer::Options httpOptions;
  httpOptions.port = 9080;
  std::string res = std::string(HALL_PACKAGE_DIR) + "/res/";
  std::string updateDir, slowWorld, gameWorld;
  devserver::LoginWorld::Options loginOptions;
  loginOptions.statePath = defaultStatePath();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    bool ok = true;
    if (arg == "--login-port") ok = parsePort(value, options.loginPort);
    else if (arg == "--hall-port") ok = parsePort(value, options.hallPort);
    else if (arg == "--game-port") ok = parsePort(value, options.gamePort);
    else if (arg == "--http-port") ok = parsePort(value, httpOptions.port);
    else if (arg == "--res") res = std::string(value) + "/";
    else if (arg == "--update-dir") updateDir = value;
    else if (arg == "--slow-world") slowWorld = value;
    else if (arg == "--game-world") gameWorld = value;
    else if (arg == "--state") loginOptions.statePath = value;
    else ok = false;
    if (!ok) return usage();
  }

  std::mutex outMutex;
  options.log = [&outMutex](const std::string& line) {
    std::lock_guard lock(outMutex);
    std::cout << line << std::endl;
  };
  // The codec's own lines would interleave with the server thread's.
  engine::log::setConsoleEnabled(false);

  engine::FileUtils files(res, "/tmp/hall_devserver/");
  files.setSearchPaths({res});
  hall::Protocol protocol(files);
  // A damaged catalogue still serves what loaded; an empty one serves nothing.
  if (!protocol.loadStartup()) std::cerr << "the message catalogue under " << res << " is not whole\n";
  if (protocol.descriptorCount() == 0) {
    std::cerr << "no message catalogue under " << res << "\n";
    return 1;
  }
  // The dragon-tiger sample's seat message, from the package the web side
  // serves (games/).
  files.addSearchPath(std::string(HALL_PACKAGE_DIR) + "/games/src/");
  const bool sampleSeat = protocol.loadProtocolTemp(kSampleProtocol) && protocol.getCmdId(kSampleSeat);

  if (!loginOptions.statePath.empty()) {
    std::filesystem::path parent = std::filesystem::path(loginOptions.statePath).parent_path();
    if (!parent.empty() && !engine::FileUtils::createDirectories(parent.string())) {
      std::cerr << "cannot make the folder of the state file " << loginOptions.statePath << "\n";
      return 1;
    }
  }

  devserver::DevServer server(protocol, options);
  if (!server.start()) {
    std::cerr << server.error() << "\n";
    return 1;
  }
  devserver::LoginWorld loginWorld(server, loginOptions);
  options.log("state " + (loginOptions.statePath.empty() ? std::string("in memory") : loginOptions.statePath));
  devserver::CloudKeys::install(server.hall());
  devserver::ShareWorld shareWorld(server);
  devserver::RankWorld rankWorld(server);
  devserver::BankWorld bankWorld(server, loginWorld);
  devserver::UserCenterWorld userCenterWorld(server);
  // Entering rooms: the scene relay, the game server and the last-game push.
  devserver::SceneWorld sceneWorld(server);
  loginWorld.setAfterHallLogin([&sceneWorld](std::int64_t accountId) {
    auto frames = sceneWorld.lastGameFor(accountId);
    for (auto& frame : devserver::bulletins::afterHallLogin()) frames.push_back(std::move(frame));
    return frames;
  });
  devserver::MailWorld mailWorld(server);
  devserver::RebateWorld rebateWorld(server);
  if (sampleSeat)
    sceneWorld.setSeatMessage(std::string(kSampleSeat), engine::Value::record({{"m_gameAtomTypeId", 151001},
                                                                              {"m_chairId", 1},
                                                                              {"m_nickName", "开发玩家"},
                                                                              {"m_goldCoin", 12345}}));
  httpOptions.log = options.log;
  devserver::HttpDevServer http(httpOptions);
  devserver::RechargeWorld rechargeWorld(server, http, loginWorld);
  if (!gameWorld.empty()) {
    // The source tree as installed, with the sample games beside it.
    devserver::GameWorld world(HALL_PACKAGE_DIR, gameWorld);
    for (auto& p : devserver::GameWorld::sample()) world.add(std::move(p));
    std::string error;
    if (!world.publish(error)) {
      std::cerr << error << "\n";
      return 1;
    }
    updateDir = gameWorld;
  }
  if (!updateDir.empty()) http.serveUpdateWorld(updateDir);
  if (!slowWorld.empty()) {
    std::string error;
    if (!devserver::SlowWorld::publish(HALL_PACKAGE_DIR, slowWorld, error)) {
      std::cerr << "slow world: " << error << "\n";
      return 1;
    }
    http.serveUpdateWorld(slowWorld);
    http.setUpdatePace(devserver::SlowWorld::kPace);
  }
  // A developer pushes kicks and notices, or breaks the hall connection:
  // curl 'http://127.0.0.1:9080/dev/hall?do=kick+2'
  http.setControl([&server, &loginWorld, &rankWorld, &mailWorld, &rebateWorld](std::string_view line) {
    if (auto said = rankWorld.command(line)) return *said;
    if (auto said = mailWorld.command(line)) return *said;
    if (auto said = rebateWorld.command(line)) return *said;
    return devserver::hallPushes::command(server.hall(), loginWorld, line);
  });
  if (!http.start()) {
    std::cerr << http.error() << "\n";
    return 1;
  }
  shareWorld.serveQrCodes(http);
  options.log("ready");
  int taken = 0;
  sigwait(&stops, &taken);
  http.stop();
  server.stop();
  return 0;
}
