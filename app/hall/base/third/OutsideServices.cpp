#include "app/hall/base/third/OutsideServices.h"

#include "app/AppContext.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "engine/scene/Director.h"

namespace hall {

void createOutsideServices(AppContext& ctx) {
  engine::Director& director = *ctx.director;
  if (!ctx.aliYun) {
    AliYunUtil::Deps deps{
        .bridge = *ctx.bridge,
        .scheduler = director.scheduler(),
        .clock = director.clock(),
        .sendKeyRequest =
            [&ctx](int reqType) {
              if (ctx.network)
                (void)ctx.network->connections().send2Server("LOBBY_SERVER", AliYunUtil::kKeyReq,
                                                             {engine::Value(reqType)});
            },
        .folders = AliYunUtil::foldersFor(ctx.conf.PRODUCT_ID, ctx.conf.CurServerType),
        .random = {}};
    ctx.aliYun = std::make_unique<AliYunUtil>(std::move(deps));
  }
  if (ctx.logUtil) ctx.logUtil->setUploader(ctx.aliYun.get());
  if (!ctx.wechatAuthorize)
    ctx.wechatAuthorize = std::make_unique<WechatAuthorizeGate>(director.scheduler(), WechatAuthorize::forContext(ctx));
}

}  // namespace hall
