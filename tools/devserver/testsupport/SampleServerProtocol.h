#pragma once
// The local servers' registry for loopback runs of the sample game: the
// shipped catalogue and the sample's seat message, read from the package as
// the devserver publishes it.
#include <gtest/gtest.h>

#include <memory>

#include "app/game/sample/SampleGame.h"
#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace devserver::testing {

class SampleServerProtocol {
 public:
  SampleServerProtocol() : files_(HALL_PACKAGE_DIR, dir_ / "w/") {
    files_.setSearchPaths({"res/", "games/src/"});
    engine::log::Capture quiet;
    protocol_ = std::make_unique<hall::Protocol>(files_);
    EXPECT_TRUE(protocol_->loadStartup());
    EXPECT_TRUE(protocol_->loadProtocolTemp(hall::SampleGame::kProtocolFile));
    EXPECT_TRUE(protocol_->getCmdId(hall::SampleGame::kSeatMsg));
  }
  const hall::Protocol& protocol() const { return *protocol_; }

 private:
  engine::testing::TempDir dir_;
  engine::FileUtils files_;
  std::unique_ptr<hall::Protocol> protocol_;
};

}  // namespace devserver::testing
