/*
 * Runs HttpUtil against a real HTTP server in the same process. Some handlers note the request in
 * Seen on the server's thread, while the test thread drives the client by polling, which is when
 * the Recorder's callback stores the events. A typical test sends, polls until an event other than
 * progress has arrived, and then compares both sides. Time-outs, body caps, cancelling and
 * destruction from within a callback use the same server, and a last test reads settings without
 * it.
 */
#include "app/hall/base/network/HttpUtil.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/testsupport/PollHttp.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/testsupport/LocalHttpServer.h"

using engine::Value;
using engine::testing::LocalHttpServer;
using hall::HttpEvent;
using hall::HttpSettings;
using hall::HttpUtil;
using namespace std::chrono_literals;

namespace {

// What the server saw of the last request; written on its thread.
struct Seen {
  // Handlers run on the server's thread, so record() writes the fields below under this lock.
  std::mutex m;
  std::string method, target, query, body, contentType;

  void record(const httplib::Request& req) {
    std::lock_guard lock(m);
    method = req.method;
    target = req.target;
    query = req.has_param("gameId") ? req.get_param_value("gameId") : "<none>";
    body = req.body;
    contentType = req.get_header_value("Content-Type");
  }
};

// One event as the callback received it.
struct Got {
  std::int64_t tag;
  std::string name;
  long status;
  std::string text;
  int errorCode;
  std::int64_t downloaded, total;
};

struct Recorder {
  std::vector<Got> events;
  HttpUtil::Callback callback() {
    // The lambda points at this Recorder, which must therefore outlive the request it was given
    // to.
    return [this](std::int64_t tag, const HttpEvent& e) {
      events.push_back({tag, std::string(e.name), e.status, e.text, e.errorCode, e.downloaded, e.total});
    };
  }
  // Progress is the only event that others follow, so any other name at the end means the request
  // is over.
  bool finished() const { return !events.empty() && events.back().name != HttpEvent::kProgress; }
  const Got& last() const { return events.back(); }
};

using engine::testing::pollUntil;

// 512 MiB, 2048 times the default body cap of 256 KiB.
constexpr std::size_t kHuge = std::size_t{512} << 20;

// Resident bytes of this process now.
std::int64_t residentBytes() {
  // The first two numbers of statm are the total and the resident size in pages, hence the
  // multiplication by the page size. Linux only.
  std::ifstream statm("/proc/self/statm");
  std::int64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

struct HttpUtilTest : ::testing::Test {
  // Declared before the server and so destroyed after it, because the handlers write here.
  Seen seen;
  LocalHttpServer server{[this](httplib::Server& s) {
    s.Get("/api/NoticeMaintenance/GetMaintainingStateByGameId", [this](const httplib::Request& req, httplib::Response& res) {
      seen.record(req);
      res.set_content(R"({"CurrentStatus":0})", "application/json");
    });
    s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      seen.record(req);
      res.set_content(R"({"code":0,"data":"http://pay/x"})", "application/json");
    });
    s.Post("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    s.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      // Holds the answer back until the server stops, so a client sees only silence and its own
      // time-out or cancel must end the request.
      server.holdUntilStopping();
      res.set_content("late", "text/plain");
    });
    s.Get("/large", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4 * 1024 * 1024, 'x'), "application/octet-stream");
    });
    // 512 MiB made as it is sent, announced or not.
    for (const char* path : {"/api/ConfigManage/Find", "/announced"}) {
      const bool announced = std::string_view(path) == "/announced";
      s.Post(path, [announced](const httplib::Request&, httplib::Response& res) {
        // One 64 KiB chunk is sent again and again, so the server's side, in the same process,
        // adds little to the memory being measured.
        auto chunk = std::make_shared<std::string>(64 * 1024, ' ');
        auto send = [chunk](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= kHuge) return false;
          return sink.write(chunk->data(), chunk->size());
        };
        // With a length the client can tell the size from the headers; the chunked form gives
        // none, so the cap has to act on the bytes that arrive.
        if (announced)
          res.set_content_provider(kHuge, "application/json",
                                   [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
        else
          res.set_chunked_content_provider("application/json", send);
      });
    }
  }};
  engine::HttpClient client;
  Recorder rec;

  void SetUp() override { ASSERT_TRUE(server.valid()); }
};

TEST_F(HttpUtilTest, GetSendsTheJsonValueAsTheNamedQueryParameter) {
  HttpUtil http(client, server.url("/api/NoticeMaintenance/GetMaintainingStateByGameId"));
  http.setTag(7);
  ASSERT_TRUE(http.get("gameId", Value(0), rec.callback()));
  EXPECT_EQ(http.url(), server.url("/api/NoticeMaintenance/GetMaintainingStateByGameId") + "?gameId=0");
  EXPECT_FALSE(http.getErrorCode().has_value());  // still running

  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.query, "0");
  EXPECT_EQ(rec.last().name, "completed");
  EXPECT_EQ(rec.last().tag, 7);
  EXPECT_EQ(rec.last().status, 200);
  EXPECT_EQ(rec.last().text, R"({"CurrentStatus":0})");
  EXPECT_EQ(http.getErrorCode(), 0);
}

