/*
 * Runs HttpClient against servers inside the test process, reached over real sockets, and checks
 * what its callbacks report. A test usually starts a request whose callbacks write into an
 * Outcome, polls until a completion is counted, then compares the stored response and the files on
 * disk. Callbacks run inside the client's poll() on the test's own thread, so an Outcome needs no
 * lock, while counters shared with server handlers are atomic. Time limits are tested either with
 * short real waits or with a ManualClock that moves only when the test advances it.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/testsupport/PollHttp.h"
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/LocalHttpServer.h"
#include "engine/testsupport/LocalTcpListener.h"
#include "engine/testsupport/TempDir.h"

using engine::FileUtils;
using engine::HttpCallbacks;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::testing::LocalHttpServer;
using engine::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// What one request reported.
struct Outcome {
  // A copy, because the response handed to the callback belongs to the transfer, which poll()
  // destroys once the completion has been delivered. Empty until then.
  std::optional<HttpResponse> response;
  // A count rather than a flag, so that a second delivery of the same request shows up.
  int completions = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;
  bool progressAfterCompletion = false;

  // The lambdas hold this, so the Outcome must stay where it is and outlive its request. The third
  // callback, onBytes, stays empty; a test that needs it sets it on the returned object.
  HttpCallbacks callbacks() {
    return {[this](const HttpResponse& r) {
              response = r;
              ++completions;
            },
            [this](std::int64_t now, std::int64_t total) {
              if (completions) progressAfterCompletion = true;
              progress.emplace_back(now, total);
            }};
  }
};

using engine::testing::pollUntil;

// Serves tests with one request at a time. When no completion arrives the expectation fails but
// the test goes on, with a default response of status 0 and an empty body.
HttpResponse run(HttpClient& client, HttpRequest request, Outcome& out) {
  client.start(std::move(request), out.callbacks());
  EXPECT_TRUE(pollUntil(client, [&] { return out.completions > 0; }));
  EXPECT_EQ(out.completions, 1);
  return out.response.value_or(HttpResponse{});
}

// Bytes that depend on their position: 0, 16, 32, 49 for the first four. The kept bits repeat
// every 2048 bytes, so a body that lost or gained a few bytes in the middle no longer compares
// equal.
std::string pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131) >> 3);
  return s;
}

}  // namespace

// withQuery is static and needs neither client nor server. The cases cover each way of joining: no
// query yet, one to extend with '&', a bare '?' that needs no further separator, a fragment that
// must stay last, and no pairs, which returns the url as it was.
TEST(HttpClient, WithQueryEncodesAndJoinsAfterAnyExistingQuery) {
  struct Case {
    const char* url;
    std::vector<std::pair<std::string, std::string>> query;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"http://h/p", {{"gameId", "0"}}, "http://h/p?gameId=0"},
           {"http://h/p?x=1", {{"a", "1"}, {"b", "2"}}, "http://h/p?x=1&a=1&b=2"},
           {"http://h/p?", {{"a", "1"}}, "http://h/p?a=1"},
           {"http://h/p#top", {{"a b", "\xc3\xa9&="}}, "http://h/p?a%20b=%C3%A9%26%3D#top"},
           {"http://h/p", {}, "http://h/p"},
       }) {
    EXPECT_EQ(HttpClient::withQuery(c.url, c.query), c.expected);
  }
}

// An answer that asks for the next file: that request leaves in the poll
// that delivered the answer, not a frame later.
TEST(HttpClient, ARequestStartedByACompletionGoesOutInThatPoll) {
  // Raised on a server thread while the test thread reads it, hence atomic.
  std::atomic<int> seconds{0};
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/first", [](const httplib::Request&, httplib::Response& res) { res.set_content("1", "text/plain"); });
    s.Get("/second", [&](const httplib::Request&, httplib::Response& res) {
      ++seconds;
      res.set_content("2", "text/plain");
    });
  });
  HttpClient client;
  Outcome second;
  bool firstDone = false;
  // The inner start() runs while poll() is delivering. It raises nextId_, which poll() compares
  // after its deliveries and answers with another moveOn(), and that sends the second request.
  client.start({.url = http.url("/first")}, {[&](const HttpResponse&) {
                                              firstDone = true;
                                              client.start({.url = http.url("/second")}, second.callbacks());
                                            }});
  ASSERT_TRUE(pollUntil(client, [&] { return firstDone; }));
  // No poll from here until the server has it.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (seconds == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // Nobody has polled since the first answer was delivered, so the request can only have left
  // within that poll.
  EXPECT_EQ(seconds, 1);
  // The answer may already be waiting in the socket, but a completion needs another poll.
  EXPECT_EQ(second.completions, 0);
  ASSERT_TRUE(pollUntil(client, [&] { return second.completions > 0; }));
  EXPECT_EQ(second.response->body, "2");
}

// A test lets a transfer end between frames; the frame's poll() still
// calls back, once. A cancelled ended request is no longer under way.
TEST(HttpClient, AdvanceEndsTransfersButOnlyPollCallsBack) {
  LocalHttpServer http([](httplib::Server& s) {
    s.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("a", "text/plain"); });
  });
  HttpClient client;
  Outcome first, second;
  client.start({.url = http.url("/a")}, first.callbacks());
  const auto cancelled = client.start({.url = http.url("/a")}, second.callbacks());
  // start() adds a transfer to curl's multi handle at once, so both count before any poll.
  EXPECT_EQ(client.underWay(), 2u);
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  // advance() moves transfers and records their ends without delivering them; wait() sleeps until
  // there is network activity or 5 ms have passed, which avoids a busy loop.
  while (client.underWay() > 0 && std::chrono::steady_clock::now() < deadline) {
    client.wait(5ms);
    client.advance();
  }
  // An ended transfer leaves curl's handle but stays in the client's map until poll() delivers it,
  // hence none under way and still two active.
  EXPECT_EQ(client.underWay(), 0u);
  EXPECT_EQ(client.activeCount(), 2u);
  EXPECT_EQ(first.completions, 0);
  // Cancelling an ended but undelivered request still succeeds. Its id stays in the finished list,
  // and the next poll() skips it because the map no longer holds it.
  EXPECT_TRUE(client.cancel(cancelled));
  EXPECT_EQ(client.underWay(), 0u);
  client.poll();
  EXPECT_EQ(first.completions, 1);
  EXPECT_EQ(first.response->body, "a");
  EXPECT_EQ(second.completions, 0);
  EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpClient, GetCarriesQueryParametersToTheServer) {
  LocalHttpServer http([](httplib::Server& s) {
    s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string out;
      for (const auto& [k, v] : req.params) out += k + "=" + v + "\n";
      res.set_content(out, "text/plain");
    });
  });
  ASSERT_TRUE(http.valid());
  HttpClient client;
  Outcome out;
  HttpRequest req;
  req.url = http.url("/echo?fixed=1");
  // The value holds a space, '&', '=', '/' and UTF-8 bytes; left unencoded, the '&' would split it
  // into two parameters on the server.
  req.query = {{"gameId", "0"}, {"name", "a b&c=d/\xe5\xa4\xa7\xe5\x8e\x85"}};
  HttpResponse r = run(client, req, out);
  ASSERT_TRUE(r.completed()) << r.error;
  EXPECT_EQ(r.status, 200);
  // The server lists parameters sorted by key, not in the order sent; a key added to this test
  // must be placed accordingly.
  EXPECT_EQ(r.body, "fixed=1\ngameId=0\nname=a b&c=d/\xe5\xa4\xa7\xe5\x8e\x85\n");
  EXPECT_EQ(client.activeCount(), 0u);
}

TEST(HttpClient, PostCarriesItsBodyAndHeaders) {
  LocalHttpServer http([](httplib::Server& s) {
    s.Post("/api", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Token") + "|" + req.body,
                      "text/plain");
    });
  });
  HttpClient client;
  Outcome out;
  HttpRequest req;
  req.method = HttpRequest::Method::Post;
  req.url = http.url("/api");
  req.headers = {{"Content-Type", "application/json"}, {"X-Token", "t0k"}};
  // The explicit length keeps the NUL inside the body; built from the literal alone, the string
  // would end after 19 of its 22 bytes. It arrives whole because the client gives curl the size
  // instead of letting it look for a terminator.
  req.body = std::string("{\"authType\":1,\"z\":\"\0\"}", 22);
  HttpResponse r = run(client, req, out);
  ASSERT_TRUE(r.completed()) << r.error;
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "application/json|t0k|" + req.body);
}

// completed() looks only at curl's code, and to curl a 500 is a transfer that went well, so the
// status and the error page both reach the caller.
TEST(HttpClient, AServerErrorIsACompletedAnswerWithItsStatus) {
  LocalHttpServer http([](httplib::Server& s) {
    s.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("boom", "text/plain");
    });
  });
  HttpClient client;
  Outcome out;
  HttpResponse r = run(client, {.url = http.url("/fail")}, out);
  EXPECT_TRUE(r.completed());
  EXPECT_EQ(r.curlCode, 0);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "boom");
  EXPECT_TRUE(out.progress.empty());  // an error page is no progress of a download
}

TEST(HttpClient, AServerThatNeverAnswersEndsInATimeOutFailure) {
  // The handler needs the server that is still being constructed around it, so it goes through a
  // pointer. The pointer is set before the first request, and no handler reads it earlier.
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/silent", [&](const httplib::Request&, httplib::Response&) { self->holdUntilStopping(); });
  });
  self = &http;
  HttpClient client;
  Outcome out;
  // The default connect limit of 10 s is far off, so the 300 ms total limit is what ends this
  // request.
  HttpResponse r = run(client, {.url = http.url("/silent"), .totalTimeout = 300ms}, out);
  EXPECT_FALSE(r.completed());
  EXPECT_EQ(r.curlCode, CURLE_OPERATION_TIMEDOUT);
  // A failure reports status 0 whatever curl had seen, so a caller cannot take it for an answer.
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

TEST(HttpClient, ARefusedConnectionIsAFailure) {
  // The port accepts no connections, so the attempt is refused by the system rather than ended by
  // one of the client's limits.
  engine::testing::LocalTcpListener refusing(false, /*listen=*/false);
  HttpClient client;
  Outcome out;
  HttpResponse r = run(client, {.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/"}, out);
  EXPECT_EQ(r.curlCode, CURLE_COULDNT_CONNECT);
}

TEST(HttpClient, ABadHeaderFailsFromPollNotFromStart) {
  HttpClient client;
  Outcome out;
  // Sent as it stands, this value would put a second header line into the request. start() rejects
  // it before creating a curl handle, so nothing connects to the url given here.
  HttpRequest req{.url = "http://127.0.0.1:9/", .headers = {{"X-A", "1\r\nX-Injected: 2"}}};
  client.start(req, out.callbacks());
  EXPECT_EQ(out.completions, 0);
  // One poll is enough: start() has already put the id on the finished list, and no network step
  // is needed.
  client.poll();
  ASSERT_EQ(out.completions, 1);
  EXPECT_EQ(out.response->curlCode, CURLE_BAD_FUNCTION_ARGUMENT);
}

TEST(HttpClient, ProgressClimbsToTheWholeBodyBeforeCompletion) {
  const std::string body = pattern(4 << 20);
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
      // Four slices with pauses, so the client sees the body arrive in steps.
      res.set_content_provider(body.size(), "application/octet-stream",
                               [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(20ms);
                                 // The provider is called again with the offset reached so far: 0,
                                 // 1, 2 and 3 MiB. The min keeps a slice from running past the end
                                 // of the body.
                                 sink.write(body.data() + offset, std::min<std::size_t>(1 << 20, body.size() - offset));
                                 return true;
                               });
    });
  });
  HttpClient client;
  Outcome out;
  HttpResponse r = run(client, {.url = http.url("/big")}, out);
  ASSERT_TRUE(r.completed()) << r.error;
  EXPECT_EQ(r.body, body);
  ASSERT_GE(out.progress.size(), 2u);
  // Equal neighbours are allowed, since a report is also due when only the announced total has
  // changed.
  for (std::size_t i = 1; i < out.progress.size(); ++i) EXPECT_GE(out.progress[i].first, out.progress[i - 1].first);
  const auto size = static_cast<std::int64_t>(body.size());
  // finish() sets the counters to curl's final size before progress is delivered, so the last
  // report covers the whole body even when its end came in the same poll.
  EXPECT_EQ(out.progress.back(), std::make_pair(size, size));
  EXPECT_FALSE(out.progressAfterCompletion);
}

