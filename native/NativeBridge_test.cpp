/*
 * Checks the two ways back into the client, entries called by name and callbacks answered by
 * handle, with FakeBridge standing in for the phone. The entry tests fill slots in entries() and
 * call them as the host would. The callback tests register a callback, send its handle out in a
 * recorded call, and then answer or drop it.
 */
#include "native/NativeBridge.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/base/ErrorGuard.h"
#include "engine/base/Log.h"
#include "native/FakeBridge.h"
#include "native/HostApi.h"

namespace native {
namespace {

using engine::Value;

TEST(NativeBridge, HostCallsTheEntriesByName) {
  FakeBridge phone;
  int entered = 0, exits = 0;
  phone.entries().g_ENTER_GAME = [&] { ++entered; };
  phone.entries().g_exitGame = [&] { ++exits; };
  engine::log::Capture log;
  EXPECT_TRUE(phone.callEntry(host::entry::g_ENTER_GAME));
  EXPECT_TRUE(phone.callEntry(host::entry::g_exitGame));
  EXPECT_FALSE(phone.callEntry(host::entry::g_ThirdSwitchAccount));  // unset
  EXPECT_FALSE(phone.callEntry("g_unknown"));
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(exits, 1);
  // The log joins its arguments with a tab, hence the \t between the text and the name.
  EXPECT_TRUE(log.contains("native entry not set:\tg_ThirdSwitchAccount"));
}

TEST(NativeBridge, ThrowingEntryIsReportedAndDoesNotUnwindIntoTheHost) {
  FakeBridge phone;
  std::string reported;
  engine::setErrorHandler([&](std::string_view label, std::string_view) { reported = label; });
  phone.entries().g_GetUserId = [] { throw std::runtime_error("boom"); };
  // Still true although the entry throws: the error goes to the handler, with the entry's name as
  // its label.
  EXPECT_TRUE(phone.callEntry(host::entry::g_GetUserId));
  // The handler outlives this test unless it is reset, and it refers to the local variable
  // reported.
  engine::setErrorHandler({});
  EXPECT_EQ(reported, "g_GetUserId");
}

TEST(FakeBridge, HandsATestTheCallbackOfARecordedCall) {
  // The two targets cover both branches of callbackOf, the Android list and the iOS record.
  for (int target : {TargetPlatform::Android, TargetPlatform::IPhone}) {
    FakeBridge phone(target);
    std::vector<std::string> got;
    int handle = phone.addCallback([&](const Value& v) { got.push_back(v.asString()); });
    // Scripts an empty success; without it the call would return MethodNotFound, though it would
    // still be recorded.
    phone.answerValue("Cls", "pick", Value());
    if (target == TargetPlatform::Android)
      (void)phone.callAndroidStatic("Cls", "pick", {Value(1), Value(handle)}, "(II)V");
    else
      (void)phone.callIosStatic("Cls", "pick", Value::record({{"imageType", 1}, {"callback", handle}}));
    ASSERT_NE(phone.lastCall("Cls", "pick"), nullptr);
    EXPECT_EQ(phone.callbackOf(*phone.lastCall("Cls", "pick")), handle);
    EXPECT_TRUE(phone.answerCallback("Cls", "pick", Value("/tmp/a.png")));
    // A callback answers once.
    EXPECT_FALSE(phone.answerCallback("Cls", "pick", Value("/tmp/b.png")));
    EXPECT_EQ(got, std::vector<std::string>{"/tmp/a.png"});
  }
}

TEST(FakeBridge, DroppedCallbackIsNeverAnswered) {
  FakeBridge phone;
  bool ran = false;
  int handle = phone.addCallback([&](const Value&) { ran = true; });
  (void)phone.callAndroidStatic("Cls", "m", {Value(handle)}, "(I)V");
  phone.dropCallback(handle);
  // The call is still in the log, but its handle is no longer pending, so callbackOf finds nothing
  // to answer.
  EXPECT_FALSE(phone.answerCallback("Cls", "m", Value("x")));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace native
