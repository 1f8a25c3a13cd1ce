/*
 * Drives AliYunUtil against a fake host bridge and a clock moved by hand, so that hours of
 * validity and retries pass without waiting. Each test feeds credential replies or starts
 * transfers, advances the clock and then looks at three records: the request types sent, the calls
 * the bridge received and the captured log. The fixture plays an Android phone with a fixed
 * threshold draw; tests for iOS switch the platform, and the desktop test builds its own bridge
 * and store. Host answers to a transfer are given by invoking the callback handle found in the
 * recorded call.
 */
#include "app/hall/base/third/AliYunUtil.h"

#include <gtest/gtest.h>

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Log.h"
#include "engine/testsupport/EngineHarness.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

namespace host = native::host;
using engine::Value;

// Distinctive texts, so that a search of the log lines would find them if they leaked.
constexpr std::string_view kId = "KEYID-unit-4411", kSecret = "SECRET-unit-9d2e", kToken = "TOKEN-unit-c0ff";

// A reply that passes the check for empty credentials. The store reads the type, the three
// credential fields and the validity; it does not look at m_strRequestAddr or m_nRetCode.
Value reply(int type, std::int64_t seconds) {
  return Value::record({{"m_nReqType", type},
                        {"m_strRequestId", kId},
                        {"m_strRequestKey", kSecret},
                        {"m_strRequestToken", kToken},
                        {"m_nExpireSecond", seconds},
                        {"m_strRequestAddr", "x"},
                        {"m_nRetCode", 0}});
}

// The store is declared last and so destroyed first, while the scheduler, clock and bridge it
// refers to still exist.
struct StoreTest : ::testing::Test {
  engine::log::Capture log;
  engine::testing::EngineHarness h;
  native::FakeBridge bridge{native::TargetPlatform::Android};
  std::vector<int> sent;  // request types, in order
  int drawn = 200;        // r of the threshold 100 + r
  std::unique_ptr<AliYunUtil> store;

  void SetUp() override { make(); }
  // May be called again within a test: the old store is destroyed on assignment and takes its
  // timers with it, so the new one starts without a countdown.
  void make() {
    store = std::make_unique<AliYunUtil>(AliYunUtil::Deps{.bridge = bridge,
                                                          .scheduler = h.director.scheduler(),
                                                          .clock = h.clock,
                                                          .sendKeyRequest = [this](int type) { sent.push_back(type); },
                                                          .folders = AliYunUtil::foldersFor(102, GlobalConf::WW),
                                                          .random =
                                                              [this](int lo, int hi) {
                                                                // Checks on each draw that the store asks for 1 to
                                                                // 200, whatever value the test then returns.
                                                                EXPECT_EQ(lo, 1);
                                                                EXPECT_EQ(hi, 200);
                                                                return drawn;
                                                              }});
  }
  // Scripts the Android host only. The transfer methods merely accept the call; their outcome
  // comes later, when the test invokes the callback.
  void ready(bool on) {
    bridge.answerValue(host::android::AliYunClient, host::method::getAliyunState, Value(on));
    bridge.answerValue(host::android::AliYunClient, host::method::upload, Value());
    bridge.answerValue(host::android::AliYunClient, host::method::download, Value());
    bridge.answerValue(host::android::AliYunClient, host::method::updateOSS, Value());
  }
  // Seconds (whole ticks) until the next request pair has gone out.
  int secondsUntilPair(int limit) {
    // Stops at the first request of the pair, since the second follows 0.1 s later. Gives -1 if
    // nothing was sent within the limit.
    const std::size_t before = sent.size();
    for (int s = 1; s <= limit; ++s) {
      h.clock.advance(1);
      if (sent.size() > before) return s;
    }
    return -1;
  }
  // Counts by method name alone, whichever host class or platform was called.
  std::size_t calls(std::string_view method) const {
    std::size_t n = 0;
    for (const auto& c : bridge.calls()) n += c.method == method;
    return n;
  }
};

