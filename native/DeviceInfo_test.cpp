/*
 * Runs DeviceInfo against a scripted FakeBridge for phones and against DesktopBridge or a Linux
 * fake for desktop, with a fresh temporary folder where files matter. The first tests follow the
 * device id through its sources: stored file, device identifier, drawn id. The later ones check
 * version codes, text queries, channel data and list comparison. A few tests use the bridge
 * directly, for its error names, its masked diagnostics and its callback handles.
 */
#include "native/DeviceInfo.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"

namespace native {
namespace {

using engine::Value;
using engine::testing::TempDir;

// Checks the form only, length and alphabet, since the value itself is random.
bool isDrawnId(const std::string& id) {
  return id.size() == MachineKey::kIdLength && id.find_first_not_of(MachineKey::kAlphabet) == std::string::npos;
}

// The placeholder makes a comparison fail with a readable message when the file does not exist.
std::string keyFile(const TempDir& dir) { return engine::FileUtils::readFile(dir / "machineKey.txt").value_or("<missing>"); }

TEST(DeviceInfo, DesktopDrawsAnIdOnceAndKeepsItAcrossRuns) {
  TempDir dir;
  DesktopBridge bridge;
  // The temporary object stands for the first run. Nothing but the key file passes from it to
  // nextRun, so an equal id proves that it was stored and read back.
  std::string id = DeviceInfo(bridge, dir.path()).getDeviceId();
  EXPECT_TRUE(isDrawnId(id)) << id;
  EXPECT_EQ(keyFile(dir), "machineKey = " + id);
  DeviceInfo nextRun(bridge, dir.path());
  EXPECT_EQ(nextRun.getDeviceId(), id);
  EXPECT_EQ(nextRun.getLauncher_machineKey(), id);
}

TEST(DeviceInfo, KeyFileWithoutAValueGetsANewId) {
  // Each content lacks a value in a different way: nothing after the separator, no separator, no
  // name, or an empty file. All must read as nothing and be replaced, or the device would keep an
  // empty id.
  for (std::string content : {"machineKey = ", "machineKey =", "machineKey", "=", ""}) {
    TempDir dir;
    ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "machineKey.txt", content));
    DesktopBridge bridge;
    DeviceInfo device(bridge, dir.path());
    EXPECT_EQ(device.getLauncher_machineKey(), std::nullopt) << content;
    std::string id = device.getDeviceId();
    EXPECT_TRUE(isDrawnId(id)) << content;
    EXPECT_EQ(keyFile(dir), "machineKey = " + id) << content;
  }
}

TEST(DeviceInfo, StoredIdIsTrimmedAndWinsOverTheDeviceIdentifier) {
  TempDir dir;
  // The extra space and the line break must not become part of the id.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "machineKey.txt", "machineKey =  abc123\n"));
  FakeBridge phone(TargetPlatform::Android);
  // The phone could answer too, so this fails if the bridge is asked before the file.
  phone.answerValue(DeviceInfo::javaClassName, "uniqueGlobalDeviceIdentifier", "device-imei");
  EXPECT_EQ(DeviceInfo(phone, dir.path()).getDeviceId(), "abc123");
}

TEST(DeviceInfo, DeviceIdentifierIsUsedButNotStored) {
  TempDir dir;
  // An iPad must take the iOS path just as an iPhone does.
  FakeBridge phone(TargetPlatform::IPad);
  phone.answerValue("CurPhoneInfo", "getUUIDName", "5A1F-UUID-0042");
  engine::log::Capture log;
  EXPECT_EQ(DeviceInfo(phone, dir.path()).getDeviceId(), "5A1F-UUID-0042");
  // Only drawn ids are written; one the device can repeat is left out of the file.
  EXPECT_FALSE(engine::FileUtils::isFile(dir / "machineKey.txt"));
  EXPECT_TRUE(log.contains("ios  getUUIDName:"));
  EXPECT_FALSE(log.contains("5A1F-UUID-0042"));  // the device id is masked in the log
}

TEST(DeviceInfo, DrawnIdsUseTheWholeAlphabetButNoN) {
  std::set<char> seen;
  std::set<std::string> ids;
  for (int i = 0; i < 400; ++i) {
    std::string id = MachineKey::draw();
    ASSERT_TRUE(isDrawnId(id)) << id;
    ids.insert(id);
    seen.insert(id.begin(), id.end());
  }
  // Sets drop duplicates, so a size of 400 means that no id was drawn twice, and 35 that each of
  // that many characters turned up at least once.
  EXPECT_EQ(ids.size(), 400u);
  EXPECT_EQ(seen.size(), 35u);
  EXPECT_FALSE(seen.contains('n'));
}