TEST(HttpClient, ADownloadReplacesTheFileWholeAndLeavesNoPartialCopy) {
  const std::string body = pattern(1 << 20);
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/pkg.zip", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/zip");
    });
  });
  TempDir dir;
  const std::string path = dir / "pkg.zip";
  // An old file at the target shows that the finished download replaces it, not merely that a new
  // file can be created.
  ASSERT_TRUE(FileUtils::writeFileAtomic(path, "old"));
  HttpClient client;
  Outcome out;
  HttpResponse r = run(client, {.url = http.url("/pkg.zip"), .downloadPath = path}, out);
  ASSERT_TRUE(r.completed()) << r.error;
  EXPECT_EQ(r.status, 200);
  // A 2xx body goes to the file alone; the response keeps no second copy in memory.
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(FileUtils::readFile(path), body);
  EXPECT_FALSE(FileUtils::isFile(path + ".tmp"));
}

TEST(HttpClient, AFailedDownloadKeepsTheOldFile) {
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such package", "text/plain");
    });
    s.Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/zip", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // Sends 1000 of the 100000 announced bytes and then holds, so the client has a partial
        // copy on disk when its time runs out.
        if (offset == 0) return sink.write(std::string(1000, 'p').data(), 1000);
        self->holdUntilStopping();
        return false;
      });
    });
  });
  self = &http;
  struct Case {
    const char* path;
    int curlCode;
    long status;
    const char* body;
  };
  // The two ways to miss a 2xx: a 404 is a complete answer whose text is kept in memory, not in
  // the file, while the stalled transfer is a failure whose partial body is dropped. Both must
  // leave the old file alone.
  for (const Case& c : {Case{"/missing", CURLE_OK, 404, "no such package"},
                        Case{"/stalls", CURLE_OPERATION_TIMEDOUT, 0, ""}}) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    const std::string path = dir / "pkg.zip";
    ASSERT_TRUE(FileUtils::writeFileAtomic(path, "old"));
    HttpClient client;
    Outcome out;
    HttpResponse r = run(client, {.url = http.url(c.path), .totalTimeout = 500ms, .downloadPath = path}, out);
    EXPECT_EQ(r.curlCode, c.curlCode) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(FileUtils::readFile(path), "old");
    EXPECT_FALSE(FileUtils::isFile(path + ".tmp"));
  }
}

