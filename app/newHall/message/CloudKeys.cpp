/*
 * Passes the request for keys and the reply to the context's cloud store object; while ctx.aliYun
 * is empty, both calls only log a warning, and nothing is queued.
 */
#include "app/newHall/message/CloudKeys.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "engine/base/Log.h"

namespace hall {

void askAliyunKey(AppContext& ctx) {
  if (ctx.aliYun) {
    ctx.aliYun->askAliyunKey();
  } else {
    engine::log::warn("cloud store: not made yet; no keys asked");
  }
}

void updateAliyunInfo(AppContext& ctx, const engine::Value& reply) {
  if (ctx.aliYun) {
    ctx.aliYun->updateAliyunInfo(reply);
  } else {
    engine::log::warn("cloud store: not made yet; keys dropped");
  }
}

}  // namespace hall
