/*
 * Plays whole recordings against a scripted host, with a clock that moves only when a test moves
 * it. The clip store is a real AliYunUtil on the same fake bridge, so uploads and downloads show
 * up as host calls beside those of the recorder. A test acts as the host: finish() reports the
 * clip file complete, and answering the upload or download callback with "1" or "0" decides how
 * the transfer ended. Volumes, screen messages, key requests and results are collected in the
 * fixture, where the tests read them.
 */
#include "app/hall/base/voice/VoiceRecordUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "engine/audio/SilentAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/testsupport/UiDriver.h"
#include "engine/testsupport/TempDir.h"
#include "engine/ui/Widget.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

namespace host = native::host;
using engine::Value;
using Result = VoiceRecordUtil::Result;

// A fixed id in the form the random source gives, so the expected paths and remote keys are known
// beforehand.
constexpr std::string_view kClip = "0123456789abcdef0123456789abcdef";

// The bridge, the clock, the store and the music stand before voice, so they still exist when its
// destructor unmutes.
class VoiceTest : public ::testing::Test {
 protected:
  engine::log::Capture log;
  engine::testing::TempDir dir;
  engine::testing::UiDriver h;
  native::FakeBridge bridge{native::TargetPlatform::Android};
  engine::Preferences prefs{dir / "prefs.sqlite"};
  engine::SilentAudio audio;
  GameMusicUtil music{prefs, audio, [] { return std::nullopt; }};
  // Holds the type numbers of the key requests the store sent, in order.
  std::vector<int> keyRequests;
  AliYunUtil store{{.bridge = bridge,
                    .scheduler = h.director.scheduler(),
                    .clock = h.clock,
                    .sendKeyRequest = [this](int t) { keyRequests.push_back(t); },
                    .folders = AliYunUtil::foldersFor(102, 3),
                    .random = {}}};
  std::vector<std::string> screen;
  bool permission = true;
  std::unique_ptr<VoiceRecordUtil> voice;
  std::vector<Result> heard;

  void SetUp() override {
    // An empty answer is enough to make a call succeed. Without one it would fail, and startRecord
    // would take its refusal path.
    for (auto m : {host::method::startRecordingWriteFile, host::method::stopRecording, host::method::playVoiceFile})
      bridge.answerValue(host::android::VoiceHelper, m, Value());
    bridge.answerValue(host::android::AliYunClient, host::method::getAliyunState, Value(true));
    bridge.answerValue(host::android::AliYunClient, host::method::upload, Value());
    bridge.answerValue(host::android::AliYunClient, host::method::download, Value());
    // The two volumes differ, so a restore that mixed up music and effects would show.
    audio.setMusicVolume(0.8f);
    audio.setEffectsVolume(0.6f);
    voice = std::make_unique<VoiceRecordUtil>(VoiceRecordUtil::Deps{
        .bridge = bridge,
        .director = h.director,
        .store = store,
        .writablePath = dir.path(),
        .muteAll = [this](bool on) { on ? music.museAll() : music.resumeAll(); },
        .recordPermission = [this] { return permission; },
        .showTip = [this](std::int64_t id) { screen.push_back("tip " + std::to_string(id)); },
        .toast = [this](std::string_view t) { screen.push_back("toast " + std::string(t)); },
        .newClipId = [] { return std::string(kClip); }});
  }
  VoiceRecordUtil::RecordCallback recorder() {
    return [this](const Result& r) { heard.push_back(r); };
  }
  // Compares the method name alone, not the class, and adds one for each match.
  std::size_t calls(std::string_view method) const {
    std::size_t n = 0;
    for (const auto& c : bridge.calls()) n += c.method == method;
    return n;
  }
  bool silent() const { return audio.musicVolume() == 0 && audio.effectsVolume() == 0; }
  // Compared exactly: the volumes must come back as the very values set in SetUp.
  bool restored() const { return audio.musicVolume() == 0.8f && audio.effectsVolume() == 0.6f; }
  // The host says the clip file is complete.
  void finish() { ASSERT_TRUE(bridge.answerCallback(host::android::VoiceHelper, host::method::startRecordingWriteFile, Value("done"))); }
};

