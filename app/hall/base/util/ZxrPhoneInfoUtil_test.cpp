/*
 * Runs the device-information table against a scripted host bridge on Android, iOS and desktop
 * targets, and checks both the answers and whether the host was asked at all. A fixture brings its
 * own temporary folder, so a device id written by one test is not seen by the next. The lookup
 * reply and the early-ask flag live in the fixture and reach the table by reference, so a test can
 * set the reply and ask the same object again. A host call without a scripted answer counts as
 * failed, which is how the failure cases are made.
 */
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;
using native::FakeBridge;
namespace TargetPlatform = native::TargetPlatform;
namespace host = native::host;

// The order of the members matters: info is built last because it takes the folder's path and
// references to phone, phoneIP and asked, and for the same reason it is destroyed first.
struct PhoneInfoFixture {
  explicit PhoneInfoFixture(int target) : phone(target) {}
  engine::testing::TempDir dir;
  FakeBridge phone;
  std::optional<std::string> phoneIP;
  bool asked = false;
  ZxrPhoneInfoUtil info{phone, dir.path(), phoneIP, asked};
};

// The same object is asked twice, so an early ask must not keep the empty answer: once the reply
// is set, the next ask finds the address.
TEST(ZxrPhoneInfoUtil, PublicIpAskedBeforeTheReplyGivesEmptyAndSetsTheFlag) {
  for (int target : {TargetPlatform::Android, TargetPlatform::IPhone, TargetPlatform::Linux}) {
    PhoneInfoFixture f(target);
    EXPECT_EQ(f.info.getPhoneIP(), "");
    EXPECT_TRUE(f.asked);
    f.phoneIP = R"(var returnCitySN = {"cip": "203.0.113.9", "cid": "00", "cname": "x"};)";
    EXPECT_EQ(f.info.getPhoneIP(), "203.0.113.9");
    // The address comes from the reply alone, so even the two phone targets make no host call.
    EXPECT_TRUE(f.phone.calls().empty());
  }
}

// With the reply in place before the first ask the flag stays false. The address here is IPv6, so
// colons and letters must pass the literal check.
TEST(ZxrPhoneInfoUtil, ReplyAfterwardsDoesNotSetTheFlag) {
  PhoneInfoFixture f(TargetPlatform::Android);
  f.phoneIP = R"(var returnCitySN = {"cip": "2001:db8::1"};)";
  EXPECT_EQ(f.info.getPhoneIP(), "2001:db8::1");
  EXPECT_FALSE(f.asked);
}

TEST(ZxrPhoneInfoUtil, UnreadableRepliesGiveEmpty) {
  // The replies differ in what is wrong: no "=", a right side that is not JSON, no "cip", a "cip"
  // that is a number, an address with text after it, a host name, and a list in place of an
  // object.
  for (std::string reply : {"no equals sign", "var x = not json;", "var x = {\"cid\": \"00\"};",
                            "var x = {\"cip\": 1234};", "var x = {\"cip\": \"1.2.3.4;x\"};",
                            "var x = {\"cip\": \"example.com\"};", "var x = [\"1.2.3.4\"];"}) {
    EXPECT_EQ(ZxrPhoneInfoUtil::cipOf(reply), std::nullopt) << reply;
    // The same reply goes through the object as well, where the missing address has to turn into
    // "".
    PhoneInfoFixture f(TargetPlatform::Linux);
    f.phoneIP = reply;
    EXPECT_EQ(f.info.getPhoneIP(), "") << reply;
  }
  // Only up to the next "=" counts; semicolons anywhere go.
  EXPECT_EQ(ZxrPhoneInfoUtil::cipOf("a = {\"cip\": \"10.0.0.1\"};; = 2"), "10.0.0.1");
}

// The id is what follows "machineKey = ", and reading it leaves the file as it was.
TEST(ZxrPhoneInfoUtil, DesktopIdComesFromTheKeyFile) {
  PhoneInfoFixture f(TargetPlatform::Linux);
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(f.dir / "machineKey.txt", "machineKey = abc"));
  EXPECT_EQ(f.info.getIMEI(), "abc");
  EXPECT_EQ(engine::FileUtils::readFile(f.dir / "machineKey.txt"), "machineKey = abc");
}