TEST_F(HttpUtilTest, GetEncodesARecordSoTheServerReadsTheSameJson) {
  HttpUtil http(client, server.url("/api/NoticeMaintenance/GetMaintainingStateByGameId"));
  // Sent bare, the & in the value would end the gameId parameter early, so a match shows that the
  // JSON was encoded.
  Value params = Value::record({{"a", "x&y=z"}, {"n", 1}});
  ASSERT_TRUE(http.get("gameId", params, rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(seen.query, R"({"a":"x&y=z","n":1})");
}

TEST_F(HttpUtilTest, PostSendsTheJsonBodyWithItsContentType) {
  HttpUtil http(client, server.url("/echo"));
  Value params = Value::record({{"authType", 2}, {"authInfo", Value::record({{"code", "c0de"}})}, {"channelKey", "k"}});
  ASSERT_TRUE(http.post(params, rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, R"({"authType":2,"authInfo":{"code":"c0de"},"channelKey":"k"})");
  EXPECT_EQ(seen.contentType, "application/json");
  EXPECT_EQ(rec.last().name, "completed");
  EXPECT_EQ(rec.last().text, R"({"code":0,"data":"http://pay/x"})");
  EXPECT_EQ(http.url(), server.url("/echo"));
}

TEST_F(HttpUtilTest, EncryptedPostBodyIsOneJsonString) {
  // A readable wrapper takes the place of real encryption, so the body shows exactly what was
  // wrapped: RSA({"a":1}), then quoted and escaped as a JSON string.
  HttpUtil http(client, server.url("/echo"), {}, [](std::string_view text) {
    return std::optional<std::string>("RSA(" + std::string(text) + ")");
  });
  ASSERT_TRUE(http.post(Value::record({{"a", 1}}), rec.callback(), true));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(seen.body, R"x("RSA({\"a\":1})")x");
}

TEST_F(HttpUtilTest, EncryptionWithoutAKeySendsNothingAndSaysSo) {
  HttpUtil http(client, server.url("/echo"));  // no encryption configured
  // With rsa asked for and no function set, payload() yields nothing and both calls stop before
  // the client is involved.
  EXPECT_FALSE(http.post(Value::record({{"a", 1}}), rec.callback(), true));
  EXPECT_FALSE(http.get("gameId", Value(0), rec.callback(), true));
  EXPECT_EQ(http.getErrorCode(), HttpUtil::kNotSent);
  EXPECT_EQ(client.activeCount(), 0u);
  EXPECT_TRUE(rec.events.empty());
}

// Any answer counts as completed, so a 500 gives error code 0 and the failure shows only in the
// status.
TEST_F(HttpUtilTest, AServerErrorIsCompletedWithItsStatus) {
  HttpUtil http(client, server.url("/broken"));
  ASSERT_TRUE(http.post(Value::record(), rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(rec.last().name, "completed");
  EXPECT_EQ(rec.last().status, 500);
  EXPECT_EQ(rec.last().text, "oops");
  EXPECT_EQ(http.getErrorCode(), 0);
}

TEST_F(HttpUtilTest, AServerThatNeverAnswersEndsInTheTimeOutFailure) {
  HttpSettings settings;
  // Short, so the test needn't wait out the 30 second default.
  settings.totalTimeout = 300ms;
  HttpUtil http(client, server.url("/silent"), settings);
  ASSERT_TRUE(http.get("gameId", Value(0), rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(rec.last().name, "failed");
  EXPECT_EQ(rec.last().errorCode, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(http.getErrorCode(), CURLE_OPERATION_TIMEDOUT);
}

TEST_F(HttpUtilTest, ARefusedConnectionIsAFailure) {
  std::string url;
  {
    // Starting and stopping a server yields an address with a port where nothing listens any more.
    LocalHttpServer gone([](httplib::Server&) {});
    url = gone.url("/x");
  }  // the port is closed now
  HttpUtil http(client, url);
  ASSERT_TRUE(http.post(Value::record(), rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  EXPECT_EQ(rec.last().name, "failed");
  EXPECT_NE(rec.last().errorCode, 0);
}

TEST_F(HttpUtilTest, ALargeAnswerReportsGrowingProgressBeforeCompletion) {
  HttpSettings settings;
  // The default cap of 256 KiB would refuse this 4 MiB answer, so it is raised to 8 MiB.
  settings.maxBodyBytes = 8 << 20;
  HttpUtil http(client, server.url("/large"), settings);
  ASSERT_TRUE(http.get("gameId", Value(0), rec.callback()));
  ASSERT_TRUE(pollUntil(client, [&] { return rec.finished(); }));
  ASSERT_GE(rec.events.size(), 3u);  // some progress, then completed
  std::int64_t before = 0;
  for (std::size_t i = 0; i + 1 < rec.events.size(); ++i) {
    const Got& e = rec.events[i];
    EXPECT_EQ(e.name, "progress");
    EXPECT_GT(e.downloaded, before);
    before = e.downloaded;
  }
  // After the loop this is the last progress report, which must cover the whole body.
  EXPECT_EQ(before, 4 * 1024 * 1024);
  EXPECT_EQ(rec.events[rec.events.size() - 2].total, 4 * 1024 * 1024);
  EXPECT_EQ(rec.last().name, "completed");
  EXPECT_EQ(rec.last().text.size(), 4u * 1024 * 1024);
}

// The update check's answer is a few fields: half a gigabyte of it ends in
// "failed" while the process holds no more than the cap of it.
TEST_F(HttpUtilTest, AHugeAnswerFailsAtTheJsonCapWithoutBeingHeld) {
  const HttpSettings settings;
  // Guards the test itself: with a much larger default cap the memory bound below would prove
  // little.
  ASSERT_LE(settings.maxBodyBytes, 1 << 20);
  for (const char* path : {"/api/ConfigManage/Find", "/announced"}) {
    SCOPED_TRACE(path);
    Recorder got;
    // Declared after the Recorder it reports to, so it is destroyed first.
    HttpUtil http(client, server.url(path), settings);
    const std::int64_t before = residentBytes();
    std::int64_t peak = before, most = 0;
    ASSERT_TRUE(http.post(Value::record({{"channel", 1}}), [&](std::int64_t tag, const HttpEvent& e) {
      // Memory is sampled while data arrives, since a buffer freed before the end would not show
      // afterwards.
      peak = std::max(peak, residentBytes());
      most = std::max(most, e.downloaded);
      got.callback()(tag, e);
    }));
    ASSERT_TRUE(pollUntil(client, [&] { return got.finished(); }));
    EXPECT_EQ(got.last().name, "failed");
    EXPECT_EQ(got.last().errorCode, CURLE_FILESIZE_EXCEEDED);
    EXPECT_TRUE(got.last().text.empty());
    EXPECT_LE(most, settings.maxBodyBytes);
    // 64 MiB leaves room for the server and the allocator in this process, yet is an eighth of the
    // 512 MiB answer.
    EXPECT_LT(peak - before, std::int64_t{64} << 20);
  }
}

TEST_F(HttpUtilTest, DestroyingTheObjectCancelsItsRequest) {
  auto http = std::make_unique<HttpUtil>(client, server.url("/silent"));
  ASSERT_TRUE(http->get("gameId", Value(0), rec.callback()));
  EXPECT_EQ(client.activeCount(), 1u);
  http.reset();
  EXPECT_EQ(client.activeCount(), 0u);
  // Further polls would deliver any event still queued for the destroyed object.
  for (int i = 0; i < 5; ++i) client.poll();
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(HttpUtilTest, ACallbackMayDestroyItsOwnObject) {
  auto http = std::make_unique<HttpUtil>(client, server.url("/large"));
  int calls = 0;
  // The State of the object being destroyed owns this function; the call survives because HttpUtil
  // runs a copy and holds the State meanwhile.
  ASSERT_TRUE(http->get("gameId", Value(0), [&](std::int64_t, const HttpEvent&) {
    ++calls;
    http.reset();  // during the first progress event
  }));
  ASSERT_TRUE(pollUntil(client, [&] { return http == nullptr; }));
  // Gives a stray second event up to 20 rounds of 5 ms to turn up before the count is checked.
  for (int i = 0; i < 20; ++i) {
    client.wait(5ms);
    client.poll();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpSettingsTest, ReadsSecondsAndKeepsDefaultsForUnusableValues) {
  // Mixes usable and unusable values in one record: 2.5 becomes 2500 ms and the path is taken
  // over, while the 0 is refused without affecting either.
  HttpSettings s = HttpSettings::fromValue(
      Value::record({{"connectTimeoutSeconds", 2.5}, {"totalTimeoutSeconds", 0}, {"caFile", "/etc/ca.pem"}}));
  EXPECT_EQ(s.connectTimeout, 2500ms);
  EXPECT_EQ(s.totalTimeout, HttpSettings{}.totalTimeout);  // 0 would mean no limit
  EXPECT_EQ(s.caFile, "/etc/ca.pem");
  HttpSettings d = HttpSettings::fromValue(Value::record({{"connectTimeoutSeconds", "ten"}}));
  EXPECT_EQ(d.connectTimeout, HttpSettings{}.connectTimeout);
}

}  // namespace