TEST(HttpClient, ACancelledRequestCallsBackNoMoreAndDropsItsPartialFile) {
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/slow", [&](const httplib::Request&, httplib::Response&) { self->holdUntilStopping(); });
  });
  self = &http;
  TempDir dir;
  HttpClient client;
  Outcome out;
  auto id = client.start({.url = http.url("/slow"), .downloadPath = dir / "f"}, out.callbacks());
  // The temporary file is opened inside start(), before any network activity.
  EXPECT_TRUE(FileUtils::isFile(dir / "f.tmp"));
  // Gives the request time to get going, so that the cancel hits a transfer in progress and not
  // one just queued.
  for (int i = 0; i < 20; ++i) {
    client.wait(5ms);
    client.poll();
  }
  EXPECT_TRUE(client.cancel(id));
  // The first cancel removed the request from the map, so the second finds nothing.
  EXPECT_FALSE(client.cancel(id));
  EXPECT_EQ(client.activeCount(), 0u);
  // Polls on after the cancel to catch a callback that would come late.
  for (int i = 0; i < 20; ++i) {
    client.wait(5ms);
    client.poll();
  }
  EXPECT_EQ(out.completions, 0);
  // Erasing the transfer runs its destructor, which closes and removes the temporary file.
  EXPECT_FALSE(FileUtils::isFile(dir / "f.tmp"));
  EXPECT_FALSE(FileUtils::isFile(dir / "f"));
}

