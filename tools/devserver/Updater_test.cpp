// The update downloader against the update world of the local web server:
// backup addresses, progress, MD5 checks and every kind of faulty answer.
#include "app/assetmgr/Updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/hall/base/util/Md5.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/LocalHttpServer.h"
#include "engine/testsupport/LocalTcpListener.h"
#include "engine/testsupport/PollHttp.h"
#include "engine/testsupport/TempDir.h"
#include "tools/devserver/HttpDevServer.h"

namespace {

using devserver::HttpDevServer;
using engine::FileUtils;
using hall::Updater;
using Kind = HttpDevServer::UpdateFault::Kind;
using RequestType = hall::UpdateConfig::RequestType;
using Status = hall::UpdateConfig::UpdateStatus;
using namespace std::chrono_literals;

// Fills n bytes by a fixed formula, so the content is the same on every run: i = 0, 1, 2, 3, 4
// gives a, h, o, v, c. As 7 and 26 share no factor, all 26 letters come up before the pattern
// repeats.
std::string bytesOf(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

class UpdaterTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the client goes before the server, and the server
  // before the folder it serves.
  engine::testing::TempDir world, local;
  HttpDevServer server;
  engine::HttpClient http;
  const std::string file = bytesOf(20000);

  // What one download reported.
  struct Run {
    // Every status in the order the callback gave it, so comparing the whole vector also proves
    // that nothing else was reported.
    std::vector<Status> statuses;
    std::vector<double> progress;
    std::unique_ptr<Updater> updater;
    // The last status decides: PROGRESS means the download is still going, anything else ends it.
    // Before the first callback the list is empty, which counts as not done.
    bool done() const {
      return !statuses.empty() && statuses.back() != Status::PROGRESS;
    }
  };

  void SetUp() override {
    put(world / "files/res/a.bin", file);
    put(world / "files/src/app/hall.zip", file);
    // The server puts its own address in place of {{server}} when it serves this file; the
    // description test below compares the result.
    put(world / "mobile/UpdateInfo.json", R"({"updateUrl": {"mainUrl": "{{server}}/main/"}})");
    server.serveUpdateWorld(world.path());
    ASSERT_TRUE(server.start()) << server.error();
  }
  static void put(const std::string& path, const std::string& bytes) {
    // The path needs a slash: what stands before the last one is created as the folder.
    FileUtils::createDirectories(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, bytes));
  }

  // Sets neither MD5 nor size; a test that wants the body checked adds them itself. Without a
  // backup, backurl stays at its default and there is only the main address to ask.
  Updater::Params params(const std::string& name, RequestType type, bool backup = true) {
    Updater::Params p;
    p.url = server.url(std::string(HttpDevServer::kMainBase) + name);
    if (backup) p.backurl = server.url(std::string(HttpDevServer::kBackupBase) + name);
    p.path = local / "out.upd";
    p.resType = p.tag.kind = type;
    // One second keeps the stall case short, since these tests run on the real clock.
    p.stallTimeout = 1s;
    return p;
  }
  // Takes the parameters by value, because it replaces their callback and then moves them into the
  // updater; a test can reuse its own copy. Statuses are appended, so each download needs a fresh
  // Run. The callback writes into r, which also owns the updater; the updater is declared last
  // there and so is destroyed before the vectors.
  Run& run(Run& r, Updater::Params p) {
    p.callback = [&r](Updater&, Status s, double progress) {
      r.statuses.push_back(s);
      if (s == Status::PROGRESS) r.progress.push_back(progress);
    };
    r.updater = std::make_unique<Updater>(http, std::move(p));
    EXPECT_TRUE(r.updater->doUpdate());
    // The transfer advances only while the client is polled. A timeout is recorded as a failure
    // but does not stop the caller, whose own checks then show how far it came.
    EXPECT_TRUE(engine::testing::pollUntil(http, [&] { return r.done(); }));
    return r;
  }
  std::size_t requests() const { return server.received().size(); }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.received()) out.push_back(r.path);
    return out;
  }
};

TEST_F(UpdaterTest, NotFoundWithoutABackupFailsAfterOneRequest) {
  engine::log::Capture quiet;
  Run r;
  run(r, params("res/missing.bin", RequestType::RES, /*backup=*/false));
  // Comparing the whole list shows that FAILED came exactly once, with no progress before it.
  EXPECT_EQ(r.statuses, std::vector<Status>{Status::FAILED});
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(r.updater->lastStatus(), 404);
  EXPECT_FALSE(FileUtils::isFile(local / "out.upd"));
}

TEST_F(UpdaterTest, AFailingMainGivesTheBackupsBody) {
  server.setUpdateFault("res/a.bin", {.kind = Kind::ServerError, .mainOnly = true});
  engine::log::Capture quiet;
  Run r;
  auto p = params("res/a.bin", RequestType::RES);
  // With MD5 and size set, success means that the backup's body passed both checks, not just that
  // some body arrived.
  p.md5 = hall::Md5::of(file);
  p.size = static_cast<std::int64_t>(file.size());
  run(r, p);
  EXPECT_EQ(r.statuses, std::vector<Status>{Status::SUCCESSED});
  // The server's record gives the order: the main address is asked first, the backup only after
  // its error.
  EXPECT_EQ(paths(), (std::vector<std::string>{"/main/res/a.bin", "/backup/res/a.bin"}));
  EXPECT_FALSE(r.updater->isMain());
  EXPECT_EQ(FileUtils::readFile(local / "out.upd"), file);
}