// The checks at 0.09 s and 0.11 s lie on either side of the 0.1 s delay.
TEST_F(StoreTest, AskingSendsUploadThenDownloadATenthLater) {
  store->askAliyunKey();
  EXPECT_EQ(sent, std::vector<int>{1});
  h.clock.advance(0.09);
  EXPECT_EQ(sent, std::vector<int>{1});
  h.clock.advance(0.02);
  EXPECT_EQ(sent, (std::vector<int>{1, 2}));
}

// The threshold lies between 101 and 300: a 3600-s validity asks again
// between 3300 and 3499 s later, whatever the draw.
TEST_F(StoreTest, ValidityOf3600AsksAgainBetween3300And3499Seconds) {
  for (int r : {1, 200, 57}) {
    drawn = r;
    sent.clear();
    // The previous store still had its download request due 0.1 s after the upload one. Replacing
    // the store cancels it; otherwise it would be counted as a new pair after 1 s.
    make();
    store->updateAliyunInfo(reply(1, 3600));
    EXPECT_EQ(store->threshold(), 100 + r);
    // Draws 1, 200 and 57 give 3499, 3300 and 3443 s.
    EXPECT_EQ(secondsUntilPair(4000), 3600 - (100 + r)) << "draw " << r;
    // Asking ends the countdown; the next usable reply starts another.
    EXPECT_FALSE(store->timerRunning());
  }
  drawn = 1;
  make();
  store->updateAliyunInfo(reply(1, 3600));
  int s = secondsUntilPair(4000);
  EXPECT_GE(s, 3300);
  EXPECT_LE(s, 3499);
}

// The first tick brings the count to 99, which is below even the smallest threshold of 101.
TEST_F(StoreTest, ShortValidityAsksOnTheFirstTick) {
  store->updateAliyunInfo(reply(2, 100));
  EXPECT_EQ(secondsUntilPair(5), 1);
}

TEST_F(StoreTest, UploadAndDownloadRepliesShareOneTimerAndTheFirstThreshold) {
  drawn = 150;
  store->updateAliyunInfo(reply(1, 3600));
  h.clock.advance(10);
  drawn = 1;  // a second timer would draw this
  store->updateAliyunInfo(reply(2, 1000));
  // The first draw still holds, 100 + 150. A second draw would have given 101 and a wait of 899 s
  // instead of 1000 - 250 = 750.
  EXPECT_EQ(store->threshold(), 250);
  EXPECT_EQ(store->getAliyunExpireSecond(), 1000);
  // The single timer is the shared countdown; no pair was asked for, so no pair wait runs.
  EXPECT_EQ(h.director.scheduler().timerCount(), 1u);
  EXPECT_EQ(secondsUntilPair(2000), 750);
}

TEST_F(StoreTest, ForegroundRecomputesFromTheWallClock) {
  drawn = 100;
  store->updateAliyunInfo(reply(1, 3600));
  h.clock.advance(1000);                           // the timer counted 1000 s
  // Moves the wall clock without running the timers, so the countdown alone would still show 2600
  // while 3600 - 3000 = 600 s are left.
  h.clock.setUnixTime(h.clock.unixTime() + 2000);  // the phone slept for 2000 more
  store->updateAliyunExpireSecond();
  EXPECT_EQ(store->getAliyunExpireSecond(), 600);
  // Back after longer than the validity: negative, and the first tick asks.
  h.clock.setUnixTime(h.clock.unixTime() + 5000);
  // By now 8000 s have passed since the reply, so the remainder is 3600 - 8000 = -4400.
  store->updateAliyunExpireSecond();
  EXPECT_LT(store->getAliyunExpireSecond(), 0);
  EXPECT_EQ(secondsUntilPair(3), 1);
}

