/*
 * Checks the device functions with a scripted bridge: first as the desktop answers, then with the
 * target platform switched to Android or iPhone. A test scripts what the host returns, calls the
 * function and compares the result, along with the toasts, log lines, opened addresses or bridge
 * calls that it left behind. The captures depend on time, so those tests advance the driver's
 * clock in steps around the delay and then load the written JPEG back from the writable path.
 */
#include "app/hall/base/toolkit/ToolKitDevice.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "app/hall/base/ui/MessageBox.h"
#include "app/testsupport/AppUiFixture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using testing::AppUiTest;
namespace host = native::host;

using ToolKitDeviceTest = AppUiTest;

// Records every address asked for, whatever its scheme.
struct AnyUrlOpener final : native::UrlOpener {
  // Returning true reports the address as opened, so the caller goes on as after a successful
  // opening.
  bool open(std::string_view url) override {
    asked.emplace_back(url);
    return true;
  }
  std::vector<std::string> asked;
};

TEST_F(ToolKitDeviceTest, DesktopAnswers) {
  // Null and nullopt stand for "not on this platform". They differ from the error code, false or
  // "" that a failed call gives on Android.
  EXPECT_TRUE(ToolKitDevice::isExistSDCard(*ctx).isNull());
  EXPECT_EQ(ToolKitDevice::getSDcardPath(*ctx), std::nullopt);
  EXPECT_EQ(ToolKitDevice::fileIsExists(*ctx, "/x"), std::nullopt);
  EXPECT_EQ(ToolKitDevice::getUserLoginInfor(*ctx), std::nullopt);
  EXPECT_EQ(ToolKitDevice::getGpsEnabled(*ctx), true);
  EXPECT_EQ(ToolKitDevice::getLocation(*ctx), (ToolKitDevice::Location{113.0, 23.0}));
  ToolKitDevice::copyFileToSDcard(*ctx, "a", "b");
  ToolKitDevice::openOtherApk(*ctx, "p", "c");
  // Checked before the phone call below, so it covers the queries and the two file and application
  // calls above, none of which may reach the bridge.
  EXPECT_TRUE(bridge->calls().empty());
  ToolKitDevice::MakePhoneCall(*ctx, "4008123456");
  EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(ToolKitDevice::kNoSim)}));
  EXPECT_TRUE(browser->opened.empty());
}

TEST_F(ToolKitDeviceTest, ReachabilityIsWifiOnTheDesktopAndTheHostsNetworkTypeOnPhones) {
  // The fixture starts on a platform that is no phone, so Wi-Fi is answered without asking the
  // host.
  EXPECT_EQ(ToolKitDevice::getNetworkStatus(*ctx), ToolKitDevice::kWifi);
  EXPECT_TRUE(bridge->calls().empty());
  struct Case {
    int platform;
    std::string_view cls, method;
    std::optional<std::string> type;  // none: the host call fails
    ToolKitDevice::NetworkStatus want;
  };
  // An empty type and a failed call both count as no network. "4g" and "3g" take the same way:
  // neither is empty nor "wifi", so they are mobile data.
  const Case cases[] = {
      {native::TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getNetType, "wifi", ToolKitDevice::kWifi},
      {native::TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getNetType, "4g",
       ToolKitDevice::kMobileData},
      {native::TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getNetType, "",
       ToolKitDevice::kNoNetwork},
      {native::TargetPlatform::Android, host::android::PalvoPublicUtil, host::method::getNetType, std::nullopt,
       ToolKitDevice::kNoNetwork},
      {native::TargetPlatform::IPhone, host::ios::CurPhoneInfo, host::method::getNetworkTypeFromStatusBar, "3g",
       ToolKitDevice::kMobileData},
      {native::TargetPlatform::IPhone, host::ios::CurPhoneInfo, host::method::getNetworkTypeFromStatusBar, "wifi",
       ToolKitDevice::kWifi},
  };
  for (const Case& c : cases) {
    bridge->setTargetPlatform(c.platform);
    // Each pass scripts its method anew, so the answer left by an earlier case for the same method
    // does not leak into the next.
    if (c.type)
      bridge->answerValue(c.cls, c.method, *c.type);
    else
      bridge->fail(c.cls, c.method, native::BridgeError::MethodNotFound);
    EXPECT_EQ(ToolKitDevice::getNetworkStatus(*ctx), c.want) << c.method << " " << c.type.value_or("(failed)");
  }
}

