/*
 * Checks, platform by platform, what a copy returns, what a later read gives and whether the
 * remembered text changed. ScriptedClipboard plays the desktop and FakeBridge the phones, while
 * readNow turns a read that must answer at once into a plain string. Each test declares its bridge
 * and clipboard before the controller, which keeps references to both. The last test goes through
 * ToolKit and a whole AppContext instead.
 */
#include "app/hall/clipboardText/ClipboardTextController.h"

#include <gtest/gtest.h>

#include "app/hall/base/AppContext.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "engine/base/Log.h"
#include "engine/testsupport/TempDir.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace hall {
namespace {

using engine::Value;
using native::FakeBridge;
namespace TargetPlatform = native::TargetPlatform;
namespace host = native::host;

// A desktop clipboard that can be there or not, and refuse.
class ScriptedClipboard final : public native::Clipboard {
 public:
  bool available() const override { return available_; }
  bool setText(std::string_view text) override {
    // A refusal leaves text_ as it was, so a later read still gives the older text.
    if (refuse) return false;
    text_ = std::string(text);
    return true;
  }
  std::optional<std::string> getText() override { return text_; }
  bool available_ = true, refuse = false;
  // Unset until something is copied, which lets a test tell an untouched clipboard from one that
  // holds an empty text.
  std::optional<std::string> text_;
};

// Only for reads that answer before getClipboardText returns: the lambda refers to the local
// vector, so a later answer would write to a dead object.
std::string readNow(ClipboardTextController& c) {
  std::vector<std::string> got;
  c.getClipboardText([&](const std::string& t) { got.push_back(t); });
  EXPECT_EQ(got.size(), 1u);
  return got.empty() ? "<none>" : got.front();
}

TEST(ClipboardTextController, HeadlessDesktopRemembersTheCopy) {
  native::DesktopBridge bridge;
  ScriptedClipboard none;  // as SdlClipboard without the video subsystem
  // Sends both copying and reading to the remembered text; text_ plays no part in this test.
  none.available_ = false;
  ClipboardTextController c(bridge, none);
  EXPECT_EQ(readNow(c), "");
  EXPECT_TRUE(c.setClipboardText("10086"));
  EXPECT_EQ(readNow(c), "10086");
  c.cleanupClipboardText();
  EXPECT_EQ(readNow(c), "");
}

TEST(ClipboardTextController, DesktopClipboardIsTheRealOneAndARefusalKeepsTheRememberedText) {
  native::DesktopBridge bridge;
  ScriptedClipboard desk;
  ClipboardTextController c(bridge, desk);
  EXPECT_TRUE(c.setClipboardText("first"));
  // Acts as another program copying; the read must follow the clipboard, not the remembered
  // "first".
  desk.text_ = "copied elsewhere";
  EXPECT_EQ(readNow(c), "copied elsewhere");
  desk.refuse = true;
  EXPECT_FALSE(c.setClipboardText("second"));
  EXPECT_EQ(c.copied(), "first");
  c.cleanupClipboardText();  // refused too: the remembered text stays
  EXPECT_EQ(c.copied(), "first");
}

TEST(ClipboardTextController, AndroidHostRefusalReturnsFalseAndKeepsTheRememberedText) {
  FakeBridge phone(TargetPlatform::Android);
  ScriptedClipboard unused;
  ClipboardTextController c(phone, unused);
  phone.answerValue(host::android::PalvoPublicUtil, host::method::setClipboardText, true);
  EXPECT_TRUE(c.setClipboardText("kept"));
  // Here the call goes through and answers false, while fail() further down breaks the call
  // itself; both must come back as false.
  phone.answerValue(host::android::PalvoPublicUtil, host::method::setClipboardText, false);
  EXPECT_FALSE(c.setClipboardText("refused"));
  EXPECT_EQ(c.copied(), "kept");
  phone.fail(host::android::PalvoPublicUtil, host::method::setClipboardText, native::BridgeError::ExceptionOccurred);
  EXPECT_FALSE(c.setClipboardText("failed"));
  EXPECT_EQ(c.copied(), "kept");
  EXPECT_EQ(phone.lastCall(host::android::PalvoPublicUtil, host::method::setClipboardText)->args,
            Value::list({"failed"}));
  EXPECT_FALSE(unused.text_);  // the desktop clipboard is not touched on a phone
}

TEST(ClipboardTextController, AndroidReadWaitsForTheHostOrGivesEmptyOnceAtOnce) {
  FakeBridge phone(TargetPlatform::Android);
  ScriptedClipboard unused;
  ClipboardTextController c(phone, unused);
  std::vector<std::string> got;
  c.getClipboardText([&](const std::string& t) { got.push_back(t); });  // the call fails
  EXPECT_EQ(got, std::vector<std::string>{""});
  // The failed call dropped its handle, so a late answer finds nothing to run and the count stays
  // at one.
  EXPECT_FALSE(phone.answerCallback(host::android::PalvoPublicUtil, host::method::getClipboardTextNew, Value("late")));
  EXPECT_EQ(got.size(), 1u);

  got.clear();
  // The call now succeeds, so its empty return value is ignored and the read stays open until
  // answerCallback delivers the text.
  phone.answerValue(host::android::PalvoPublicUtil, host::method::getClipboardTextNew, Value());
  c.getClipboardText([&](const std::string& t) { got.push_back(t); });
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(phone.answerCallback(host::android::PalvoPublicUtil, host::method::getClipboardTextNew, Value("host")));
  EXPECT_EQ(got, std::vector<std::string>{"host"});
}

TEST(ClipboardTextController, IosCopySucceedsWheneverTheCallGoesThrough) {
  FakeBridge phone(TargetPlatform::IPhone);
  ScriptedClipboard unused;
  ClipboardTextController c(phone, unused);
  EXPECT_FALSE(c.setClipboardText("no host"));
  // The host answers false, yet the copy counts, since on iOS only the success of the call is
  // looked at.
  phone.answerValue(host::ios::PhoneInfo, host::method::setClipboardText, false);
  EXPECT_TRUE(c.setClipboardText("copied"));
  EXPECT_EQ(phone.lastCall(host::ios::PhoneInfo, host::method::setClipboardText)->args,
            Value::record({{"text", "copied"}}));
  EXPECT_EQ(readNow(c), "");  // the read fails
  phone.answerValue(host::ios::PhoneInfo, host::method::getClipboardText, "on the phone");
  EXPECT_EQ(readNow(c), "on the phone");
}

TEST(ClipboardTextController, TheTextNeverReachesTheLog) {
  native::DesktopBridge bridge;
  ScriptedClipboard desk;
  ClipboardTextController c(bridge, desk);
  // Must exist before the copy, so that the line setClipboardText prints lands in it.
  engine::log::Capture log;
  EXPECT_TRUE(c.setClipboardText("ACCOUNT-4711"));
  (void)readNow(c);
  // Without this the loop below would also pass on an empty log.
  EXPECT_FALSE(log.lines().empty());
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("4711"), std::string::npos) << line;
}

TEST(ClipboardTextController, ToolKitCopiesThroughTheContextsSingleInstance) {
  engine::testing::TempDir dir;
  AppContext ctx(engine::FileUtils(dir.path(), dir / "w/"));
  auto desk = std::make_unique<ScriptedClipboard>();
  ScriptedClipboard* seen = desk.get();
  // The context's controller holds the clipboard it was made on.
  ctx.clipboardText.reset();
  // This assignment destroys the clipboard the former controller referred to, which is why that
  // controller is reset first. The raw pointer in seen stays good, as the object only changes
  // owner.
  ctx.clipboard = std::move(desk);
  ctx.clipboardText = std::make_unique<ClipboardTextController>(*ctx.bridge, *ctx.clipboard);
  EXPECT_TRUE(ToolKit::setClipboardText(ctx, "id 1001"));
  EXPECT_EQ(&ClipboardTextController::getInstance(ctx), ctx.clipboardText.get());
  EXPECT_EQ(seen->text_, "id 1001");
  std::string read;
  ToolKit::getClipboardText(ctx, [&](const std::string& t) { read = t; });
  EXPECT_EQ(read, "id 1001");
}

}  // namespace
}  // namespace hall