// Validity and arrival time are both still 0, so the remainder is minus the current Unix time.
// That starts the timer and its first tick asks.
TEST_F(StoreTest, ForegroundBeforeAnyReplyAsksOnTheFirstTick) {
  store->updateAliyunExpireSecond();
  EXPECT_LT(store->getAliyunExpireSecond(), -1'000'000'000);
  EXPECT_TRUE(store->timerRunning());
  EXPECT_EQ(secondsUntilPair(3), 1);
}

TEST_F(StoreTest, CredentialsGoToTheHostOnly) {
  ready(true);
  store->updateAliyunInfo(reply(1, 3600));
  store->updateAliyunInfo(reply(2, 3600));
  ASSERT_EQ(calls(host::method::updateOSS), 2u);
  // The last call carries the download reply, with false as its flag; the first recorded call
  // carries the upload reply, with true.
  const auto* call = bridge.lastCall(host::android::AliYunClient, host::method::updateOSS);
  EXPECT_EQ(call->args, Value::list({kId, kSecret, kToken, false}));
  EXPECT_EQ(bridge.calls().front().args, Value::list({kId, kSecret, kToken, true}));

  bridge.setTargetPlatform(native::TargetPlatform::IPhone);
  bridge.answerValue(host::ios::AliyunHelp, host::method::updateOSS, Value());
  store->updateAliyunInfo(reply(1, 3600));
  call = bridge.lastCall(host::ios::AliyunHelp, host::method::updateOSS);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args, Value::record({{"id", kId}, {"secret", kSecret}, {"token", kToken}, {"key", true}}));
  // The capture covers the replies on both platforms, so neither path may write a credential to
  // the log.
  for (const auto& line : log.lines())
    for (auto secret : {kId, kSecret, kToken}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST_F(StoreTest, AReplyWithAnEmptyCredentialIsIgnored) {
  ready(true);
  // Each field is emptied in turn, and the log has to name the one that was missing.
  for (std::string_view field : {"m_strRequestId", "m_strRequestKey", "m_strRequestToken"}) {
    Value r = reply(1, 3600);
    r[field] = "";
    store->updateAliyunInfo(r);
    EXPECT_TRUE(log.contains(field));
  }
  EXPECT_FALSE(store->timerRunning());
  EXPECT_EQ(calls(host::method::updateOSS), 0u);
}

// No answer makes the host ready here, so each upload runs through its whole schedule. The first
// tries at 0, 3, 9, 21 and 45 s; the second starts at 3 s and tries at 6, 12, 24 and 48 s. The
// pair wait from the first request ends at 10 s.
TEST_F(StoreTest, UnreadyUploadAsksRetriesAndGivesUpWithZero) {
  std::vector<int> results;
  store->uploadFile("voice/a.spx", "/tmp/a.spx", AliYunUtil::Done([&](int r) { results.push_back(r); }));
  EXPECT_EQ(sent, std::vector<int>{1});  // the pair at once
  EXPECT_EQ(calls(host::method::getAliyunState), 1u);
  h.clock.advance(2.9);
  EXPECT_EQ(calls(host::method::getAliyunState), 1u);
  h.clock.advance(0.1);  // 3 s
  EXPECT_EQ(calls(host::method::getAliyunState), 2u);
  // A second need while the pair is awaited sends nothing more.
  store->uploadFile("voice/b.spx", "/tmp/b.spx", AliYunUtil::Done([&](int r) { results.push_back(10 + r); }));
  EXPECT_EQ(sent, (std::vector<int>{1, 2}));
  // The pair was lost: after its 10 s a later attempt asks again.
  h.clock.advance(6);  // 9 s: the first retries
  EXPECT_EQ(sent.size(), 2u);
  h.clock.advance(3);  // 12 s: the second's retry after 9 s
  // Only the upload half of the new pair has gone out; its download half is due at 12.1 s.
  EXPECT_EQ(sent.size(), 3u);
  h.clock.advance(45 - 12);  // 3 + 6 + 12 + 24: the first gives up
  EXPECT_EQ(results, std::vector<int>{0});
  EXPECT_TRUE(log.contains(AliYunUtil::kNotReadyLine));
  EXPECT_EQ(calls(host::method::upload), 0u);
  // Reaches 55 s, past the second upload's last try at 48 s. Its 0 is recorded as 10 to tell the
  // two apart.
  h.clock.advance(10);
  EXPECT_EQ(results, (std::vector<int>{0, 10}));
}

TEST_F(StoreTest, UnreadyUploadGoesAheadOnceTheCredentialsCame) {
  std::vector<int> results;
  store->uploadFile("voice/a.spx", "/tmp/a.spx", AliYunUtil::Done([&](int r) { results.push_back(r); }));
  // Set only after the first try has failed, so it is the retry at 3 s that finds the host ready.
  ready(true);
  store->updateAliyunInfo(reply(1, 3600));
  h.clock.advance(3);
  const auto* call = bridge.lastCall(host::android::AliYunClient, host::method::upload);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args.asList().at(0), Value("voice/a.spx"));
  EXPECT_EQ(call->args.asList().at(1), Value("/tmp/a.spx"));
  EXPECT_TRUE(bridge.answerCallback(host::android::AliYunClient, host::method::upload, Value("1")));
  // The host has answered, but upload results pass through a 0.1 s timer first.
  EXPECT_TRUE(results.empty());  // a tenth later
  h.clock.advance(0.1);
  EXPECT_EQ(results, std::vector<int>{1});
}

TEST_F(StoreTest, TwoUploadsHearTheirOwnResults) {
  ready(true);
  std::vector<std::string> heard;
  store->uploadFile("k1", "/tmp/1", AliYunUtil::Done([&](int r) { heard.push_back("one " + std::to_string(r)); }));
  store->uploadFile("k2", "/tmp/2", AliYunUtil::Done([&](int r) { heard.push_back("two " + std::to_string(r)); }));
  std::vector<int> handles;
  for (const auto& c : bridge.calls())
    if (c.method == host::method::upload) handles.push_back(*bridge.callbackOf(c));
  ASSERT_EQ(handles.size(), 2u);
  // Answered in reverse order, so a mix-up of handles would show: each callback must hear its own
  // result, in the order the answers came.
  bridge.invokeCallback(handles[1], Value("0"));
  bridge.invokeCallback(handles[0], Value("1"));
  h.clock.advance(0.1);
  EXPECT_EQ(heard, (std::vector<std::string>{"two 0", "one 1"}));
}

TEST_F(StoreTest, IosTakesTheFirstFieldAndTheSecondVariantsKeys) {
  bridge.setTargetPlatform(native::TargetPlatform::IPhone);
  bridge.answerValue(host::ios::AliyunHelp, host::method::getAliyunState, Value("YES"));
  bridge.answerValue(host::ios::AliyunHelp, host::method::uploadFileEx, Value());
  bridge.answerValue(host::ios::AliyunHelp, host::method::downloadFile, Value());
  std::vector<int> results;
  store->uploadFileEx("k", "/tmp/l", AliYunUtil::Done([&](int r) { results.push_back(r); }));
  const auto* call = bridge.lastCall(host::ios::AliyunHelp, host::method::uploadFileEx);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->args.getInt("id"), 1);
  EXPECT_EQ(call->args.getString("dis"), "k");
  EXPECT_EQ(call->args.getString("loc"), "/tmp/l");
  // This method takes the callback handle as fuctionId, where the plain iOS upload uses callback.
  ASSERT_TRUE(call->args.contains("fuctionId"));
  bridge.invokeCallback(static_cast<int>(call->args.getInt("fuctionId")), Value("1;etag;42"));
  h.clock.advance(0.1);
  // Downloads answer at once, iOS fields cut the same way.
  store->downloadFile("k", "/tmp/d", AliYunUtil::Done([&](int r) { results.push_back(100 + r); }));
  EXPECT_TRUE(bridge.answerCallback(host::ios::AliyunHelp, host::method::downloadFile, Value("1;x")));
  // The 101 is there without another clock advance, because a download's callback runs inside the
  // host's answer.
  EXPECT_EQ(results, (std::vector<int>{1, 101}));
  // Only the first field counts, so the 1 after the semicolon does not turn a failure into a
  // success.
  EXPECT_EQ(AliYunUtil::outcomeOf(Value("0;1"), true), 0);
  EXPECT_EQ(AliYunUtil::outcomeOf(Value("1;x"), false), 0);  // Android has no fields
  EXPECT_EQ(AliYunUtil::outcomeOf(Value("yes"), false), 0);
}

