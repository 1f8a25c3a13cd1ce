// Cost of one log record: the console mirror writes one per printed line.
#include <benchmark/benchmark.h>

#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/util/ToolKitText.h"
#include "engine/testsupport/TempDir.h"

namespace {

void BM_LogRecord(benchmark::State& state) {
  engine::testing::TempDir dir;
  hall::LogUtil::Options options;
  options.writablePath = dir.path();
  hall::LogUtil log(options);
  for (auto _ : state) log.writeLog("CS_H2C_HeartBeat_Ack", 123456, "LOBBY_SERVER");
  log.flush();
}
BENCHMARK(BM_LogRecord);

void BM_SafeUtf8Nickname(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hall::ToolKitText::safeUtf8("小明_Tom😀！★玩家123"));
}
BENCHMARK(BM_SafeUtf8Nickname);

}  // namespace
