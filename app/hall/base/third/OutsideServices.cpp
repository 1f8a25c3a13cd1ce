#include "app/hall/base/third/OutsideServices.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";

void send(AppContext& ctx, std::string_view name, const engine::Value::List& values) {
  if (ctx.network) (void)ctx.network->connections().send2Server(kLobby, name, values);
}

void createStore(AppContext& ctx) {
  engine::Director& director = *ctx.director;
  AliYunUtil::Deps deps{
      .bridge = *ctx.bridge,
      .scheduler = director.scheduler(),
      .clock = director.clock(),
      .sendKeyRequest = [&ctx](int reqType) { send(ctx, AliYunUtil::kKeyReq, {engine::Value(reqType)}); },
      .folders = AliYunUtil::foldersFor(ctx.conf.PRODUCT_ID, ctx.conf.CurServerType),
      .random = {}};
  ctx.aliYun = std::make_unique<AliYunUtil>(std::move(deps));
}

}  // namespace

void createOutsideServices(AppContext& ctx) {
  createStore(ctx);
  if (ctx.logUtil) ctx.logUtil->setUploader(ctx.aliYun.get());
  ctx.wechatAuthorize =
      std::make_unique<WechatAuthorizeGate>(ctx.director->scheduler(), WechatAuthorize::forContext(ctx));
}

}  // namespace hall