// The recorder takes its remote folder from the store, so the expected text follows from the
// folders chosen for the store above.
TEST_F(VoiceTest, ClipFolderIsMadeAndTheRemoteFolderIsTheStoresVoiceFolder) {
  EXPECT_TRUE(std::filesystem::is_directory(dir / "phrase/"));
  EXPECT_EQ(voice->talkPath(), dir / "phrase/");
  EXPECT_EQ(voice->serverTalkPath(), "newPlatform/voice/ww/");
}

// The refusal comes before the mute and before the host is called. The result carries 0 and none
// of the optional fields, which is how a callback tells it from a failed upload.
TEST_F(VoiceTest, WithoutPermissionATipAndALoneZeroAndNothingMuted) {
  permission = false;
  EXPECT_EQ(voice->startRecord(recorder()), std::nullopt);
  EXPECT_EQ(screen, std::vector<std::string>{"tip 234"});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].result, 0);
  EXPECT_FALSE(heard[0].fileName || heard[0].clipId || heard[0].seconds);
  EXPECT_TRUE(restored());
  EXPECT_EQ(calls(host::method::startRecordingWriteFile), 0u);
}

// Follows one clip through all steps: muted while recording, restored at the report, uploaded
// under the remote folder, and only then heard by the caller.
TEST_F(VoiceTest, AStoppedClipIsUploadedAndTheCallerHearsItsLength) {
  auto name = voice->startRecord(recorder());
  ASSERT_EQ(name, std::string(kClip) + ".spx");
  EXPECT_TRUE(silent());
  const auto* start = bridge.lastCall(host::android::VoiceHelper, host::method::startRecordingWriteFile);
  ASSERT_TRUE(start);
  // Android gets the id, the folder and the name as separate values in this order.
  EXPECT_EQ(start->args.asList().at(0), Value(kClip));
  EXPECT_EQ(start->args.asList().at(1), Value(voice->talkPath()));
  EXPECT_EQ(start->args.asList().at(2), Value(*name));
  // Stop and report follow without more clock time, so the length is exactly 3.25 s.
  h.clock.advance(3.25);
  voice->stopRecord();
  finish();
  EXPECT_TRUE(restored());
  const auto* up = bridge.lastCall(host::android::AliYunClient, host::method::upload);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->args.asList().at(0), Value("newPlatform/voice/ww/" + *name));
  EXPECT_EQ(up->args.asList().at(1), Value(voice->talkPath() + *name));
  bridge.answerCallback(host::android::AliYunClient, host::method::upload, Value("1"));
  // Gives the store time to pass the result on before it is looked at.
  h.clock.advance(0.1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].result, 1);
  EXPECT_EQ(heard[0].clipId, std::string(kClip));
  EXPECT_EQ(heard[0].fileName, *name);
  EXPECT_DOUBLE_EQ(*heard[0].seconds, 3.25);
  // A stored clip needs no new keys.
  EXPECT_TRUE(keyRequests.empty());
}

TEST_F(VoiceTest, AShortClipIsDroppedAndTheSoundsComeBack) {
  (void)voice->startRecord(recorder());
  // 0.3 s lies below the minimum of 0.5 s, so the stop counts but the length does not pass.
  h.clock.advance(0.3);
  voice->stopRecord();
  finish();
  EXPECT_TRUE(restored());
  // Runs past the 2 s of the delayed unmute as well, so a late upload or result would be noticed.
  h.clock.advance(5);
  EXPECT_EQ(calls(host::method::upload), 0u);
  EXPECT_TRUE(heard.empty());
}

// At 28.9 s nothing may have happened yet; the next 0.1 s reaches 29 s and the timer sends the
// stop. It counts as a normal stop, so recordOK is true and the clip is kept.
TEST_F(VoiceTest, ANeverStoppedRecordingStopsItselfAt29SecondsAndUploads) {
  (void)voice->startRecord(recorder());
  h.clock.advance(28.9);
  EXPECT_EQ(calls(host::method::stopRecording), 0u);
  h.clock.advance(0.1);
  EXPECT_EQ(calls(host::method::stopRecording), 1u);
  EXPECT_TRUE(voice->recordOK());
  // The length is taken at the report, so 29.8 s still lies under the limit of 30 s. The report
  // also comes before the delayed unmute at 31 s.
  h.clock.advance(0.8);  // the report at 29.8 s
  finish();
  EXPECT_EQ(calls(host::method::upload), 1u);
}