TEST_F(ToolKitDeviceTest, AndroidThroughTheBridge) {
  bridge->setTargetPlatform(native::TargetPlatform::Android);
  const auto util = host::android::PalvoPublicUtil;
  // "{}" is only 2 characters long, below the more than 3 needed for it to be read as a location,
  // so zeros come back.
  bridge->answerValue(util, host::method::getLocation, "{}");
  EXPECT_EQ(ToolKitDevice::getLocation(*ctx), (ToolKitDevice::Location{}));
  bridge->answerValue(util, host::method::getLocation, R"({"longitude": 121.5, "latitude": 31.25})");
  EXPECT_EQ(ToolKitDevice::getLocation(*ctx), (ToolKitDevice::Location{121.5, 31.25}));
  // The failure replaces the scripted answer. Getting zeros, and not 121.5 and 31.25 again, shows
  // that no earlier location is remembered.
  bridge->fail(util, host::method::getLocation, native::BridgeError::MethodNotFound);
  EXPECT_EQ(ToolKitDevice::getLocation(*ctx), (ToolKitDevice::Location{}));

  EXPECT_EQ(ToolKitDevice::getGpsEnabled(*ctx), false);  // unscripted: the call fails
  bridge->answerValue(util, host::method::getGpsEnabled, true);
  EXPECT_EQ(ToolKitDevice::getGpsEnabled(*ctx), true);

  // On Android a failed call yields the bridge's error code as the value, so callers must tell a
  // boolean from a number here.
  EXPECT_EQ(ToolKitDevice::isExistSDCard(*ctx), engine::Value(native::BridgeError::MethodNotFound));
  EXPECT_TRUE(log.contains(ToolKitDevice::kSdCardFailed));
  // A failed call gives an empty string, not nullopt, which is kept for the other platforms.
  EXPECT_EQ(ToolKitDevice::getSDcardPath(*ctx), std::string());
  EXPECT_TRUE(log.contains(ToolKitDevice::kSdPathFailed));
  bridge->answerValue(util, host::method::getSDcardPath, "/sdcard");
  EXPECT_EQ(ToolKitDevice::getSDcardPath(*ctx), "/sdcard");

  // Either path being empty must stop the call before the bridge. The complete pair afterwards
  // proves that the check would have noticed a call.
  ToolKitDevice::assetToPath(*ctx, "", "/t");
  ToolKitDevice::assetToPath(*ctx, "a", "");
  EXPECT_FALSE(bridge->called(util, host::method::assetToPath));
  ToolKitDevice::assetToPath(*ctx, "a.zip", "/t");
  EXPECT_TRUE(bridge->called(util, host::method::assetToPath));

  auto opener = std::make_unique<AnyUrlOpener>();
  // The context takes ownership below, so this plain pointer is valid only while ctx->urlOpener
  // holds the same opener.
  auto* dialer = opener.get();
  ctx->urlOpener = std::move(opener);
  // An answer of 0 means the host dialled, so no address may be opened. With -1 the number is
  // handed over as "tel:4008123456" instead, and Android shows no toast in either case.
  bridge->answerValue(host::android::AppActivity, host::method::makeTelePhoneCall, 0);
  ToolKitDevice::MakePhoneCall(*ctx, "4008123456");
  EXPECT_TRUE(dialer->asked.empty());
  bridge->answerValue(host::android::AppActivity, host::method::makeTelePhoneCall, -1);  // no SIM card
  ToolKitDevice::MakePhoneCall(*ctx, "4008123456");
  EXPECT_EQ(dialer->asked, (std::vector<std::string>{"tel:4008123456"}));
  EXPECT_TRUE(toasts().empty());
}

