/*
 * Drives Platform against a fake bridge that records calls and fails those it has no answer for,
 * with the engine harness supplying the director and a clock moved by hand. A test first prepares
 * the fake's immediate answer, makes the call, then plays the host by answering the callback and
 * advances the clock past the 0.1 s delay. The immediate answer and the callback's answer are
 * separate steps, as they are in the code under test.
 */
#include "app/hall/base/util/Platform.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/testsupport/EngineHarness.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;
using native::FakeBridge;
namespace TargetPlatform = native::TargetPlatform;
namespace host = native::host;

// Injected ids that differ from the build settings, so an expected value can only have come from
// the constructor argument.
const Platform::PackageIds kIds{"com.example.hall", "com.example.hall.windows", "com.example.hall.mac"};

// Members are built in the order written, and platform takes references to phone and to the
// engine's director, so it must stay last.
struct PlatformFixture {
  explicit PlatformFixture(int target) : phone(target) {}
  engine::testing::EngineHarness engine;
  FakeBridge phone;
  Platform platform{phone, engine.director, kIds};
};

TEST(Platform, InstalledAppAndPackageIdByPlatformWithoutTheHost) {
  struct Case {
    int target;
    bool installed;
    std::optional<std::string> package;
  };
  // Linux shares the Windows row, and the web target shows the leftover case: any app counts as
  // installed, but there is no package id.
  for (const Case& c : {Case{TargetPlatform::Linux, false, "com.example.hall.windows"},
                        Case{TargetPlatform::Windows, false, "com.example.hall.windows"},
                        Case{TargetPlatform::IPhone, true, "com.example.hall"},
                        Case{TargetPlatform::IPad, true, "com.example.hall"},
                        Case{TargetPlatform::Mac, true, "com.example.hall.mac"},
                        Case{TargetPlatform::Emscripten, true, std::nullopt}}) {
    PlatformFixture f(c.target);
    EXPECT_EQ(f.platform.isAppInstalled("com.tencent.mm"), c.installed) << c.target;
    EXPECT_EQ(f.platform.getAppPackageName(), c.package) << c.target;
    // These answers are fixed ones; not one of them may cost a call to the host.
    EXPECT_TRUE(f.phone.calls().empty()) << c.target;
  }
}

TEST(Platform, BuildSettingsGiveTheDesktopAndMacIdsFromTheIosOne) {
  Platform::PackageIds ids = Platform::buildPackageIds();
  EXPECT_FALSE(ids.ios.empty());
  // Holds while the build overrides at most the iOS id, since the other two are derived from it.
  EXPECT_EQ(ids.windows, ids.ios + ".windows");
  EXPECT_EQ(ids.mac, ids.ios + ".mac");
}

TEST(Platform, AndroidAsksTheHost) {
  PlatformFixture f(TargetPlatform::Android);
  // No answer is prepared yet, so the fake fails the call and the result falls back to false.
  EXPECT_FALSE(f.platform.isAppInstalled("com.tencent.mm"));  // failed call
  f.phone.answerValue(host::android::PalvoPublicUtil, host::method::isAppInstalled, true);
  EXPECT_TRUE(f.platform.isAppInstalled("com.tencent.mm"));
  EXPECT_EQ(f.phone.lastCall(host::android::PalvoPublicUtil, host::method::isAppInstalled)->args,
            Value::list({"com.tencent.mm"}));
  // On Android a failed call gives an empty name, not the missing value that the web target gives.
  EXPECT_EQ(f.platform.getAppPackageName(), "");  // failed call
  f.phone.answerValue(host::android::AppActivity, host::method::getMyPackageName, "com.x");
  EXPECT_EQ(f.platform.getAppPackageName(), "com.x");
  EXPECT_EQ(f.platform.getSDcardPath(), "");
  EXPECT_EQ(f.platform.writeToSDFile("a", "b"), std::nullopt);
  // A null answer is enough here, because writeToSDFile looks only at whether the call succeeded.
  f.phone.answerValue(host::android::PalvoPublicUtil, host::method::writeToSDFile, Value());
  EXPECT_EQ(f.platform.writeToSDFile("a", "b"), true);
  // Still without a prepared answer, so the bridge's error itself comes back as the value.
  EXPECT_EQ(f.platform.isExistSDCard(), Value(native::BridgeError::MethodNotFound));
}

TEST(Platform, EmptyAssetToPathArgumentCallsNothing) {
  PlatformFixture f(TargetPlatform::Android);
  f.platform.assetToPath("", "/sdcard/a");
  f.platform.assetToPath("res/a", "");
  EXPECT_TRUE(f.phone.calls().empty());
  // With both arguments present the call does go out, which shows that the empty argument stopped
  // the earlier two and not the platform.
  f.platform.assetToPath("res/a", "/sdcard/a");
  EXPECT_TRUE(f.phone.called(host::android::PalvoPublicUtil, host::method::assetToPath));
}

