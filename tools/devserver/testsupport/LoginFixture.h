#pragma once
// A client with its login controller against the local login and hall
// servers: the application context on a manual clock, the network core,
// the login world on a state file, a scene that counts failure alerts, and
// a record of the login broadcasts and toasts.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "app/StartupServices.h"
#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/testsupport/CatalogueProtocol.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/message/LoginController.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testsupport/TempDir.h"
#include "native/NativeBridge.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/LoginWorld.h"
#include "tools/devserver/testsupport/Settle.h"

namespace hall::testing {

// A loopback port that nothing listens on.
inline std::uint16_t closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

struct CountingScene : LoginSceneHooks {
  int fails = 0, successes = 0;
  void onLoginFail() override { ++fails; }
  void loginSuccess() override { ++successes; }
};

class LoginFixture : public ::testing::Test {
 protected:
  static constexpr const char* kOfficial = "1020001001";
  static constexpr const char* kThird = "1020002001";

  // A login step may wait this long on the manual clock: loopback answers
  // take real time, and a loaded machine must not turn them into time-outs.
  static constexpr double kStepTimeout = 60;

  LoginFixture() {
    EXPECT_TRUE(server.start()) << server.error();
    engine::Value settings = engine::Value::record({{"stepTimeoutSeconds", kStepTimeout}});
    EXPECT_TRUE(engine::FileUtils::createDirectories(dir / "settings/app/config"));
    EXPECT_TRUE(engine::FileUtils::writeFileAtomic(dir / "settings/app/config/login.json", settings.dump()));
    world = std::make_unique<devserver::LoginWorld>(server, devserver::LoginWorld::Options{dir / "login-state.json"});
  }
  ~LoginFixture() override {
    closeClient();
    server.stop();
  }

  // A client process: a context over the writable folder, a controller.
  void openClient(const std::string& channel = kOfficial) {
    closeClient();
    ctx = makeBridge ? std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "writable/"), makeBridge())
                     : std::make_unique<AppContext>(engine::FileUtils(HALL_PACKAGE_DIR, dir / "writable/"));
    ctx->files.setSearchPaths({dir / "settings/", std::string(HALL_PACKAGE_DIR) + "/res/"});
    ctx->director = &director;
    ctx->conf.CHANNEL_ID = channel;
    ctx->conf.LOGIN_SERVER_IP = "127.0.0.1";
    ctx->conf.LOGIN_SERVER_PORT = std::to_string(server.login().port());
    ctx->toast = [this](std::string_view text) { toasts.emplace_back(text); };
    ctx->network = std::make_unique<NetworkCore>(director, ctx->files, ctx->conf, ctx->bus);
    // What the start-up makes before the first login scene.
    StartupServices::beforeStart(*ctx);
    StartupServices::beforeLoginScene(*ctx);
    busOwner = std::make_unique<MsgOwner>();
    for (std::string_view name : {MSG_ROMOVE_LOADING, MSG_ADD_LOADING, MSG_ACCOUNT_FROZEN, MSG_ACCOUNT_UNNORMAL,
                                  MSG_TIME_OUT_NOTICE, MSG_SHOW_ERROR_TIPS, MSG_RE_CREATE_VISITOR,
                                  MSG_LOGIN_ERROR_CLOSE_GAME, MSG_RE_BIND_WX, MSG_MAINTANENCE_INFO,
                                  MSG_CHECK_SERVER_STATUS, MSG_LOGIN_LOBBY_ASK, MSG_KICK_OTHER_TIPS,
                                  MSG_RECONNECT_LOBBY_SERVER, MSG_FUNCSWITCH_UPDATE, MSG_KICK_NOTIVICE,
                                  MSG_KICKPLAY_MAINTANENCE, MSG_SHOW_MAIL_RED, MSG_SEND_YZM_ASK,
                                  MSG_CREAT_PHONE_ACCOUNT, MSG_CREAT_NAME_ACCOUNT, MSG_BECOME_REGULAR_ACCOUNT,
                                  MSG_PLAYER_UPDATE_SUCCESS})
      ctx->bus.addMsgCallBack(*busOwner, name, [this](std::string_view n, const MsgArgs& args) {
        heard.emplace_back(n, args.empty() ? engine::Value() : args[0]);
      });
    scene = std::make_shared<CountingScene>();
    ctx->loginController = std::make_shared<LoginController>(*ctx, scene);
    ctl().setWebConnectFailed(false);
  }
  void closeClient() {
    busOwner.reset();
    if (ctx) ctx->loginController.reset();
    ctx.reset();
    heard.clear();
    toasts.clear();
  }
  LoginController& ctl() { return *ctx->loginController; }

  // Frames on the manual clock; between them the servers and the web
  // client settle.
  bool pumpUntil(const std::function<bool()>& done, int frames = 1000) {
    for (int i = 0; i < frames && !done(); ++i) {
      clock.advance(0.1);
      settle();
    }
    return done();
  }
  void pumpFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) {
      clock.advance(0.1);
      settle();
    }
  }
  void settle() {
    devserver::testing::Peers p = peers;
    p.servers.push_back(&server);
    if (ctx) p.addClientsOf(*ctx);
    (void)p.settle();
  }
  bool hallUp() { return ctx->network->connections().isConnectSvr("LOBBY_SERVER") == true; }
  bool loginUp() { return ctx->network->connections().isConnectSvr("LOGIN_SERVER") == true; }
  std::size_t count(std::string_view name) const {
    std::size_t n = 0;
    for (const auto& [h, v] : heard) n += h == name;
    return n;
  }
  // Logs in the given account by the SRP-6 road once the login connection
  // is up, whatever the stored type says.
  void loginAccountOnConnect(const std::string& name, const std::string& pw) {
    ctl().onNextLoginConnect([this, name, pw] {
      ctl().setPassword(pw);
      ctl().loginAccount(name);
    });
    ctl().login();
  }

  // The phone of the next client; none: the desktop's.
  std::function<std::unique_ptr<native::NativeBridge>()> makeBridge;
  // Web servers whose held requests the clock may run past (peers.add(web)).
  devserver::testing::Peers peers;

  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::ManualClock clock;
  engine::Director director{clock};
  CatalogueProtocol catalogue;
  devserver::DevServer server{catalogue.protocol()};
  std::unique_ptr<devserver::LoginWorld> world;
  std::unique_ptr<AppContext> ctx;
  std::shared_ptr<CountingScene> scene;
  std::vector<std::pair<std::string, engine::Value>> heard;
  std::vector<std::string> toasts;
  std::unique_ptr<MsgOwner> busOwner;
};

}  // namespace hall::testing