TEST(HttpClient, AThrowingCallbackIsReportedAndTheOtherRequestsComplete) {
  LocalHttpServer http([](httplib::Server& s) {
    s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  });
  std::vector<std::string> reported;
  engine::setErrorHandler([&](std::string_view label, std::string_view message) {
    reported.push_back(std::string(label) + ": " + std::string(message));
  });
  HttpClient client;
  Outcome second;
  client.start({.url = http.url("/")}, {[](const HttpResponse&) { throw std::runtime_error("handler broke"); }, {}});
  client.start({.url = http.url("/")}, second.callbacks());
  // Either request may end first, so this waits for the second one's answer and for both to be
  // gone.
  bool done = pollUntil(client, [&] { return second.completions > 0 && client.activeCount() == 0; });
  // Comes before the assertion because a failed ASSERT leaves the test at once, and the handler
  // refers to the local vector.
  engine::setErrorHandler({});
  ASSERT_TRUE(done);
  EXPECT_EQ(reported, std::vector<std::string>{"http complete: handler broke"});
  EXPECT_EQ(second.response->body, "ok");
}

namespace {

// A throw-away certificate for 127.0.0.1, written as PEM files.
bool writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    // The field counts from zero, so 2 means X.509 version 3, the version that may carry
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, so the certificate is its own root and can serve as
    // the caFile that vouches for it.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The client connects to an address, not a host name, and host checking matches an address
    // against an IP entry of this extension.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    // Signing comes last because the signature covers all the fields set above, the extension
    // included. X509_add_ext stores a copy, so the extension is freed here in either case.
    ok = san && X509_add_ext(cert, san, -1) && X509_sign(cert, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(san);
  }
  // Neither file is opened when an earlier step failed; the null checks below then skip writing
  // and closing.
  FILE* c = ok ? std::fopen(certPath.c_str(), "w") : nullptr;
  FILE* k = ok ? std::fopen(keyPath.c_str(), "w") : nullptr;
  ok = c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

TEST(HttpClient, HttpsVerifiesTheServerCertificate) {
  TempDir dir;
  const std::string cert = dir / "cert.pem", key = dir / "key.pem";
  ASSERT_TRUE(writeSelfSignedCertificate(cert, key));
  LocalHttpServer https(
      [](httplib::Server& s) {
        s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
      },
      std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
  ASSERT_TRUE(https.valid());
  // Makes sure the server really speaks TLS; over plain http the checks below would say nothing
  // about certificates.
  ASSERT_EQ(https.url("/").rfind("https://", 0), 0u);
  HttpClient client;
  {
    Outcome out;
    // Without a caFile the system's certificates decide, and none of them vouches for the one just
    // made.
    HttpResponse r = run(client, {.url = https.url("/")}, out);
    EXPECT_EQ(r.curlCode, CURLE_PEER_FAILED_VERIFICATION) << r.error;
    EXPECT_TRUE(r.body.empty());
  }
  Outcome out;
  HttpResponse r = run(client, {.url = https.url("/"), .caFile = cert}, out);
  ASSERT_TRUE(r.completed()) << r.error;
  EXPECT_EQ(r.body, "secure");
}

TEST(HttpClient, AStalledTransferFailsWithoutATotalLimit) {
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/stalls", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/zip", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset == 0) return sink.write(std::string(1000, 'p').data(), 1000);
        self->holdUntilStopping();
        return false;
      });
    });
  });
  self = &http;
  HttpClient client;
  Outcome out;
  const auto started = std::chrono::steady_clock::now();
  // With the total limit off, only the stall rule can end this. The minimum is 1 byte a second by
  // default: a first stretch that received the 1000 bytes passes, and the next, with none, fails
  // about two seconds in.
  HttpResponse r = run(client, {.url = http.url("/stalls"), .totalTimeout = 0ms, .stallTimeout = 1s}, out);
  EXPECT_EQ(r.curlCode, CURLE_OPERATION_TIMEDOUT) << r.error;
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(HttpClient, ABodyPastItsCapFailsAndBytesArriveInOrderBeforeCompletion) {
  LocalHttpServer http([&](httplib::Server& s) {
    // This answer announces its length, so curl can refuse it from the headers; the chunked one
    // below does not, and its bytes must be counted as they arrive.
    s.Get("/sized", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(5000, 'a'), "text/plain"); });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= 5000) {
          sink.done();
          return true;
        }
        return sink.write(std::string(1000, 'c').data(), 1000);
      });
    });
  });
  TempDir dir;
  for (const char* path : {"/sized", "/chunked"}) {
    SCOPED_TRACE(path);
    HttpClient client;
    Outcome out;
    // The cap is one byte short of the 5000 sent. Both answers must report the same code,
    // whichever check stops them.
    HttpResponse r = run(client, {.url = http.url(path), .maxBodyBytes = 4999, .downloadPath = dir / "f"}, out);
    EXPECT_EQ(r.curlCode, CURLE_FILESIZE_EXCEEDED) << r.error;
    EXPECT_FALSE(FileUtils::isFile(dir / "f"));
  }
  HttpClient client;
  std::string seen;
  bool completed = false;
  HttpCallbacks cb{[&](const HttpResponse& r) {
                     EXPECT_TRUE(r.completed());
                     completed = true;
                   },
                   {},
                   [&](std::string_view bytes) {
                     EXPECT_FALSE(completed);
                     seen.append(bytes);
                   }};
  // A cap equal to the body's size lets it through, since only growing past the cap counts as too
  // much.
  client.start({.url = http.url("/chunked"), .maxBodyBytes = 5000, .downloadPath = dir / "f"}, cb);
  ASSERT_TRUE(engine::testing::pollUntil(client, [&] { return completed; }));
  EXPECT_EQ(seen, std::string(5000, 'c'));
  // Each block goes to onBytes and then to the file, so both must hold the same bytes.
  EXPECT_EQ(FileUtils::readFile(dir / "f"), seen);
}