TEST_F(StoreTest, UploadWithoutCallbackOrKeyDoesNothing) {
  ready(true);
  store->uploadFile("k", "/tmp/l", AliYunUtil::Done{});
  store->uploadFile("", "/tmp/l", AliYunUtil::Done([](int) { ADD_FAILURE(); }));
  // Longer than the 45 s of a full retry schedule, so a retry started by mistake would show. Both
  // uploads are refused before the host is even asked for its state.
  h.clock.advance(60);
  EXPECT_EQ(calls(host::method::upload), 0u);
  EXPECT_EQ(calls(host::method::getAliyunState), 0u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(StoreTest, DesktopIsNeverReadyAndAnswersZero) {
  native::FakeBridge desktop(native::TargetPlatform::Linux);
  AliYunUtil d({.bridge = desktop,
                .scheduler = h.director.scheduler(),
                .clock = h.clock,
                .sendKeyRequest = [this](int type) { sent.push_back(type); },
                .folders = {},
                .random = {}});
  EXPECT_FALSE(d.getAliyunState(true));
  std::vector<int> results;
  d.uploadFile("k", "/tmp/l", AliYunUtil::Done([&](int r) { results.push_back(r); }));
  d.downloadFile("k", "/tmp/l", AliYunUtil::Done([&](int r) { results.push_back(10 + r); }));
  // Starts as true, so that the expected false can only come from the callback.
  bool stored = true;
  d.uploadFile("k", "/tmp/l", std::function<void(bool)>([&](bool s) { stored = s; }));
  // The reply still starts the countdown, but there is no host to pass the credentials to, so the
  // bridge records no call.
  d.updateAliyunInfo(reply(1, 3600));
  EXPECT_TRUE(results.empty());
  h.clock.advance(0.1);
  EXPECT_EQ(results, (std::vector<int>{0, 10}));
  EXPECT_FALSE(stored);
  EXPECT_TRUE(desktop.calls().empty());
  EXPECT_TRUE(sent.empty());  // no retry, no request
}

TEST(AliYunFolders, ByProductAndServerType) {
  struct Row {
    std::optional<std::int64_t> product;
    int type;
    std::string head, voice, share;
  };
  // One row for each return in foldersFor, then more for the fallback: a listed product on WC, an
  // unlisted product on WW, and no product on NC.
  const std::vector<Row> rows{
      {102, GlobalConf::NC, "newPlatform/image/head/wc/", "newPlatform/voice/wc/",
       "newPlatform/zxrgamemobile/image/shareimage/wc/"},
      {249, GlobalConf::WW, "newPlatform/image/head/ww/", "newPlatform/voice/ww/",
       "newPlatform/zxrgamemobile/image/shareimage/ww/"},
      {248, GlobalConf::WW, "newPlatform/image/head/vqww/", "newPlatform/voice/vqww/",
       "newPlatform/zxrgamemobile/image/shareimage/vqww/"},
      {103, GlobalConf::WC, "newPlatform/image/head/wc/", "newPlatform/voice/wc/",
       "newPlatform/palvogamemobile/image/shareimage/wc/"},
      {555, GlobalConf::WW, "newPlatform/image/head/wc/", "newPlatform/voice/wc/",
       "newPlatform/palvogamemobile/image/shareimage/wc/"},
      {std::nullopt, GlobalConf::NC, "newPlatform/image/head/wc/", "newPlatform/voice/wc/",
       "newPlatform/palvogamemobile/image/shareimage/wc/"},
  };
  for (const Row& r : rows) {
    auto f = AliYunUtil::foldersFor(r.product, r.type);
    EXPECT_EQ(f.headPath, r.head) << r.product.value_or(0) << "/" << r.type;
    EXPECT_EQ(f.voicePath, r.voice) << r.product.value_or(0) << "/" << r.type;
    EXPECT_EQ(f.shareImage, r.share) << r.product.value_or(0) << "/" << r.type;
  }
}

}  // namespace
}  // namespace hall