TEST_F(VoiceTest, ACancelledClipUploadsNothingAndTheTimerGoes) {
  (void)voice->startRecord(recorder());
  h.clock.advance(2);
  voice->cancelRecord();
  // The timer must be gone at the cancel itself, not only when the host reports.
  EXPECT_FALSE(voice->autoStopPending());
  finish();
  EXPECT_TRUE(restored());
  // Goes to 42 s, well past the 29 s at which a timer left behind would send a second stop.
  h.clock.advance(40);
  EXPECT_EQ(calls(host::method::upload), 0u);
  EXPECT_EQ(calls(host::method::stopRecording), 1u);  // no auto-stop after the cancel
  // The recorder hears nothing of a cancelled clip, not even a 0.
  EXPECT_TRUE(heard.empty());
}

// The caller hears the 0 with the clip's name, and the store then asks for its keys: type 1 first
// and type 2 after another 0.1 s.
TEST_F(VoiceTest, AFailedUploadAsksForFreshKeys) {
  (void)voice->startRecord(recorder());
  h.clock.advance(1);
  voice->stopRecord();
  finish();
  bridge.answerCallback(host::android::AliYunClient, host::method::upload, Value("0"));
  h.clock.advance(0.1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].result, 0);
  EXPECT_EQ(keyRequests, std::vector<int>{1});
  h.clock.advance(0.1);
  EXPECT_EQ(keyRequests, (std::vector<int>{1, 2}));
}

// finish() is never called here, so only the delayed unmute can restore the volumes: still silent
// 1.9 s after the stop, back at 2 s.
TEST_F(VoiceTest, ASilentHostGetsTheVolumesBackTwoSecondsAfterTheStop) {
  (void)voice->startRecord(recorder());
  h.clock.advance(1);
  voice->stopRecord();
  h.clock.advance(1.9);
  EXPECT_TRUE(silent());
  h.clock.advance(0.1);
  EXPECT_TRUE(restored());
  // A start the host refuses brings them back at once.
  bridge.fail(host::android::VoiceHelper, host::method::startRecordingWriteFile, native::BridgeError::ExceptionOccurred);
  // This start mutes before it calls the host, so the refusal has to undo the mute itself, and no
  // auto-stop may be left behind.
  EXPECT_EQ(voice->startRecord(recorder()), std::nullopt);
  EXPECT_TRUE(restored());
  EXPECT_FALSE(voice->autoStopPending());
}

TEST_F(VoiceTest, ALateReportOfAnEarlierRecordingKeepsTheCurrentOneMuted) {
  (void)voice->startRecord(recorder());
  // The number of the first callback is saved now, because after the second start the last call is
  // the second recording's.
  const int first = *bridge.callbackOf(*bridge.lastCall(host::android::VoiceHelper, host::method::startRecordingWriteFile));
  h.clock.advance(1);
  // The cancel sets the delayed unmute for 2 s later; the start that follows at once must remove
  // it.
  voice->cancelRecord();
  (void)voice->startRecord(recorder());
  h.clock.advance(1);
  // The first recording reports one second into the second one. Its number is no longer the
  // latest, so it neither unmutes nor uploads.
  bridge.invokeCallback(first, Value("done"));
  EXPECT_TRUE(silent());
  h.clock.advance(1);
  voice->stopRecord();
  finish();
  EXPECT_TRUE(restored());
  // The second recording starts at 1 s and is reported at 3 s, which makes 2; measured from the
  // first start it would be 3.
  EXPECT_DOUBLE_EQ(voice->voiceTime(), 2);  // the second recording's length
  EXPECT_EQ(calls(host::method::upload), 1u);
}

