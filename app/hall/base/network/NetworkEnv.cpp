/*
 * Supplies the random pick and exception report a NetworkEnv starts with.
 */
#include "app/hall/base/network/NetworkEnv.h"

#include <memory>
#include <random>

#include "engine/base/Log.h"

namespace hall {

std::function<int()> NetworkEnv::defaultRandom() {
  // Copies of the returned function share this engine, continuing one sequence instead of
  // repeating it.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return std::uniform_int_distribution<int>(1, 100)(*engine); };
}

void NetworkEnv::logReport(std::string_view title, std::string_view text) {
  engine::log::error("reportException", title, text);
}

}  // namespace hall
