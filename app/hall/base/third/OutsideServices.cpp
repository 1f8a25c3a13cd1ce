/*
 * Builds the object store, the WeChat authorisation gate and the share utility from the context
 * and stores them in it. Their dependencies are mostly small closures over the context, so
 * account, network and UI are looked up when a closure runs, while channel and product ids are
 * copied at creation. The context therefore has to outlive what is built here, and the director
 * and bridge must exist before the call.
 */
#include "app/hall/base/third/OutsideServices.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "engine/platform/Preferences.h"
#include "engine/scene/Director.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";

// Without a network core the message is dropped silently, and the send result is ignored too. The
// check runs on every call, so a core created later is picked up.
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

void createShare(AppContext& ctx) {
  // The share utility needs the network's dispatcher at construction, so without a network core
  // ctx.shareUtil is left as it was.
  if (!ctx.network) return;
  engine::Director& director = *ctx.director;
  // The closures copy this pointer, not a reference to the local, so they stay usable after this
  // function returns.
  AppContext* c = &ctx;
  ZxrShareUtil::Deps deps{
      .bridge = *ctx.bridge,
      .scheduler = director.scheduler(),
      .design = *ctx.design,
      .bus = ctx.bus,
      .send = [c](std::string_view name, const engine::Value::List& values) { send(*c, name, values); },
      .accountId = [c] { return c->player.getAccountID(); },
      .unixTime = [&director] { return static_cast<std::int64_t>(director.clock().unixTime()); },
      .channelId = ctx.conf.CHANNEL_ID,
      .productId = ctx.conf.PRODUCT_ID.value_or(0),
      .toast = [c](std::string_view text) { c->showToast(text); },
      .showErrorTip =
          [c](std::int64_t id) {
            if (c->uiFramework) ToolKitScreens::showErrorTip(*c->uiFramework, id);
          },
      .preference = [c](std::string_view key) { return c->userDefault ? c->userDefault->getString(key) : std::string(); },
      // Share pictures are downloaded only where a phone shares them.
      .fetchPicture = {},
      .sdCardPath = {},
      .copyFile = {},
      .fullPath = [c](const std::string& relative) { return c->files.fullPathForFilename(relative); },
      .openDialog =
          [c](std::string_view path, const engine::Value& params) {
            if (!c->uiFramework) return false;
            // The cast gives null both when no view was made and when the view is not a ZxrDialog;
            // either way nothing is shown and the caller gets false.
            auto dialog = std::dynamic_pointer_cast<ZxrDialog>(c->uiFramework->registry().createView(path, params));
            if (dialog) dialog->showDialog();
            return dialog != nullptr;
          },
      .random = {},
      .homePage = HttpUrl::loadSettings(ctx.files).getString("shareHomePage")};
  ctx.shareUtil = std::make_unique<ZxrShareUtil>(std::move(deps), ctx.network->dispatcher());
}

}  // namespace

void createOutsideServices(AppContext& ctx) {
  createStore(ctx);
  // The store must exist by now: the log utility gets a plain pointer, while ctx.aliYun keeps the
  // ownership.
  if (ctx.logUtil) ctx.logUtil->setUploader(ctx.aliYun.get());
  // forContext only returns a function here. The network core is dereferenced when an attempt
  // starts, not while the gate is built.
  ctx.wechatAuthorize =
      std::make_unique<WechatAuthorizeGate>(ctx.director->scheduler(), WechatAuthorize::forContext(ctx));
  createShare(ctx);
}

}  // namespace hall