// A file that ends right after the prefix holds no id, so a new one is made and written, in place
// of "" being handed out as the id.
TEST(ZxrPhoneInfoUtil, KeyFileWithThePrefixAloneIsRewrittenWithANewId) {
  PhoneInfoFixture f(TargetPlatform::Linux);
  ASSERT_TRUE(engine::FileUtils::writeFileAtomic(f.dir / "machineKey.txt", "machineKey = "));
  std::string id = f.info.getIMEI();
  ASSERT_EQ(id.size(), 12u);
  // The id is random, so only its length and its letters can be checked, not its value.
  EXPECT_EQ(id.find_first_not_of(native::MachineKey::kAlphabet), std::string::npos) << id;
  EXPECT_EQ(id.find('n'), std::string::npos);
  // The file must hold the very id that was returned, or a later start of the client would read a
  // different one.
  EXPECT_EQ(engine::FileUtils::readFile(f.dir / "machineKey.txt"), "machineKey = " + id);
  EXPECT_EQ(f.info.getIMEI(), id);  // kept
}

// The empty call list at the end covers every getter above it: none of them may fall through to
// the host on a desktop.
TEST(ZxrPhoneInfoUtil, DesktopAnswersWithoutTheHost) {
  PhoneInfoFixture f(TargetPlatform::Linux);
  EXPECT_EQ(f.info.getPhoneType(), "windows");
  EXPECT_EQ(f.info.getNetType(), "windows");
  EXPECT_EQ(f.info.getWifiName(), "windows");
  EXPECT_EQ(f.info.getSystemVersion(), "0.0");
  EXPECT_TRUE(f.info.getRecordPermisson());
  EXPECT_EQ(f.info.getWifiStrength(), 100);
  EXPECT_EQ(f.info.getChannel(), std::nullopt);
  EXPECT_FALSE(f.info.isAndroid());
  EXPECT_TRUE(f.phone.calls().empty());
}

// One row gives the target, the host class and method that must be asked, and the getter as a
// member pointer. The two hosts use different method names for the same question, and the iPad row
// shows that it is treated as iOS.
TEST(ZxrPhoneInfoUtil, PhonesAskTheirHostsAndFailedCallsGiveEmpty) {
  struct Case {
    int target;
    std::string_view cls, method;
    std::string (ZxrPhoneInfoUtil::*get)();
  };
  const Case cases[] = {
      {TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getPhoneType, &ZxrPhoneInfoUtil::getPhoneType},
      {TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getNetType, &ZxrPhoneInfoUtil::getNetType},
      {TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getWifiName, &ZxrPhoneInfoUtil::getWifiName},
      {TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::uniqueGlobalDeviceIdentifier, &ZxrPhoneInfoUtil::getIMEI},
      {TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getSystemVersion, &ZxrPhoneInfoUtil::getSystemVersion},
      {TargetPlatform::IPhone, host::ios::CurPhoneInfo, host::method::getCurrentDeviceModel, &ZxrPhoneInfoUtil::getPhoneType},
      {TargetPlatform::IPad, host::ios::CurPhoneInfo, host::method::getNetworkTypeFromStatusBar, &ZxrPhoneInfoUtil::getNetType},
      {TargetPlatform::IPhone, host::ios::CurPhoneInfo, host::method::getWifiName, &ZxrPhoneInfoUtil::getWifiName},
      {TargetPlatform::IPhone, host::ios::CurPhoneInfo, host::method::getUUIDName, &ZxrPhoneInfoUtil::getIMEI},
      {TargetPlatform::IPhone, host::ios::PhoneInfo, host::method::getSystemVersion, &ZxrPhoneInfoUtil::getSystemVersion},
  };
  for (const Case& c : cases) {
    PhoneInfoFixture f(c.target);
    f.phone.answerValue(c.cls, c.method, "answer");
    EXPECT_EQ((f.info.*c.get)(), "answer") << c.method;
    // A second fixture without a scripted answer makes the same call fail, so the getter must give
    // "" although the host was asked.
    PhoneInfoFixture failing(c.target);
    engine::log::Capture log;
    EXPECT_EQ((failing.info.*c.get)(), "") << c.method;
    EXPECT_TRUE(failing.phone.called(c.cls, c.method)) << c.method;
    // The method's name in the log is checked for Android rows only.
    if (c.target == TargetPlatform::Android) {
      EXPECT_TRUE(log.contains(std::string(c.method))) << c.method;
    }
  }
}

