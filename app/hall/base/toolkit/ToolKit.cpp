/*
 * Supplies the running client's platform and store extras to the channel family's function of the
 * same name; ctx.bridge must be set, because the platform is read from it.
 */
#include "app/hall/base/toolkit/ToolKit.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/third/ThirdpartyPayExtInfor.h"
#include "native/NativeBridge.h"

namespace hall {

engine::Value ToolKit::getThirdRechargeExtInfor(AppContext& ctx, std::int64_t itemId, double price,
                                                std::string_view goodsName) {
  return ToolKitChannel::getThirdRechargeExtInfor(ctx.bridge->targetPlatform(),
                                                  ThirdpartyPayExtInfor::forContext(ctx), itemId, price, goodsName);
}

}  // namespace hall