// A whole clip with fresh store credentials: nothing secret in the log.
TEST_F(VoiceTest, AWholeClipFlowLogsNoCredential) {
  // Lets the host take the credentials, so the upload below runs with them in place.
  bridge.answerValue(host::android::AliYunClient, host::method::updateOSS, Value());
  // Made-up marks that appear nowhere else, so finding one in a log line can only mean that the
  // credential was written there.
  const std::string id = "VOICE-KEYID-31a7", secret = "VOICE-SECRET-8c2f", token = "VOICE-TOKEN-d94e";
  store.updateAliyunInfo(Value::record({{"m_nReqType", 1},
                                        {"m_strRequestId", id},
                                        {"m_strRequestKey", secret},
                                        {"m_strRequestToken", token},
                                        {"m_nExpireSecond", 3600},
                                        {"m_nRetCode", 0}}));
  (void)voice->startRecord();
  h.clock.advance(2);
  voice->stopRecord();
  finish();
  // A failed upload is chosen so that the path which asks for new keys is searched too.
  bridge.answerCallback(host::android::AliYunClient, host::method::upload, Value("0"));
  h.clock.advance(0.2);
  for (const auto& line : log.lines())
    for (const auto& s : {id, secret, token}) EXPECT_EQ(line.find(s), std::string::npos) << line;
  // Shows that the flow really went on to the key requests, so the log check covers them.
  EXPECT_EQ(keyRequests, (std::vector<int>{1, 2}));
}

TEST_F(VoiceTest, OnlyPlainClipNamesBecomePaths) {
  // The names fail for different reasons: a way out of the folder, a subfolder, an empty stem,
  // another extension, a dot in the stem, 65 characters, a zero byte and an absolute path. The
  // zero byte needs the explicit length 7, or the text would end after "a".
  for (const std::string& bad : std::vector<std::string>{"../a.spx", "a/b.spx", ".spx", "a.mp3", "a..spx", std::string(65, 'a') + ".spx",
                          std::string("a\0b.spx", 7), "/etc/x.spx"}) {
    int done = 0;
    voice->playRecord(bad, [&] { ++done; });
    // Counted right after the call, without moving the clock: a refused name must end the wait at
    // once.
    EXPECT_EQ(done, 1) << bad;  // at once
  }
  // No name reached the host, and building the fixture made no host call either.
  EXPECT_TRUE(bridge.calls().empty());
  // One log line for each of the eight names.
  EXPECT_EQ(log.count("clip name refused"), 8u);
  for (const std::string& good : std::vector<std::string>{"a.spx", std::string(64, 'Z') + ".spx", "p-1_2.spx"})
    EXPECT_TRUE(VoiceRecordUtil::acceptableName(good)) << good;
  // A clip id that would not make a plain name is never used.
  VoiceRecordUtil other({.bridge = bridge,
                         .director = h.director,
                         .store = store,
                         .writablePath = dir.path(),
                         .muteAll = {},
                         .recordPermission = {},
                         .showTip = {},
                         .toast = {},
                         .newClipId = [] { return std::string("../../x"); }});
  // The unsuitable id is refused before the mute or any host call. All the optional functions are
  // left empty here, so this also shows that a refusal works without them.
  EXPECT_EQ(other.startRecord(), std::nullopt);
  EXPECT_TRUE(bridge.calls().empty());
  // The id points outside the clip folder, and nothing was written inside it either.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "phrase/"));
}

// Without a recorder the default callback takes over. Upload, download and playback run one after
// the other, each waiting for the host's answer to the one before, and all three use the same clip
// name.
TEST_F(VoiceTest, DefaultCallbackDownloadsTheClipAndPlaysIt) {
  auto name = voice->startRecord();
  h.clock.advance(1);
  voice->stopRecord();
  finish();
  bridge.answerCallback(host::android::AliYunClient, host::method::upload, Value("1"));
  h.clock.advance(0.1);
  const auto* down = bridge.lastCall(host::android::AliYunClient, host::method::download);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->args.asList().at(0), Value("newPlatform/voice/ww/" + *name));
  EXPECT_EQ(down->args.asList().at(1), Value(voice->talkPath() + *name));
  bridge.answerCallback(host::android::AliYunClient, host::method::download, Value("1"));
  const auto* play = bridge.lastCall(host::android::VoiceHelper, host::method::playVoiceFile);
  ASSERT_TRUE(play);
  EXPECT_EQ(play->args.asList().at(0), Value(voice->talkPath() + *name));
}

