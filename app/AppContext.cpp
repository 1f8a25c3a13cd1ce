/*
 * Builds the context that the client's other parts share and puts its long-lived services in it.
 * Many services come as a pair: a unique_ptr with a trailing underscore owns the object, and a
 * reference of the plain name lets callers write ctx.conf or ctx.bus with no null check. Services
 * such as the network, the platform calls and the login controller are not made here; they stay
 * empty until start-up fills them, so their users must test them first.
 */
#include "app/hall/base/AppContext.h"

#include "app/ClientHallActions.h"
#include "app/assetmgr/AppStarter.h"
#include "app/assetmgr/UpdateController.h"
#include "app/assetmgr/UpdateFolder.h"
#include "app/assetmgr/util/UpdateFunctions.h"
#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/log/LogUtil.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/GameControllerSlot.h"
#include "app/hall/base/network/HttpUrl.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/third/AliYunUtil.h"
#include "app/hall/base/third/OutsideIPUtil.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/third/ZxrShareUtil.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/ErrorTipsBroadcast.h"
#include "app/hall/base/util/GameMusicUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/Platform.h"
#include "app/hall/base/util/ToolKitServices.h"
#include "app/hall/base/util/WechatAuthorizeGate.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "app/hall/clipboardText/ClipboardTextController.h"
#include "app/hall/config/code/ConsoleMirror.h"
#include "app/hall/main/control/RoomTotalController.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/hall/main/model/RoomData.h"
#include "app/look/Theme.h"
#include "app/newHall/data/GameSwitchData.h"
#include "app/newHall/message/GlobalControllers.h"
#include "app/newHall/message/LoginController.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/platform/Preferences.h"
#include "native/Clipboard.h"
#include "native/NativeBridge.h"
#include "native/UrlOpener.h"

namespace hall {

// Delegates to the constructor below with the desktop bridge, so both ways of building a context
// share one initialiser list.
AppContext::AppContext(engine::FileUtils fileUtils)
    : AppContext(std::move(fileUtils), std::make_unique<native::DesktopBridge>()) {}

// Members are initialised in the order the header declares them, whatever the order written here.
// So files and bridge must be declared before the services built from them, and each owning
// pointer before the reference that dereferences it. ClientHallActions receives *this while the
// context is still half built, which works because its constructor only stores the reference.
AppContext::AppContext(engine::FileUtils fileUtils, std::unique_ptr<native::NativeBridge> nativeBridge)
    : files(std::move(fileUtils)),
      bridge(std::move(nativeBridge)),
      updateFunctions_(std::make_unique<UpdateFunctions>(files, *bridge)),
      updateFunctions(*updateFunctions_),
      updateFolder_(std::make_unique<UpdateFolder>(files)),
      updateFolder(*updateFolder_),
      bugly(files.writablePath()),
      phoneInfo_(std::make_unique<ZxrPhoneInfoUtil>(*bridge, files.writablePath(), g_PhoneIP, g_aready_login_ip)),
      phoneInfo(*phoneInfo_),
      clipboard(std::make_unique<native::SdlClipboard>()),
      urlOpener(std::make_unique<native::XdgUrlOpener>()),
      conf_(std::make_unique<GlobalConf>()),
      conf(*conf_),
      consoleMirror_(std::make_unique<ConsoleMirror>()),
      consoleMirror(*consoleMirror_),
      bus_(std::make_unique<MsgEvent>()),
      bus(*bus_),
      player_(std::make_unique<Player>()),
      player(*player_),
      httpUrl_(std::make_unique<HttpUrl>()),
      httpUrl(*httpUrl_),
      // The hall configuration tells it the channel's product.
      design(std::make_unique<ConfigUtil>(files, funcOpenList, 0)),
      clipboardText(std::make_unique<ClipboardTextController>(*bridge, *clipboard)),
      globals_(std::make_unique<GlobalControllers>()),
      globals(*globals_),
      hallActions(std::make_unique<ClientHallActions>(*this)),
      wxUserInfor_(std::make_unique<std::optional<WxUserInfor>>()),
      wxUserInfor(*wxUserInfor_),
      gameControllers_(std::make_unique<GameControllerRegistry>()),
      roomControllers_(std::make_unique<RoomControllerRegistry>()),
      gameControllers(*gameControllers_),
      roomControllers(*roomControllers_),
      gameController_(std::make_unique<GameControllerSlot>()),
      gameController(*gameController_) {}

// Defaulted here because deleting through a unique_ptr needs the complete type, which this file's
// includes provide.
AppContext::~AppContext() = default;

// Without a toast hook, as in a headless run, the text goes to the log under the TOAST tag
// instead.
void AppContext::showToast(std::string_view text) const {
  if (toast)
    toast(text);
  else
    engine::log::print("TOAST", text);
}

}  // namespace hall