// Android asks its host for the permission, so a failed call reads as refused. iOS gives true here
// although no answer was scripted.
TEST(ZxrPhoneInfoUtil, RecordPermissionAndWifiStrength) {
  PhoneInfoFixture android(TargetPlatform::Android);
  EXPECT_FALSE(android.info.getRecordPermisson());  // failed call
  android.phone.answerValue(host::android::PalvoPublicUtil, host::method::getRecordPermisson, true);
  EXPECT_TRUE(android.info.getRecordPermisson());
  android.phone.answerValue(host::android::PalvoPublicUtil, host::method::getWifiStrength, 42);
  EXPECT_EQ(android.info.getWifiStrength(), 42);

  PhoneInfoFixture ios(TargetPlatform::IPhone);
  EXPECT_TRUE(ios.info.getRecordPermisson());
  EXPECT_EQ(ios.info.getWifiStrength(), 0);  // failed call
  ios.phone.answerValue(host::ios::PhoneInfo, host::method::getWifiStrength, 3);
  // Three dots at 20 each make 60, while the Android answer 42 above is passed on as it is.
  EXPECT_EQ(ios.info.getWifiStrength(), 60);
}

// "12_3" splits at the underscore into spid "12" and share type "3". There is no third part, so
// the spread type falls back to the number -1.
TEST(ZxrPhoneInfoUtil, LaunchParameters) {
  PhoneInfoFixture f(TargetPlatform::Android);
  f.phone.answerValue(host::android::AppActivity, host::method::getParamsStr, "12_3");
  EXPECT_EQ(f.info.getSPID(), "12");
  EXPECT_EQ(f.info.getShareType(), Value("3"));
  EXPECT_EQ(f.info.getSpreadType(), Value(-1));
  // Read once: a changed host answer is not seen.
  f.phone.answerValue(host::android::AppActivity, host::method::getParamsStr, "99_9_9");
  EXPECT_EQ(f.info.getSPID(), "12");

  // Empty parameters leave the share type unknown, so the host's own getShareType is asked next.
  // It has no answer here, which leaves the number 99.
  PhoneInfoFixture empty(TargetPlatform::Android);
  empty.phone.answerValue(host::android::AppActivity, host::method::getParamsStr, "");
  EXPECT_EQ(empty.info.getShareType(), Value(99));
  EXPECT_TRUE(empty.phone.called(host::android::AppActivity, host::method::getShareType));

  // Here the parameters call itself fails, and the share type still comes from the second host
  // call, as text and not as a number.
  PhoneInfoFixture hostShare(TargetPlatform::Android);
  hostShare.phone.answerValue(host::android::AppActivity, host::method::getShareType, "7");
  EXPECT_EQ(hostShare.info.getShareType(), Value("7"));

  PhoneInfoFixture desktop(TargetPlatform::Linux);
  EXPECT_EQ(desktop.info.getSPID(), "");
  EXPECT_EQ(desktop.info.getShareType(), Value(99));
  EXPECT_EQ(desktop.info.getSpreadType(), Value(-1));
  EXPECT_TRUE(desktop.phone.calls().empty());
}

// A failed call gives "" but is not kept, so the next ask goes to the host again. The first real
// answer, "0001", is kept, and the later "0002" is never seen.
TEST(ZxrPhoneInfoUtil, AndroidChannelIsAskedUntilKnown) {
  PhoneInfoFixture f(TargetPlatform::Android);
  EXPECT_EQ(f.info.getChannel(), "");  // failed call
  f.phone.answerValue(host::android::PalvoPublicUtil, host::method::getChannel, "0001");
  EXPECT_EQ(f.info.getChannel(), "0001");
  f.phone.answerValue(host::android::PalvoPublicUtil, host::method::getChannel, "0002");
  EXPECT_EQ(f.info.getChannel(), "0001");
}

}  // namespace
}  // namespace hall