TEST_F(VoiceTest, IosRecordsThroughVoiceManagerAndPassesTheEndOnLater) {
  // The platform is asked at each call, so changing it after voice was built is enough.
  bridge.setTargetPlatform(native::TargetPlatform::IPhone);
  bridge.answerValue(host::ios::VoiceManager, host::method::startRecording, Value());
  bridge.answerValue(host::ios::VoiceManager, host::method::playVoice, Value());
  auto name = voice->startRecord(recorder());
  const auto* start = bridge.lastCall(host::ios::VoiceManager, host::method::startRecording);
  ASSERT_TRUE(start);
  // iOS gets the folder and the name joined into one path, inside a record.
  EXPECT_EQ(start->args.getString("spxFile"), voice->talkPath() + *name);
  EXPECT_EQ(start->args.getString("uuid"), kClip);
  // The record carries the number of a callback that must really be registered with the bridge, or
  // the finish report would go nowhere.
  EXPECT_TRUE(bridge.hasCallback(static_cast<int>(start->args.getInt("callBackFutionId"))));
  int ended = 0;
  voice->playRecord("peer-1.spx", [&] { ++ended; });
  const auto* play = bridge.lastCall(host::ios::VoiceManager, host::method::playVoice);
  ASSERT_TRUE(play);
  bridge.invokeCallback(static_cast<int>(play->args.getInt("callBackFutionId")), Value("end"));
  // The host has reported the end, but on iOS done waits until the clock moves, outside the host's
  // callback.
  EXPECT_EQ(ended, 0);
  h.clock.advance(0.1);
  EXPECT_EQ(ended, 1);
}

// The toast and the refused result come without a mute and without a host call; stopping
// afterwards must not reach the host either.
TEST_F(VoiceTest, DesktopToastsAndAnswersZeroAlone) {
  bridge.setTargetPlatform(native::TargetPlatform::Linux);
  EXPECT_EQ(voice->startRecord(recorder()), std::nullopt);
  EXPECT_EQ(screen, std::vector<std::string>{"toast 对不起，请用真机录音！"});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].fileName);
  EXPECT_TRUE(restored());
  voice->stopRecord();
  int ended = 0;
  voice->playRecord("a.spx", [&] { ++ended; });
  // Nothing is played on a desktop, yet done may not run inside playRecord. Moving the clock by 0
  // gives the one frame it waits for.
  EXPECT_EQ(ended, 0);
  h.clock.advance(0);
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(bridge.calls().empty());
}

// Sends real touches through the input path, so it covers the listener as well as the recorder's
// own methods.
TEST_F(VoiceTest, AButtonStartsStopsAndCancels) {
  auto button = engine::Widget::create(h.ui);
  button->setContentSize({100, 100});
  button->setTouchEnabled(true);
  button->setPosition(200, 200);
  h.scene->addChild(button);
  std::vector<engine::TouchEventType> seen;
  voice->addVoiceRecordTouchCallback(*button, [&](engine::Widget&, engine::TouchEventType t) { seen.push_back(t); });
  h.touchDown({200, 200});
  EXPECT_EQ(calls(host::method::startRecordingWriteFile), 1u);
  // The move stays inside the button of 100 by 100, so the release arrives as Ended and not as
  // Canceled.
  h.touchMove({205, 205});
  h.clock.advance(1);
  h.touchUp({205, 205});
  EXPECT_TRUE(voice->recordOK());
  EXPECT_EQ(calls(host::method::stopRecording), 1u);
  h.touchDown({200, 200});
  // A touch taken away by the system must lead to cancelRecord, which leaves recordOK false while
  // the host still gets its stop.
  h.director.input().touchCancelled(1, {200, 200});
  h.clock.advance(0);
  EXPECT_FALSE(voice->recordOK());
  EXPECT_EQ(calls(host::method::startRecordingWriteFile), 2u);
  EXPECT_EQ(calls(host::method::stopRecording), 2u);
  // The caller's own callback hears all the events in order, including the move, on which the
  // recorder does nothing.
  EXPECT_EQ(seen, (std::vector<engine::TouchEventType>{engine::TouchEventType::Began, engine::TouchEventType::Moved,
                                                       engine::TouchEventType::Ended, engine::TouchEventType::Began,
                                                       engine::TouchEventType::Canceled}));
}

}  // namespace
}  // namespace hall
