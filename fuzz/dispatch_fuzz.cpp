// Bytes from a server through the whole receive path: cut, decoded when
// dispatched, and delivered by TotalController (its own hall handlers with
// every service present, and a handler for every catalogue message on the
// hall, scene and a game connection that reads every field as a feature
// would, JSON texts included).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/PacketBuffer.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Clock.h"
#include "engine/base/Scheduler.h"
#include "fuzz/FuzzCatalogue.h"

namespace {

using engine::Value;

struct Net : hall::NetLink {
  hall::PacketBuffer codec{*fuzz::catalogue().protocol};
  std::size_t sent = 0;
  std::optional<hall::SendResult> send2Server(std::string_view, std::string_view, const Value::List&) override {
    ++sent;
    return hall::SendResult::Ok;
  }
  void disConnectSvr(std::string_view) override {}
  void send2SceneServer(std::uint32_t, std::string_view, const Value::List&, std::uint32_t) override { ++sent; }
  std::vector<hall::DecodedMessage> parseByteStringPackets(const hall::ConnectionId&,
                                                           std::string_view bytes) const override {
    return codec.parseByteStringPackets(bytes);
  }
  bool isReconnecting() const override { return false; }
  void finishReconnect(bool) override {}
};

// What a feature's handler does with a message: reads every field, and
// reads texts that look like JSON.
std::size_t readAll(const Value& v, int depth = 0) {
  if (depth > 64) return 0;
  std::size_t n = 1;
  if (v.isString() && !v.asString().empty() && (v.asString()[0] == '{' || v.asString()[0] == '[')) {
    if (auto j = Value::parseJson(v.asString())) n += j->size();
  } else if (v.isList()) {
    for (const Value& e : v.asList()) n += readAll(e, depth + 1);
  } else if (v.isRecord()) {
    for (const auto& f : v.asRecord()) n += readAll(f.value, depth + 1);
  }
  return n;
}

struct World {
  hall::MsgEvent bus;
  engine::Scheduler scheduler;
  engine::ManualClock clock;
  Net net;
  hall::GameControllerRegistry games;
  std::unique_ptr<hall::TotalController> tc;
  hall::NetMsgOwner owner;
  std::size_t read = 0;
  const hall::ConnectionId ids[3] = {hall::ConnectionId("LOBBY_SERVER"), hall::ConnectionId("SCENE_SERVER"),
                                     hall::ConnectionId::game(101)};

  World() {
    hall::DispatcherServices s;
    s.funcOpenStatus = [](std::int64_t) { return std::optional<int>(0); };
    s.toast = [](std::string_view) {};
    s.startPointUpdate = [] {};
    s.uploadLogs = [](std::string_view) {};
    s.controllerPath = [](std::int64_t) -> std::optional<std::string> { return std::nullopt; };
    s.gameControllers = &games;
    s.setGameController = [](hall::GameController*) {};
    s.accountId = [] { return std::int64_t{10001}; };
    s.refreshCloudKey = [] {};
    s.endMainLoop = [] {};
    tc = std::make_unique<hall::TotalController>(hall::TotalController::Deps{bus, scheduler, clock, net, s});
    for (const std::string& name : fuzz::catalogue().protocol->descriptorNames())
      for (const auto& id : ids)
        tc->registerNetMsgCallback(owner, id, name,
                                   [this](const std::string&, const Value& msgs, std::int64_t) { read += readAll(msgs); });
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // one hall for the whole run, as in the client
  if (size < 1) return 0;
  const hall::ConnectionId& id = world->ids[data[0] % 3];
  hall::PacketBuffer::Options o;
  o.traceIds = false;
  hall::PacketBuffer codec(*fuzz::catalogue().protocol, o);
  const hall::CutResult& cut = codec.cut(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  for (const hall::FrameSlice& frame : cut.frames) {
    auto m = codec.decode(frame);
    if (!m) continue;
    fuzz::check(m->msgs.isRecord());
    world->tc->onLogonSvrData(id, m->id, m->msgs);
  }
  world->scheduler.update(0.1f);
  return 0;
}
