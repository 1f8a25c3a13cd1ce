#pragma once
// The themed client against the sample game's local servers, with game
// updates on: packages land in the writable "w/upd/" and are searched
// before the packaged resources.
#include <gtest/gtest.h>

#include <string>

#include "app/testsupport/ThemedAppUiFixture.h"
#include "tools/devserver/testsupport/LocalEndpoints.h"
#include "tools/devserver/testsupport/SampleGameServers.h"

namespace hall::testing {

class SampleGameAppTest : public ThemedAppUiTest, protected devserver::testing::SampleGameServers {
 protected:
  void TearDown() override {
    AppUiTest::TearDown();
    ctx.reset();
    server.stop();
    web.stop();
  }
  void configure() override {
    ThemedAppUiTest::configure();
    const std::string w = driver.writable_ / "w/";
    ctx->files.setSearchPaths({overDir(), w + "upd/res/", w + "upd/src/", "res/"});
    ctx->conf.UPDATE_GAME = true;
    ASSERT_TRUE(devserver::testing::pointAtLocalServers(overDir(), server.login().port(), web.port()));
  }
};

}  // namespace hall::testing
