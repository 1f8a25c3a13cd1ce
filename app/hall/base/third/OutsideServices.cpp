#include "app/hall/base/third/OutsideServices.h"

#include "app/AppContext.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/WechatAuthorize.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/UrlImage.h"
#include "app/hall/base/ui/ZxrDialog.h"
#include "app/hall/base/util/ToolKitScreens.h"
#include "app/hall/base/voice/VoiceRecordUtil.h"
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

void createVoice(AppContext& ctx) {
  VoiceRecordUtil::Deps deps{.bridge = *ctx.bridge,
                             .director = *ctx.director,
                             .store = *ctx.aliYun,
                             .writablePath = ctx.files.writablePath(),
                             .muteAll =
                                 [&ctx](bool mute) {
                                   if (!ctx.gameMusicUtil) return;
                                   if (mute)
                                     ctx.gameMusicUtil->museAll();
                                   else
                                     ctx.gameMusicUtil->resumeAll();
                                 },
                             .recordPermission = [&ctx] { return ctx.phoneInfo.getRecordPermisson(); },
                             .showTip =
                                 [&ctx](std::int64_t id) {
                                   if (ctx.uiFramework) (void)ToolKitScreens::showErrorTip(*ctx.uiFramework, id);
                                 },
                             .toast = [&ctx](std::string_view text) { ctx.showToast(text); },
                             .newClipId = {}};
  ctx.voiceRecord = std::make_unique<VoiceRecordUtil>(std::move(deps));
}

void createShare(AppContext& ctx) {
  engine::Director& director = *ctx.director;
  ZxrShareUtil::Deps deps{
      .bridge = *ctx.bridge,
      .scheduler = director.scheduler(),
      .design = *ctx.design,
      .bus = ctx.bus,
      .send = [&ctx](std::string_view name, const engine::Value::List& values) { send(ctx, name, values); },
      .accountId = [&ctx] { return static_cast<std::int64_t>(ctx.player.getAccountID()); },
      .unixTime = [&director] { return static_cast<std::int64_t>(director.clock().unixTime()); },
      .channelId = ctx.conf.CHANNEL_ID,
      .productId = ctx.conf.PRODUCT_ID.value_or(0),
      .toast =
          [&ctx](std::string_view text) {
            if (ctx.toast) ctx.toast(text);
          },
      .showErrorTip =
          [&ctx](std::int64_t id) {
            if (ctx.uiFramework) (void)ToolKitScreens::showErrorTip(*ctx.uiFramework, id);
          },
      .preference =
          [&ctx](std::string_view key) { return ctx.userDefault ? ctx.userDefault->getString(key) : std::string(); },
      .fetchPicture =
          [&ctx, &director](const std::string& url, std::function<void(bool, const std::string&)> done) {
            // The picture node is never shown; it lives until it has reported.
            auto holder = std::make_shared<std::shared_ptr<NetSprite>>();
            *holder = NetSprite::create(
                ctx, url, false,
                [holder, done, &director](bool ok, const std::string& path) {
                  done(ok, path);
                  director.scheduler().nextFrame([holder] { holder->reset(); });
                },
                true);
            if (!*holder) done(false, {});
          },
      .sdCardPath = [&ctx] { return ctx.platform ? ctx.platform->getSDcardPath() : std::string(); },
      .copyFile =
          [&ctx](const std::string& from, const std::string& to) {
            if (ctx.platform) ctx.platform->copyFileToSDcard(from, to);
          },
      .fullPath = [&ctx](const std::string& relative) { return ctx.files.fullPathForFilename(relative); },
      .openDialog =
          [&ctx](std::string_view path, const engine::Value& params) {
            if (!ctx.uiFramework) return false;
            auto view = ctx.uiFramework->registry().createView(path, params);
            auto dialog = std::dynamic_pointer_cast<ZxrDialog>(view);
            if (!dialog) return false;
            dialog->showDialog();
            return true;
          },
      .random = {},
      .homePage = HttpUrl::loadSettings(ctx.files).getString("shareHomePage")};
  ctx.shareUtil = std::make_unique<ZxrShareUtil>(std::move(deps), ctx.network->dispatcher());
}

}  // namespace

void createOutsideServices(AppContext& ctx) {
  if (!ctx.aliYun) createStore(ctx);
  if (ctx.logUtil) ctx.logUtil->setUploader(ctx.aliYun.get());
  if (!ctx.voiceRecord) createVoice(ctx);
  if (!ctx.wechatAuthorize)
    ctx.wechatAuthorize =
        std::make_unique<WechatAuthorizeGate>(ctx.director->scheduler(), WechatAuthorize::forContext(ctx));
  if (!ctx.shareUtil && ctx.network && ctx.design) createShare(ctx);
}

}  // namespace hall
