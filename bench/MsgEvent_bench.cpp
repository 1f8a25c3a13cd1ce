// A send to a few listeners, as screens and controllers do many times a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/hall/base/util/MsgEvent.h"

namespace {

void BM_SendToListeners(benchmark::State& state) {
  hall::MsgEvent bus;
  // Declared after the bus, so the owners are destroyed before it; separate allocation keeps each
  // owner's address fixed while the vector grows.
  std::vector<std::unique_ptr<hall::MsgOwner>> owners;
  long long heard = 0;
  for (int i = 0; i < state.range(0); ++i) {
    owners.push_back(std::make_unique<hall::MsgOwner>());
    bus.addMsgCallBack(*owners.back(), hall::MSG_PLAYER_UPDATE_SUCCESS,
                       [&heard](std::string_view, const hall::MsgArgs& args) { heard += static_cast<long long>(args.size()); });
  }
  // Built once outside the timed loop, so the figure leaves out making the arguments.
  const hall::MsgArgs args{1, "gold"};
  for (auto _ : state) benchmark::DoNotOptimize(bus.sendMsg(hall::MSG_PLAYER_UPDATE_SUCCESS, args));
  benchmark::DoNotOptimize(heard);
}
// The argument is the listener count, one owner each.
BENCHMARK(BM_SendToListeners)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