TEST(HttpClient, TimeOutsRunOnTheClientsClock) {
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/silent", [&](const httplib::Request&, httplib::Response&) { self->holdUntilStopping(); });
  });
  self = &http;
  // Takes the connection but never answers the TLS handshake.
  engine::testing::LocalTcpListener mute;
  engine::ManualClock clock;
  HttpClient client(clock);
  Outcome answer, handshake;
  client.start({.url = http.url("/silent"), .connectTimeout = 10s, .totalTimeout = 30s}, answer.callbacks());
  client.start({.url = "https://127.0.0.1:" + std::to_string(mute.port()) + "/", .connectTimeout = 10s, .totalTimeout = 30s},
               handshake.callbacks());
  // Once the handler holds the request, its connection must stand, so the connect limit no longer
  // applies to it when the clock starts to move.
  ASSERT_TRUE(pollUntil(client, [&] { return http.held() == 1; }));

  clock.advance(9.9);
  client.poll();
  EXPECT_EQ(handshake.completions + answer.completions, 0);
  // The clock now reads 10.1 s, past the 10 s connect limit. The TCP connection to the mute
  // listener does not count, because the client regards a connection as standing only after the
  // TLS handshake.
  clock.advance(0.2);
  client.poll();
  ASSERT_EQ(handshake.completions, 1);
  EXPECT_EQ(handshake.response->curlCode, CURLE_OPERATION_TIMEDOUT);
  // The text tells the two limits apart, as both report the same code.
  EXPECT_NE(handshake.response->error.find("connection"), std::string::npos) << handshake.response->error;
  EXPECT_EQ(answer.completions, 0);  // connected in time: only the total limit is left

  // 10.1 + 19.8 = 29.9 s, just short of the 30 s total limit; the next step of 0.2 s passes it.
  clock.advance(19.8);
  client.poll();
  EXPECT_EQ(answer.completions, 0);
  clock.advance(0.2);
  client.poll();
  ASSERT_EQ(answer.completions, 1);
  EXPECT_EQ(answer.response->curlCode, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(answer.response->status, 0);
  EXPECT_EQ(client.activeCount(), 0u);
}

