/*
 * Exercises the scripted servers in two ways: in process, with the client's connection manager
 * pumped on the test's thread, and as a separate program reached over a raw socket. The fixture
 * cases add a rule, connect, send and then pump until the decoded answers are in messages. The
 * server answers from its own thread, so a check that nothing more arrives first waits for the
 * server and then ticks the client. The program cases fork the built executable, read its output
 * up to "ready" and take the port and the state location from those lines.
 */
#include "tools/devserver/DevServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "tools/devserver/testsupport/ServerClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/LocalTcpListener.h"
#include "engine/testsupport/TempDir.h"

namespace devserver {
namespace {

using engine::Value;

// A client on the test's thread, as the program would use it.
class DevServerTest : public testing::ServerClient {
 protected:
  // Zero connects to the hall and pumps until the link is up; a nonzero id goes to the game server
  // and returns without waiting. A failed ASSERT leaves only this helper, and the calling test
  // carries on.
  void connect(std::int64_t game = 0) {
    if (game) {
      ASSERT_TRUE(manager.connect2GameServer(game, "127.0.0.1", server.game().port()));
    } else {
      ASSERT_TRUE(manager.connect2Server("LOBBY_SERVER", "127.0.0.1", server.hall().port()));
      ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOBBY_SERVER") == true; }));
    }
  }
  // count is the total since the test began, not the number of further messages.
  bool pumpFor(std::size_t count) {
    return net.pumpUntil([&] { return messages.size() >= count; });
  }

};

TEST_F(DevServerTest, DefaultWorldAnswersTheHeartbeat) {
  connect();
  manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq");
  ASSERT_TRUE(pumpFor(1));
  EXPECT_EQ(messages[0].first, "CS_H2C_PingAck");
  EXPECT_GT(messages[0].second["m_nTimestamp"].asInt(), 1600000000);
}

TEST_F(DevServerTest, ReplyThenSilenceLeavesLaterRequestsUnanswered) {
  // Actions run in order, so the reply goes out before the silence begins. A silent server still
  // records, which is what lets the second ping be waited for below.
  server.hall().on("CS_C2H_PingReq").reply("CS_H2C_PingAck", Value::record({{"m_nTimestamp", 1}})).goSilent();
  connect();
  manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq");
  ASSERT_TRUE(pumpFor(1));
  manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq");
  // nth counts from 0, so 1 means the second ping.
  ASSERT_TRUE(server.hall().waitFor("CS_C2H_PingReq", 2000, 1));
  ASSERT_TRUE(server.waitIdle());  // anything it would answer is on its way
  // The client must read its socket before the count means anything; otherwise it could stay at 1
  // just because nothing was taken in.
  net.tick(5);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].second["m_nTimestamp"].asInt(), 1);
}

TEST_F(DevServerTest, OnceRuleAnswersOnceThenTheOlderRuleAgain) {
  // The newest rule is tried first, so this hides the default ping answer until once() has used it
  // up; the second ping then falls through to the default world.
  server.hall().on("CS_C2H_PingReq").reply("CS_H2C_PingAck", Value::record({{"m_nTimestamp", 7}})).once();
  connect();
  manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq");
  ASSERT_TRUE(pumpFor(1));
  manager.send2Server("LOBBY_SERVER", "CS_C2H_PingReq");
  ASSERT_TRUE(pumpFor(2));
  EXPECT_EQ(messages[0].second["m_nTimestamp"].asInt(), 7);
  EXPECT_NE(messages[1].second["m_nTimestamp"].asInt(), 7);
}

TEST_F(DevServerTest, FrameCutInPiecesArrivesWhole) {
  // Cuts at 2 and 9 give three writes: bytes 0-1, bytes 2-8 and the rest. The first cut splits the
  // four-byte length word, the second falls one byte past the eight bytes of length and id.
  server.game().onConnect().pieces("CS_H2C_PingAck", Value::record({{"m_nTimestamp", 9}}), {2, 9}, 60);
  connect(4);
  ASSERT_TRUE(pumpFor(1));
  net.tick(10);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].second["m_nTimestamp"].asInt(), 9);
}

TEST_F(DevServerTest, PushReachesEveryClientOfThatServer) {
  connect();
  // The client can see its connection up before the server's thread has accepted it, and push
  // reaches only clients the server already holds.
  ASSERT_TRUE(server.hall().waitForConnected(1));
  server.hall().push("CS_H2C_PingAck", Value::record({{"m_nTimestamp", 5}}));
  ASSERT_TRUE(pumpFor(1));
  EXPECT_EQ(messages[0].second["m_nTimestamp"].asInt(), 5);
}