TEST_F(UpdaterTest, ProgressOnlyForZipsAndInstallersOfKnownSize) {
  for (RequestType type : {RequestType::ZIP, RequestType::APK}) {
    Run r;
    run(r, params("src/app/hall.zip", type));
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.statuses.back(), Status::SUCCESSED);
    EXPECT_DOUBLE_EQ(r.progress.back(), 100.0);
    for (double p : r.progress) EXPECT_TRUE(p >= 0 && p <= 100) << p;
  }
  for (RequestType type : {RequestType::FLIST, RequestType::RES, RequestType::UPDATEINFO}) {
    Run r;
    run(r, params("src/app/hall.zip", type));
    // The body is the same zip as above, but a list with SUCCESSED alone means that these kinds
    // reported no progress at all.
    EXPECT_EQ(r.statuses, std::vector<Status>{Status::SUCCESSED});
  }
  // A zip whose size is not announced reports nothing on the way (only the
  // whole once it is in).
  engine::testing::LocalHttpServer chunked([&](httplib::Server& s) {
    s.Get("/z.zip", [&](const httplib::Request&, httplib::Response& res) {
      // A chunked answer has no Content-Length, so the client cannot know the total. The 20000
      // bytes go out as four pieces of 4096 and one of 3616; the call at offset 20000 then ends
      // the body.
      res.set_chunked_content_provider("application/zip", [&](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= file.size()) {
          sink.done();
          return true;
        }
        return sink.write(file.data() + offset, std::min<std::size_t>(4096, file.size() - offset));
      });
    });
  });
  Run r;
  auto p = params("x", RequestType::ZIP, false);
  p.url = chunked.url("/z.zip");
  run(r, p);
  EXPECT_EQ(r.statuses.back(), Status::SUCCESSED);
  // Also holds when no progress was reported; any value other than 100 would mean that a share was
  // worked out without a known total.
  for (double v : r.progress) EXPECT_DOUBLE_EQ(v, 100.0);
}

TEST_F(UpdaterTest, EveryFaultEndsInFailedWithNothingStaged) {
  const std::vector<std::pair<const char*, HttpDevServer::UpdateFault>> faults = {
      {"404", {.kind = Kind::NotFound}},
      {"500", {.kind = Kind::ServerError}},
      {"truncated body", {.kind = Kind::Truncated}},
      {"altered bytes", {.kind = Kind::Altered}},
      {"stall after 1000 bytes", {.kind = Kind::Stall, .afterBytes = 1000}},
      {"reset after 100 bytes", {.kind = Kind::Reset, .afterBytes = 100}},
  };
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    // The faults of the previous case go first, so that each case meets only its own.
    server.clearUpdateFaults();
    server.setUpdateFault("res/a.bin", fault);  // on both addresses
    engine::log::Capture quiet;
    Run r;
    auto p = params("res/a.bin", RequestType::RES);
    // Altered bytes can only be told by comparing digests, so the case needs the expected MD5.
    p.md5 = hall::Md5::of(file);
    p.size = static_cast<std::int64_t>(file.size());
    run(r, p);
    EXPECT_EQ(r.statuses, std::vector<Status>{Status::FAILED});
    // One try for each address: the fault strikes both, so the backup cannot rescue the download.
    EXPECT_EQ(r.updater->tries(), 2);
    EXPECT_FALSE(FileUtils::isFile(local / "out.upd"));
    // The temporary file beside the target must be gone too, or a failed download would leave a
    // partial body behind.
    EXPECT_FALSE(FileUtils::isFile(local / "out.upd.tmp"));
  }
}

TEST_F(UpdaterTest, AFileLongerThanItsManifestSaysIsCutOff) {
  put(world / "files/res/long.bin", file + "trailing bytes");
  engine::log::Capture quiet;
  Run r;
  auto p = params("res/long.bin", RequestType::RES, false);
  // The manifest size is 20000 while the served file has 20014 bytes. No MD5 is set, so the length
  // alone must cause the failure.
  p.size = static_cast<std::int64_t>(file.size());
  run(r, p);
  EXPECT_EQ(r.statuses, std::vector<Status>{Status::FAILED});
  EXPECT_EQ(r.updater->failure(), Updater::Failure::Size);
  EXPECT_FALSE(FileUtils::isFile(local / "out.upd"));
}

TEST_F(UpdaterTest, ASlowAnswerCompletes) {
  server.setUpdateFault("res/a.bin", {.kind = Kind::Slow});
  Run r;
  auto p = params("res/a.bin", RequestType::RES, false);
  p.md5 = hall::Md5::of(file);
  // The real stall limit: a loaded machine may hold the server thread for a
  // second, which is slow, not stalled.
  p.stallTimeout = 30s;
  run(r, p);
  EXPECT_EQ(r.statuses, std::vector<Status>{Status::SUCCESSED});
  EXPECT_EQ(FileUtils::readFile(local / "out.upd"), file);
}