TEST(DeviceInfo, FailedKeyWriteStillGivesAnId) {
  DesktopBridge bridge;
  engine::log::Capture log;
  // The folder does not exist, so both reading and writing the key fail, yet the caller must still
  // get a usable id.
  std::string id = DeviceInfo(bridge, "/nonexistent-dir/for/sure/").getDeviceId();
  EXPECT_TRUE(isDrawnId(id));
  // The log separates its values with a tab; "false" is the outcome of the write.
  EXPECT_TRUE(log.contains("writeLauncher_machineKey machineKey =  \tfalse"));
}

TEST(DeviceInfo, DesktopGivesFixedAnswersWithoutCallingTheBridge) {
  TempDir dir;
  FakeBridge desktop(TargetPlatform::Linux);
  DeviceInfo device(desktop, dir.path());
  EXPECT_EQ(device.getNetType(), "wifi");
  EXPECT_EQ(device.getNetIp(), "0.0.0.0");
  EXPECT_EQ(device.getPhoneType(), std::nullopt);
  EXPECT_EQ(device.getIMEI(), "");
  EXPECT_EQ(device.getAppVersionCode(), 1);
  EXPECT_EQ(device.getApkVersion("/x.apk"), 0);
  EXPECT_EQ(device.getPlatformUserId(), std::nullopt);
  EXPECT_EQ(device.getParamsStr(), "");
  EXPECT_EQ(device.getChannelID(), "zxrgame");
  // False because the promotion id is empty, although the channel word is "zxrgame".
  EXPECT_FALSE(device.juageIsNoSDKChannel());
  // The fake records calls, so an empty list proves that the answers came from constants.
  EXPECT_TRUE(desktop.calls().empty());
}

TEST(DeviceInfo, IosVersionCodeIsFiveWhateverTheDeviceAnswers) {
  TempDir dir;
  FakeBridge phone(TargetPlatform::IPhone);
  // The answer 42 differs from 5 on purpose, to show that it is ignored although the call is made.
  phone.answerValue("CurPhoneInfo", "getAppVersionCode", 42);
  DeviceInfo device(phone, dir.path());
  EXPECT_EQ(device.getAppVersionCode(), 5);
  EXPECT_TRUE(phone.called("CurPhoneInfo", "getAppVersionCode"));
  phone.fail("CurPhoneInfo", "getAppVersionCode", BridgeError::MethodNotFound);
  EXPECT_EQ(device.getAppVersionCode(), 5);
  EXPECT_EQ(device.getChannelID(), "ROZuzadi");
}

TEST(DeviceInfo, AndroidVersionCodeIsKeptAndOutlivesAFailedCall) {
  TempDir dir;
  FakeBridge phone(TargetPlatform::Android);
  DeviceInfo device(phone, dir.path());
  // The scripted 37 is stored by the first call; after the scripted failure it must come back
  // instead of the fallback 1.
  phone.answerValue(DeviceInfo::javaClassName, "getAppVersionCode", 37);
  EXPECT_EQ(device.getAppVersionCode(), 37);
  EXPECT_EQ(phone.calls().back().signature, "()I");
  phone.fail(DeviceInfo::javaClassName, "getAppVersionCode", BridgeError::ExceptionOccurred);
  EXPECT_EQ(device.getAppVersionCode(), 37);
  EXPECT_EQ(device.appVersion(), 37);
}

TEST(DeviceInfo, AndroidApkVersionPassesThePathAndIsZeroOnFailure) {
  TempDir dir;
  FakeBridge phone(TargetPlatform::Android);
  DeviceInfo device(phone, dir.path());
  EXPECT_EQ(device.getApkVersion("/sdcard/hall.apk"), 0);  // unscripted: the call fails
  phone.answerValue(DeviceInfo::javaClassName, "getApkVersion", 12);
  EXPECT_EQ(device.getApkVersion("/sdcard/hall.apk"), 12);
  const auto& call = phone.calls().back();
  EXPECT_EQ(call.signature, "(Ljava/lang/String;)I");
  // The path must arrive as the one element of the argument list, matching the single String in
  // the signature.
  EXPECT_EQ(call.args, Value::list({"/sdcard/hall.apk"}));
}

TEST(DeviceInfo, AndroidTextQueriesGiveNothingOnFailure) {
  TempDir dir;
  FakeBridge phone(TargetPlatform::Android);
  phone.answerValue(DeviceInfo::phoneInfoJavaClass, "getNetType", "4g");
  DeviceInfo device(phone, dir.path());
  EXPECT_EQ(device.getNetType(), "4g");
  EXPECT_EQ(phone.calls().back().signature, "()Ljava/lang/String;");
  // These two methods have no scripted answer, so their calls fail and must give nothing instead
  // of an empty text.
  EXPECT_EQ(device.getNetIp(), std::nullopt);
  EXPECT_EQ(device.getPhoneType(), std::nullopt);
}

