#pragma once
// The registry loaded from the shipped message catalogue under res/, for
// tests that speak real messages.
#include <gtest/gtest.h>

#include <memory>

#include "app/hall/base/network/Protocol.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/testsupport/TempDir.h"

namespace hall::testing {

class CatalogueProtocol {
 public:
  CatalogueProtocol() : files_(HALL_PACKAGE_DIR, dir_ / "writable/") {
    files_.setSearchPaths({std::string(HALL_PACKAGE_DIR) + "/res/"});
    engine::log::Capture quiet;  // the load's notes are not under test
    protocol_ = std::make_unique<Protocol>(files_);
    EXPECT_TRUE(protocol_->loadStartup());
  }
  const Protocol& protocol() const { return *protocol_; }

 private:
  engine::testing::TempDir dir_;
  engine::FileUtils files_;
  std::unique_ptr<Protocol> protocol_;
};

}  // namespace hall::testing