TEST_F(UpdaterTest, TheDescriptionNamesTheServerAndAFaultCanStrikeOnce) {
  // The fault is used up by the first request. There is no backup here, since it would answer
  // within the first run and hide the failure.
  server.setUpdateFault("mobile/UpdateInfo.json", {.kind = Kind::ServerError, .once = true});
  engine::log::Capture quiet;
  Run first, second;
  auto p = params("x", RequestType::UPDATEINFO, false);
  p.url = server.url(std::string(HttpDevServer::kDescriptionPath));
  run(first, p);
  EXPECT_EQ(first.statuses.back(), Status::FAILED);
  run(second, p);
  EXPECT_EQ(second.statuses, std::vector<Status>{Status::SUCCESSED});
  EXPECT_EQ(FileUtils::readFile(local / "out.upd"), R"({"updateUrl": {"mainUrl": ")" + server.url() + R"(/main/"}})");
}

// The defaults on a manual clock: ten seconds to connect (the TLS handshake
// included), then at least 1 KiB a second over every 30 s.
TEST(UpdaterDefaults, TheConnectLimitIsTenSeconds) {
  // The TCP connection succeeds but TLS never completes, which shows that the connect limit covers
  // the handshake as well.
  engine::testing::LocalTcpListener mute;  // takes the connection, never answers the handshake
  engine::ManualClock clock;
  engine::HttpClient http(clock);
  engine::testing::TempDir dir;
  std::vector<Status> statuses;
  Updater u(http, {.url = "https://127.0.0.1:" + std::to_string(mute.port()) + "/a.bin",
                   .path = dir / "a.bin",
                   .callback = [&](Updater&, Status s, double) { statuses.push_back(s); }});
  ASSERT_TRUE(u.doUpdate());
  http.poll();
  // The accepted connection has to stay open to the end of the test; closing it would fail the
  // download early for another reason.
  auto peer = mute.accept();
  ASSERT_TRUE(peer.valid());
  // Short real waits let the client notice that TCP is connected and begin the handshake before
  // the manual clock moves.
  for (int i = 0; i < 3; ++i) {
    http.wait(5ms);
    http.poll();
  }
  // 9.9 s is just inside the limit; the further 0.2 s makes 10.1 s and crosses it.
  clock.advance(9.9);
  http.poll();
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(u.running());
  engine::log::Capture quiet;
  clock.advance(0.2);
  http.poll();
  EXPECT_EQ(statuses, std::vector<Status>{Status::FAILED});
  EXPECT_EQ(u.failure(), Updater::Failure::NoAnswer);
}

TEST(UpdaterDefaults, FourBytesASecondFailAfterThirtySeconds) {
  // Each permit releases four bytes. It is atomic because the test thread raises it while the
  // server's thread reads it.
  std::atomic<std::size_t> permits{0};
  engine::testing::LocalHttpServer* self = nullptr;
  engine::testing::LocalHttpServer trickle([&](httplib::Server& s) {
    s.Get("/a.bin", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(4000, "application/octet-stream", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // With one permit, offset 0 is sent and offset 4 waits, as 1 * 4 <= 4. The wait also
        // watches stopping(), so that shutting the server down does not hang on a body that never
        // ends.
        while (permits * 4 <= offset)
          if (self->stopping()) return false;
          else std::this_thread::sleep_for(1ms);
        return sink.write("abcd", 4);
      });
    });
  });
  // The handler needs the server object, which exists only after its constructor returns; the
  // pointer is set before the first request.
  self = &trickle;
  engine::ManualClock clock;
  engine::HttpClient http(clock);
  engine::testing::TempDir dir;
  std::vector<Status> statuses;
  std::int64_t received = 0;
  Updater u(http, {.url = trickle.url("/a.bin"),
                   .path = dir / "a.bin",
                   .size = 4000,
                   .callback = [&](Updater&, Status s, double) { statuses.push_back(s); },
                   .onTransfer = [&](std::int64_t now, std::int64_t) { received = now; }});
  ASSERT_TRUE(u.doUpdate());
  engine::log::Capture quiet;
  int failedAt = 0;
  for (int second = 1; second <= 40 && !failedAt; ++second) {
    ++permits;
    // The four bytes must have been counted before the clock moves, so that each simulated second
    // holds exactly its own share.
    ASSERT_TRUE(engine::testing::pollUntil(http, [&] { return received == static_cast<std::int64_t>(permits * 4); }));
    clock.advance(1.0);
    http.poll();
    if (!statuses.empty()) failedAt = second;
  }
  // By then 120 bytes have come, against the 30720 that 1 KiB a second asks for. Failing neither
  // earlier nor later shows that a full 30 s window is judged.
  EXPECT_EQ(failedAt, 30);
  EXPECT_EQ(statuses, std::vector<Status>{Status::FAILED});
  EXPECT_FALSE(FileUtils::isFile(dir / "a.bin"));
}

}  // namespace