TEST(DeviceInfo, LaunchParametersGiveThePromotionId) {
  struct Case {
    const char* params;
    const char* spid;
  };
  // The second case starts with a separator: the first piece that is not empty counts, so "_2_1"
  // gives "2". Without any separator the whole text is the id.
  for (Case c : {Case{"promo7_2_1", "promo7"}, Case{"_2_1", "2"}, Case{"promo7", "promo7"}, Case{"", ""}}) {
    TempDir dir;
    FakeBridge phone(TargetPlatform::Android);
    phone.answerValue(DeviceInfo::javaClassName, "getParamsStr", c.params);
    EXPECT_EQ(DeviceInfo(phone, dir.path()).getParamsStr(), c.spid) << c.params;
  }
}

TEST(DeviceInfo, SpidFallsBackToTheAndroidChannel) {
  TempDir dir;
  FakeBridge phone(TargetPlatform::Android);
  // The call succeeds with an empty text, which must lead to getChannel just as a failure would.
  phone.answerValue(DeviceInfo::javaClassName, "getParamsStr", "");
  phone.answerValue(DeviceInfo::javaClassName, "getChannel", "store9");
  DeviceInfo device(phone, dir.path());
  EXPECT_EQ(device.getSPID(), "store9");
  // "store9" supplies the promotion id and Android's channel word is "zxrgame", so both conditions
  // hold.
  EXPECT_TRUE(device.juageIsNoSDKChannel());
}

TEST(DeviceInfo, FailedIosCallPrintsItsDiagnosticWithMaskedArguments) {
  FakeBridge phone(TargetPlatform::IPhone);
  engine::log::Capture log;
  // Nothing is scripted for this method, so the bridge itself reports the failure. The line must
  // name class, method and error but not show the phone number.
  auto r = phone.callIosStatic("AppController", "callPhoneNumber", Value::record({{"phoneNumber", "13812345678"}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, BridgeError::MethodNotFound);
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string line = log.lines()[0];
  EXPECT_NE(line.find("AppController"), std::string::npos);
  EXPECT_NE(line.find("callPhoneNumber"), std::string::npos);
  EXPECT_NE(line.find("[-3] METHOD NOT FOUND"), std::string::npos);
  EXPECT_EQ(line.find("13812345678"), std::string::npos);
}

TEST(DeviceInfo, BridgeErrorNames) {
  EXPECT_EQ(bridgeErrorName(-1), "INVALID PARAMETERS");
  EXPECT_EQ(bridgeErrorName(-2), "CLASS NOT FOUND");
  EXPECT_EQ(bridgeErrorName(-4), "EXCEPTION OCCURRED");
  EXPECT_EQ(bridgeErrorName(-5), "INVALID METHOD SIGNATURE");
  // A code without a name of its own must still give a text.
  EXPECT_EQ(bridgeErrorName(-9), "UNKNOWN");
}

TEST(DeviceInfo, CheckDataFlagsPartialOverlapOnly) {
  using L = Value::List;
  struct Case {
    L first, second;
    bool flag;
  };
  // In order: no equal pair, all equal in another order, one of two equal, and different lengths.
  // The first two give false, the last two true.
  for (const Case& c : {Case{{1, 2}, {3, 4}, false}, Case{{1, 2}, {2, 1}, false}, Case{{1, 2}, {2, 5}, true},
                        Case{{1}, {1, 2}, true}}) {
    auto [flag, second] = DeviceInfo::CheckData(c.first, c.second);
    EXPECT_EQ(flag, c.flag);
    // The second list comes back unchanged whatever the flag says.
    EXPECT_EQ(second, c.second);
  }
}

TEST(DeviceInfo, NewInstallUntilTheUpdateInformationExists) {
  TempDir dir;
  DesktopBridge bridge;
  DeviceInfo device(bridge, dir.path());
  // The folder does not exist yet either; that counts as a missing file, not as an error.
  EXPECT_TRUE(device.isNewInstall("upd/", "version.json"));
  ASSERT_TRUE(engine::FileUtils::createDirectories(dir / "upd"));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(dir / "upd/version.json", "{}"));
  EXPECT_FALSE(device.isNewInstall("upd/", "version.json"));
}

TEST(DeviceInfo, CallbackHandlesAnswerOnce) {
  FakeBridge phone;
  std::string got;
  int h = phone.addCallback([&](const Value& v) { got = v.asString(); });
  EXPECT_TRUE(phone.invokeCallback(h, "clip"));
  // The first call uses up the handle, so the second is refused and "again" must not overwrite
  // "clip".
  EXPECT_FALSE(phone.invokeCallback(h, "again"));
  EXPECT_EQ(got, "clip");
}

}  // namespace
}  // namespace native