// The server sends four bytes for each permit; the test moves the clock a
// second for each step, so the rate is exactly what the case says.
TEST(HttpClient, ATransferBelowItsMinimumRateFailsOnceItsStretchIsOver) {
  std::atomic<std::size_t> permits{0};
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/zip", [&](std::size_t offset, httplib::DataSink& sink) {
        // Waits until the permits cover more than was sent: at offset 8, two permits are not
        // enough and a third releases four more bytes. The stopping() check lets the server shut
        // down while a handler waits here.
        while (permits * 4 <= offset)
          if (self->stopping()) return false;
          else std::this_thread::sleep_for(1ms);
        return sink.write("abcd", 4);
      });
    });
  });
  self = &http;
  struct Case {
    std::size_t bytesPerSecond;
    int failsAtSecond;  // 0: still running at the end
  };
  // The minimum is 8 bytes a second over 5 s, thus 40 bytes. At 4 a second only 20 have come by
  // second 5, which fails. At 12 a second each full stretch brings 60 and a new one begins, so the
  // request is still running at second 12.
  for (const Case c : {Case{4, 5}, Case{12, 0}}) {
    SCOPED_TRACE(c.bytesPerSecond);
    permits = 0;
    engine::ManualClock clock;
    HttpClient client(clock);
    Outcome out;
    std::size_t received = 0;
    HttpCallbacks cb = out.callbacks();
    cb.onBytes = [&](std::string_view bytes) { received += bytes.size(); };
    const auto id = client.start(
        {.url = http.url("/trickle"), .totalTimeout = 0ms, .stallTimeout = 5s, .minBytesPerSecond = 8}, cb);
    int failedAt = 0;
    for (int second = 1; second <= 12 && !failedAt; ++second) {
      permits += c.bytesPerSecond / 4;
      // All bytes of this second must be in before the clock moves; otherwise they would count
      // towards a later stretch and the rate would depend on network timing.
      ASSERT_TRUE(pollUntil(client, [&] { return received == permits * 4; })) << received;
      clock.advance(1.0);
      client.poll();
      if (out.completions) failedAt = second;
    }
    EXPECT_EQ(failedAt, c.failsAtSecond);
    if (failedAt) {
      EXPECT_EQ(out.response->curlCode, CURLE_OPERATION_TIMEDOUT);
      EXPECT_NE(out.response->error.find("8 bytes a second"), std::string::npos) << out.response->error;
    } else {
      // A successful cancel shows that the request was still there, not ended unnoticed.
      EXPECT_TRUE(client.cancel(id));
    }
  }
}