TEST_F(ToolKitDeviceTest, PhoneCallPromptsLeftButtonGivesTheNoSimToastOnTheDesktop) {
  auto box = ToolKitDevice::showPhoneCall(*ctx);
  ASSERT_TRUE(box);
  auto* tip = DlgAlert::tipText(box->getContentLayout());
  EXPECT_EQ(tip->getString(), "您即将拨打客服电话：400-000-0000") << "with the shipped number";
  driver.advance(0.2);
  driver.tapAt(engine::testing::UiDriver::centreOf(*box->node("btn_confirm")));
  EXPECT_TRUE(box->isClosed());
  // The desktop's answer to MakePhoneCall is this toast, so seeing it proves that the confirm
  // button really went on to the call.
  EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(ToolKitDevice::kNoSim)}));
}

TEST_F(ToolKitDeviceTest, NodeCaptureWritesAJpegOfItsSizeAndColours) {
  auto node = engine::Layout::create(*ctx->ui);
  node->setContentSize({64, 48});
  node->setBackGroundColorType(engine::BackGroundColorType::Solid);
  node->setBackGroundColor({230, 30, 30});
  // The child covers x 32 to 64 of the 64 wide node, which leaves the left half red and makes the
  // right half blue. A mirrored or shifted picture would then fail the colour checks.
  auto half = engine::Layout::create(*ctx->ui);
  half->setContentSize({32, 48});
  half->setPosition({32, 0});
  half->setBackGroundColorType(engine::BackGroundColorType::Solid);
  half->setBackGroundColor({30, 30, 230});
  node->addChild(half);
  node->setPosition({500, 300});  // where it sits does not matter
  scene->addChild(node);

  std::vector<std::pair<bool, std::string>> done;
  ToolKitDevice::captureScreenExSample(
      *ctx, [&](bool ok, const std::string& path) { done.emplace_back(ok, path); }, "share.jpg", *node);
  // The capture is due after 0.3 s: at 0.25 s nothing may have happened, and at 0.35 s in all it
  // must have answered.
  driver.advance(0.25);
  EXPECT_TRUE(done.empty());
  driver.advance(0.1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].first);
  EXPECT_EQ(done[0].second, ctx->files.writablePath() + "share.jpg");
  // A further second passes to show that the callback runs once and is not repeated by a timer
  // left running.
  driver.advance(1);
  EXPECT_EQ(done.size(), 1u);

  auto image = engine::Texture::fromSurface(IMG_Load(done[0].second.c_str()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 64);
  EXPECT_EQ(image->pixelHeight(), 48);
  // The samples at x 8 and 56 lie well inside their halves, away from the edge at 32. JPEG is
  // lossy, so the limits are wide: a channel drawn as 230 must stay above 180 and one drawn as 30
  // below 80.
  auto left = image->pixel(8, 24), right = image->pixel(56, 24);
  EXPECT_GT(left.r, 180);
  EXPECT_LT(left.b, 80);
  EXPECT_GT(right.b, 180);
  EXPECT_LT(right.r, 80);

  // The target directory does not exist and is not created. The failure still arrives through the
  // callback after the same delay, as a second entry holding false.
  ToolKitDevice::captureScreenExSample(
      *ctx, [&](bool ok, const std::string& path) { done.emplace_back(ok, path); }, "no/such/dir/x.jpg", *node);
  driver.advance(0.35);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_FALSE(done[1].first);
}

TEST_F(ToolKitDeviceTest, ScreenCapturesOfTheRunningScene) {
  std::vector<bool> done;
  // The delayed capture is asked for first but answers last. After 0.05 s only the next-tick
  // capture has finished, and at 0.35 s in all both have.
  ToolKitDevice::captureScreenEx(*ctx, [&](bool ok, const std::string&) { done.push_back(ok); }, "screen.jpg");
  ToolKitDevice::captureScreen(*ctx, [&](bool ok, const std::string&) { done.push_back(ok); }, "screen2.jpg");
  driver.advance(0.05);
  EXPECT_EQ(done, (std::vector<bool>{true}));  // captureScreen answers at the next tick
  driver.advance(0.3);
  EXPECT_EQ(done, (std::vector<bool>{true, true}));
  auto image = engine::Texture::fromSurface(IMG_Load((ctx->files.writablePath() + "screen.jpg").c_str()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 1280);
}

}  // namespace
}  // namespace hall
