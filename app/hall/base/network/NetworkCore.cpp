#include "app/hall/base/network/NetworkCore.h"

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace hall {

NetworkCore::NetworkCore(engine::Director& director, const engine::FileUtils& files, const GlobalConf& conf,
                         MsgEvent& bus, DispatcherServices services, engine::HttpClient* http)
    : env_{director.scheduler(), resolver_},
      protocol_(files),
      connections_(env_, protocol_, bus),
      link_(connections_),
      dispatcher_({bus, director.scheduler(), director.clock(), link_, std::move(services)}),
      connectionState_(director.eventDispatcher()),
      watcher_(director.scheduler(), director.eventDispatcher()),
      ownHttp_(http ? nullptr : std::make_unique<engine::HttpClient>(director.clock())),
      http_(http ? http : ownHttp_.get()) {
  env_.loginHost = conf.LOGIN_SERVER_IP.value_or("");
  env_.loginFallbackAddresses = conf.LOGIN_FALLBACK_ADDRESSES;
  // A damaged update was already dropped for the packaged catalogue; when
  // even that is not whole there is nothing better, so the client goes on
  // with what loaded (each fault is in the log) and says so once.
  catalogueWhole_ = protocol_.loadStartup();
  if (!catalogueWhole_)
    engine::log::error("NetworkCore: the packaged catalogue does not load whole either; running with the part that loaded");
  connections_.setMessageSink([this](const ConnectionId& id, const std::string& name, const engine::Value& msgs) {
    dispatcher_.onLogonSvrData(id, name, msgs);
  });
  // Web completions arrive from the frame loop like socket data.
  httpPoll_ = director.scheduler().scheduleEveryFrame([this](float) { http_->poll(); });
  scheduler_ = &director.scheduler();
}

NetworkCore::~NetworkCore() { scheduler_->unschedule(httpPoll_); }

}  // namespace hall