// An endless answer is cut off at its cap: never more than the cap is held,
// whether the size is announced (refused before the body) or not.
TEST(HttpClient, AnEndlessBodyIsRefusedAtItsCapWhileItArrives) {
  constexpr std::size_t kChunk = 64 * 1024;
  constexpr std::int64_t kCap = 1 << 20;
  std::atomic<std::size_t> sent{0};
  LocalHttpServer http([&](httplib::Server& s) {
    const auto endless = [&](std::size_t, httplib::DataSink& sink) {
      static const std::string chunk(kChunk, 'x');
      sent += kChunk;
      return sink.write(chunk.data(), chunk.size());
    };
    // Captures by value because endless is a local of this setup function and is gone when the
    // handlers run. The copy still refers to the test's own counter, which outlives them.
    s.Get("/endless", [=](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json", endless);
    });
    s.Get("/declared", [=](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(std::size_t{512} << 20, "application/json",
                               [=](std::size_t offset, std::size_t, httplib::DataSink& sink) { return endless(offset, sink); });
    });
  });
  for (const char* path : {"/endless", "/declared"}) {
    SCOPED_TRACE(path);
    HttpClient client;
    Outcome out;
    std::int64_t most = 0;
    // The client checks the cap before calling onBytes, so the block that would cross it is never
    // handed over and most cannot exceed kCap.
    HttpCallbacks cb = out.callbacks();
    cb.onBytes = [&](std::string_view bytes) { most += static_cast<std::int64_t>(bytes.size()); };
    client.start({.url = http.url(path), .maxBodyBytes = kCap}, cb);
    ASSERT_TRUE(pollUntil(client, [&] { return out.completions > 0; }));
    EXPECT_EQ(out.response->curlCode, CURLE_FILESIZE_EXCEEDED) << out.response->error;
    EXPECT_LE(static_cast<std::int64_t>(out.response->body.size()), kCap);
    EXPECT_LE(most, kCap);
  }
  // Counts what both answers tried to send. The bound is well above the two caps to leave room for
  // data buffered in the sockets, yet far below the 512 MiB declared.
  EXPECT_LT(sent, std::size_t{64} << 20);  // the server was stopped, not drained
}

