#pragma once
// The function switches (module "app.newHall.data.FunctionSwitchData"): a
// fixed list of {name, key, kind 1 to 9, resource}. Nothing reads it yet; it
// is kept with the room switches it belongs to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace hall {

struct FunctionSwitch {
  std::string name;
  std::string key;
  std::int64_t kind = 0;
  std::string resource;
};

class FunctionSwitchData {
 public:
  static constexpr std::string_view kModule = "app.newHall.data.FunctionSwitchData";

  // Empty, with a log line, when the file does not load.
  explicit FunctionSwitchData(const engine::FileUtils& files);
  FunctionSwitchData() = default;

  static std::optional<std::vector<FunctionSwitch>> parse(const engine::Value& table);

  const std::vector<FunctionSwitch>& rows() const { return rows_; }

 private:
  std::vector<FunctionSwitch> rows_;
};

}  // namespace hall