TEST_F(DevServerTest, CloseAfterDelayEndsTheClientsConnection) {
  // The delay leaves the client time to see the link up. Waiting for true and then false proves a
  // real close, not the state before connecting.
  server.login().onConnect().delay(50).close();
  ASSERT_TRUE(manager.connect2Server("LOGIN_SERVER", "127.0.0.1", server.login().port()));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOGIN_SERVER") == true; }));
  ASSERT_TRUE(net.pumpUntil([&] { return manager.isConnectSvr("LOGIN_SERVER") == false; }));
  EXPECT_EQ(server.login().accepted(), 1);
}

// The program as a child process, its output read until "ready".
struct Program {
  // -1 means there is no child to stop: the pipe or fork failed, or stop() has already run.
  pid_t pid = -1;
  int out = -1;
  std::string text;

  // env: NAME=VALUE pairs set in the child; a pair with an empty value unsets.
  Program(const std::vector<std::pair<std::string, std::string>>& env, std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      for (const auto& [name, value] : env) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
      }
      std::string exe = std::string(HALL_TEST_BUILD_DIR) + "/tools/devserver/hall_devserver";
      std::vector<std::string> all = {exe, "--login-port", "0", "--hall-port", "0", "--game-port", "0",
                                      "--http-port", "0"};
      all.insert(all.end(), args.begin(), args.end());
      // The pointers lead into the strings of all, which must not change before execv; execv needs
      // the closing null.
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // With the parent's write end closed, a child that dies early shows up as end of file and ends
    // the loop below.
    out = fds[0];
    // At most 100 rounds of up to 100 ms each, about 10 seconds if the child stays quiet.
    for (int i = 0; i < 100 && text.find("ready\n") == std::string::npos; ++i) {
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  // The exit status after SIGTERM.
  int stop() {
    // Makes a second call harmless, so the destructor can follow an explicit stop(). The result is
    // the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out);
    pid = -1;
    return status;
  }
  ~Program() { stop(); }
};

// The program alone, as the README runs it, spoken to with a raw socket.
TEST(DevServerProgram, AnswersABarePingFrame) {
  engine::testing::TempDir data;
  Program program({{"XDG_DATA_HOME", data.path()}}, {});
  ASSERT_GT(program.pid, 0);
  const std::string& text = program.text;
  int hallPort = 0;
  if (auto at = text.find("hall 127.0.0.1:"); at != std::string::npos) hallPort = std::atoi(text.c_str() + at + 15);
  ASSERT_GT(hallPort, 0) << text;

  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(hallPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  engine::testing::TcpPeer peer(fd);
  // The little-endian length 4 counts only what follows it, here the id 0x2B35 (11061). The
  // explicit size 8 keeps the zero bytes in the string.
  ASSERT_TRUE(peer.sendAll(std::string("\x04\x00\x00\x00\x35\x2B\x00\x00", 8)));
  std::string answer;
  for (int i = 0; i < 20 && answer.size() < 8; ++i) answer += peer.readSome(200);
  ASSERT_GE(answer.size(), 8u);
  // CS_H2C_PingAck, id 11062.
  EXPECT_EQ(answer.substr(4, 4), std::string("\x36\x2B\x00\x00", 4));
  // Reads just the low byte of the length word, which is enough for an answer under 256 bytes.
  EXPECT_EQ(answer.size(), 4 + static_cast<std::size_t>(static_cast<unsigned char>(answer[0])));

  int status = program.stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Accounts are kept by default, per user, wherever the program is started.
TEST(DevServerProgram, KeepsItsAccountsInTheUsersDataFolderUnlessTold) {
  engine::testing::TempDir home, data, own;
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    std::string file;  // "" in memory
  } rows[] = {
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", data.path()}, {"HOME", home.path()}}, {},
       data.path() + "/hall_devserver/login-state.json"},
      {"HOME alone", {{"XDG_DATA_HOME", ""}, {"HOME", home.path()}}, {},
       home.path() + "/.local/share/hall_devserver/login-state.json"},
      {"--state FILE", {{"XDG_DATA_HOME", data.path()}}, {"--state", own.path() + "/s.json"}, own.path() + "/s.json"},
      {"--state \"\"", {{"XDG_DATA_HOME", own.path() + "/none"}}, {"--state", ""}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Program program(row.env, row.args);
    ASSERT_NE(program.text.find("ready\n"), std::string::npos) << program.text;
    if (row.file.empty()) {
      EXPECT_NE(program.text.find("state in memory\n"), std::string::npos) << program.text;
      // XDG_DATA_HOME pointed at this folder, so its absence shows that nothing was written there.
      EXPECT_FALSE(std::filesystem::exists(own.path() + "/none"));
    } else {
      EXPECT_NE(program.text.find("state " + row.file + "\n"), std::string::npos) << program.text;
      auto state = engine::FileUtils::readFile(row.file);
      ASSERT_TRUE(state);
      EXPECT_NE(state->find("\"dev01\""), std::string::npos) << "the seeded account is kept";
    }
    program.stop();
  }
}

}  // namespace
}  // namespace devserver