TEST(Platform, PicturePathArrivesATenthOfASecondLaterOnTheRunningScene) {
  for (int target : {TargetPlatform::Android, TargetPlatform::IPhone}) {
    PlatformFixture f(target);
    // The null value only makes the request succeed; the picture's path comes later through the
    // callback. Class and method differ between the two hosts.
    f.phone.answerValue(target == TargetPlatform::Android ? host::android::PalvoImageUtil : host::ios::AppController,
                        target == TargetPlatform::Android ? host::method::openLocalPhoto : host::method::openPhotoLibrary,
                        Value());
    std::vector<std::string> got;
    ASSERT_TRUE(f.platform.openLocalPhoto([&](const std::string& path) { got.push_back(path); }, 2));
    const FakeBridge::Call& call = f.phone.calls().back();
    // On Android the image type is the second argument, after the callback handle at index 0; on
    // iOS it is found by its key.
    if (target == TargetPlatform::Android)
      EXPECT_EQ(call.args.asList().at(1), Value(2));
    else
      EXPECT_EQ(call.args["imageType"], Value(2));
    ASSERT_TRUE(f.phone.answerCallback(call.className, call.method, Value("/pics/1.jpg")));
    // At 0.09 s the path is still held back; the next step brings the clock to 0.11 s, past the
    // 0.1 s delay.
    f.engine.clock.advance(0.09);
    EXPECT_TRUE(got.empty());
    f.engine.clock.advance(0.02);
    EXPECT_EQ(got, std::vector<std::string>{"/pics/1.jpg"});
  }
}

TEST(Platform, PicturePathIsDroppedWhenNoSceneRuns) {
  PlatformFixture f(TargetPlatform::Android);
  f.phone.answerValue(host::android::PalvoImageUtil, host::method::openCamara, Value());
  bool called = false;
  ASSERT_TRUE(f.platform.openCamara([&](const std::string&) { called = true; }));
  // The scene goes away between the request and the host's answer. The handle is still registered,
  // so answerCallback succeeds, but the path has no running scene to arrive on and is dropped even
  // after a full second.
  f.engine.director.end();
  EXPECT_TRUE(f.phone.answerCallback(host::android::PalvoImageUtil, host::method::openCamara, Value("/p.jpg")));
  f.engine.clock.advance(1);
  EXPECT_FALSE(called);
}

TEST(Platform, FailedPictureCallIsFalseAndItsCallbackIsDropped) {
  PlatformFixture f(TargetPlatform::IPhone);
  // The fake has no answer for openCamera, so the call fails after the callback was registered.
  EXPECT_FALSE(f.platform.openCamara([](const std::string&) {}));
  const FakeBridge::Call& call = f.phone.calls().back();
  EXPECT_EQ(call.method, host::method::openCamera);
  // Answering finds no callback, because the handle was dropped when the call failed.
  EXPECT_FALSE(f.phone.answerCallback(call.className, call.method, Value("/p.jpg")));
}

TEST(Platform, DesktopPictureCallsAnswerNoPictureAfterTheDelay) {
  PlatformFixture f(TargetPlatform::Linux);
  std::vector<std::string> got;
  EXPECT_TRUE(f.platform.openCamara([&](const std::string& p) { got.push_back("camera:" + p); }));
  EXPECT_TRUE(f.platform.openLocalPhoto([&](const std::string& p) { got.push_back("photo:" + p); }));
  // Even an answer known beforehand must not arrive inside the call, so callers see one order of
  // events on every platform.
  EXPECT_TRUE(got.empty());
  f.engine.clock.advance(0.11);
  // Both callbacks get an empty path, in the order of the requests.
  EXPECT_EQ(got, (std::vector<std::string>{"camera:", "photo:"}));
  EXPECT_TRUE(f.phone.calls().empty());
}

TEST(Platform, PayResultReachesTheCallbackAsANumber) {
  PlatformFixture f(TargetPlatform::IPhone);
  f.phone.answerValue(host::ios::PalvoPublicUtil, host::method::zxrpay, Value());
  std::vector<std::optional<double>> got;
  f.platform.zxrpay("1", "{}", [&](std::optional<double> r) { got.push_back(r); });
  const FakeBridge::Call& call = f.phone.calls().back();
  EXPECT_EQ(call.args["m_type"], Value("1"));
  // The text "0" must arrive as the number 0.0, which is a result and not the missing value that
  // text without a number would give.
  ASSERT_TRUE(f.phone.answerCallback(call.className, call.method, Value("0")));
  f.engine.clock.advance(0.11);
  EXPECT_EQ(got, (std::vector<std::optional<double>>{0.0}));
}

TEST(Platform, OldPlatformAccountKeyNeverReachesTheLog) {
  PlatformFixture f(TargetPlatform::Android);
  const std::string answer =
      R"({"zxruserid":"1001","zxruserkey":"SECRETKEY0123456789abcdef0123456789","zxruserNickName":"n"})";
  f.phone.answerValue(host::android::PalvoPublicUtil, host::method::getUserLoginInfor, answer);
  // The capture starts before the call so that it sees whatever getUserLoginInfor logs. The caller
  // still gets the full text; only the log must be without the key.
  engine::log::Capture log;
  EXPECT_EQ(f.platform.getUserLoginInfor(), answer);
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("SECRETKEY"), std::string::npos) << line;
  PlatformFixture desktop(TargetPlatform::Linux);
  EXPECT_EQ(desktop.platform.getUserLoginInfor(), std::nullopt);
}

}  // namespace
}  // namespace hall