TEST(HttpClient, RedirectsAreFollowedOnlyToHttpAndHttps) {
  engine::testing::TempDir dir;
  // A file that exists and can be read, so a client that followed the file redirect would succeed
  // and show its text.
  ASSERT_TRUE(FileUtils::writeFileAtomic(dir / "secret", "local file"));
  LocalHttpServer* self = nullptr;
  LocalHttpServer http([&](httplib::Server& s) {
    s.Get("/target", [](const httplib::Request&, httplib::Response& res) { res.set_content("moved here", "text/plain"); });
    s.Get("/hop", [&](const httplib::Request& req, httplib::Response& res) {
      std::string to = req.get_param_value("to");
      // The server's address is known only once it runs, so the case names a short word that the
      // handler turns into the full url.
      if (to == "http") to = self->url("/target");
      res.set_redirect(to);
    });
  });
  self = &http;
  struct Case {
    std::string to;
    bool followed;
  };
  // The ftp case points at the port this server listens on, so its failure cannot be put down to a
  // refused connection.
  for (const Case& c : {Case{"http", true}, Case{"file://" + (dir / "secret"), false},
                        Case{"ftp://127.0.0.1:" + std::to_string(http.port()) + "/", false},
                        Case{"gopher://127.0.0.1/", false}}) {
    SCOPED_TRACE(c.to);
    HttpClient client;
    Outcome out;
    HttpResponse r = run(client, {.url = http.url("/hop"), .query = {{"to", c.to}}}, out);
    EXPECT_EQ(r.completed(), c.followed) << r.error;
    EXPECT_EQ(r.body, c.followed ? "moved here" : "");
    if (!c.followed) {
      // This code means curl turned the scheme down; a connection or read error would mean it had
      // tried to follow the redirect.
      EXPECT_EQ(r.curlCode, CURLE_UNSUPPORTED_PROTOCOL) << r.error;
    }
  }
}
