/*
 * Checks that window paths are normalised on lookup, that windows stay apart from views, and that
 * creation calls the factory afresh or yields null.
 */
#include "app/hall/base/ui/ViewRegistry.h"

#include <gtest/gtest.h>

#include "engine/scene/Node.h"

namespace hall {
namespace {

TEST(ViewRegistryWindows, AWindowIsFoundByItsPathAsPagesAre) {
  ViewRegistry r;
  int made = 0;
  r.registerWindow("app.newHall.childLayer.MailLayer", [&](const engine::Value&) {
    ++made;
    return engine::Node::create();
  });
  EXPECT_TRUE(r.hasWindow("src.app..newHall.childLayer.MailLayer"));
  EXPECT_TRUE(r.contains("app.newHall.childLayer.MailLayer"));
  // The window map is separate, so contains() finds the path while hasView() does not.
  EXPECT_FALSE(r.hasView("app.newHall.childLayer.MailLayer"));
  EXPECT_TRUE(r.createWindow("src.app.newHall.childLayer.MailLayer"));
  EXPECT_TRUE(r.createWindow("app.newHall.childLayer.MailLayer"));
  EXPECT_EQ(made, 2);  // a new one each time
  EXPECT_FALSE(r.createWindow("app.newHall.childLayer.ShareLayer"));
  // Registered but empty: the path is now known, yet creation must still return null instead of
  // calling the empty function.
  r.registerWindow("app.newHall.childLayer.ShareLayer", nullptr);
  EXPECT_FALSE(r.createWindow("app.newHall.childLayer.ShareLayer"));
}

}  // namespace
}  // namespace hall
