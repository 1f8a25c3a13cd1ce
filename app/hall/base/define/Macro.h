#pragma once
// What the whole hall shares: GlobalDefine's enumerations, function-node ids
// and limits, the UI framework's global enumerations and the common sounds.
// Data only. The run-time slots of the hall live in AppContext.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace hall {

// An inclusive length or id range.
struct Range {
  int min;
  int max;
  constexpr bool contains(long long n) const { return n >= min && n <= max; }
};

// Direction of a layer or scene.
namespace DIRECTION {
inline constexpr int NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3;
}
// How a dialog comes on screen.
namespace DIALOGANI {
inline constexpr int NONE = 0, ZERO_TO_WHOLE = 1, BELOW_TO_CENTER = 2;
}
// Backdrop of a dialog: none, translucent black, blurred.
namespace DIALOGMOUNT {
inline constexpr int NONE = 0, SHADOW = 1, BLUR = 2;
}
// How a stack layer enters and leaves.
namespace STACKANI {
inline constexpr int NONE = 0, RIGHT_TO_LEFT = 1, ZERO_TO_WHOLE = 2, BOTTOM_TO_TOP = 3;
}
// Purpose of an SMS code: the type of CS_GetNoticeSMSReq and the key of its
// count-down.
namespace GETNOTICETYPE {
inline constexpr int ZhuCe = 1, BangDing = 2, ZhaoHui = 3, jieDong = 4, YiChang = 5, YinHangMiMa = 6, DengLuMiMa = 7,
                     SuoDing = 8, JieSuo = 9;
}

// Recharge way by its pay function id; nothing for other ids.
constexpr std::optional<std::string_view> RECHARGE_TYPE(int payFuncId) {
  switch (payFuncId) {
    case 26: return "alipay";
    case 27: return "whatchat";
    case 28: return "cyberbank";
    default: return std::nullopt;
  }
}

inline constexpr std::string_view GAME_SOUND_BUTTON = "platform/sound/sound_button.mp3";
inline constexpr std::string_view GAME_SOUND_CLOSE = "platform/sound/sound_close.mp3";
inline constexpr std::string_view GAME_BACKGROUND_MUSIC = "platform/sound/background.mp3";

namespace GlobalDefine {

namespace SWITCHTYPE {
inline constexpr int OPEN = 0, CLOSE = 1;
}
// Stored under the preference "loginType".
namespace LoginType {
inline constexpr int none = 0, zxr = 1, wx = 2, oldPlat = 3;
}
namespace wxLoginType {
inline constexpr int authorize = 1, localToken = 2;
}
namespace ITEM_ID {
inline constexpr int RoomCard = 9999, NameCard = 207, GoldCoin = 10000, Diamond = 10001, YuanBao = 9998,
                     SUPERPACK = 2005;
}
namespace ChannelType {
inline constexpr int zxr = 1, third = 2;
}
namespace ThirdExitType {
inline constexpr int zxr = 1, third = 2;
}
namespace ThirdLoginType {
inline constexpr std::string_view zxr = "1", third = "2";
}
namespace GoodsType {
inline constexpr int Coin = 0, Acoin = 1, RoomCard = 2, SuperGiftBag = 3;
}

// Ids of the function-node table; the same id names the same node in the
// hall server's switch list, the design table and the screens.
namespace FUNC_ID {
inline constexpr int LOBBY_ACTIVITY = 1, LOBBY_SHOP = 2, LOBBY_BAG = 3, MORE_FUNC = 4, LOBBY_USERCENTER = 5,
                     GOLD_RECHARGE = 6, LOBBY_BUY_ROOMCARD = 7, LOBBY_MARK_HUAFEI = 8, LOBBY_MAIL = 9,
                     USER_HEADICON = 13, USER_ACC_REGULAR = 14, USER_MOD_NICKNAME = 15, USER_PHONE_PWD = 16,
                     USER_PWD_MANAGE = 17, USER_MOD_LOGIN_PWD = 18, USER_MOD_BANK_PWD = 19, USER_ID_BONDING = 20,
                     USER_SWITCH_ACC = 21, USER_LOGIN_BY_PWD = 22, LOBBY_WECHAT_LOGIN = 24, LOBBY_PHONE_REG = 25,
                     LOBBY_CUSTOMER_SERVER = 26, EXCHANGE_PHONE_FARE = 28, EXCHANGE_DATA_FARE = 29,
                     EXCHANGE_GOLD = 30, EXCHANGE_ENTITY = 31, DAILY_SHARE = 32, COME_BACK = 33,
                     MALL_DIAMOND_MALL = 36, MALL_GOLD_MALL = 37, MALL_BUY_COIN = 38, MALL_BUY_ROOMCARD = 39,
                     COMBINE_PHONEFARE = 40, COMBINE_FRAGMENT = 41, RECHARGE_WHATCHAT = 42, ALIPAY = 43,
                     CYBERBAKN = 44, SWITCH_PLATFORM = 45, EXCHANGE_REWARDS = 46, REGULAR_WX = 47,
                     REGULAR_PHONE = 48, RECHARGE_WHATCHAT_ROOMCARD = 50, ALIPAY_ROOMCARD = 51,
                     CYBERBAKN_ROOMCARD = 52, APPSTORE_COIN = 53, APPSTORE_ROOMCARD = 54,
                     DAILY_SHARE_SHORTCUT = 55, COME_BACK_SHORTCUT = 56, SUPER_PACK_SHORTCUT = 57,
                     SERVICE_SHORTCUT = 58, FINDBACK_PASSWORD = 60, APPSTORE_SUPER_PACK = 65,
                     OTHER_RECHARGE_LIMIT = 66, HALL_GOLD_BAR = 67, HALL_ROOMCARD_BAR = 68, HALL_DIAMOND_BAR = 69,
                     OPEN_GIFT = 70, HALL_LOGO = 72, REBATE = 73, MORE = 74;
}

}  // namespace GlobalDefine
}  // namespace hall

#include "app/hall/base/define/OtherMacro.h"

namespace hall::GlobalDefine {

inline constexpr int INIT_DIRECTION = DIRECTION::HORIZONTAL;
// z-order of a top dialog, above every counted z-order.
inline constexpr int SO_BIG_NUMBER = 999999999;
inline constexpr int ChangeNickName_coin = 100000;
inline constexpr Range USER_NAME_LEN{6, 12};
inline constexpr Range USER_NICK_LEN{6, 12};
// A password of up to 18 characters is plain text; a longer one is already
// an MD5 digest.
inline constexpr Range USER_PWD_LEN{8, 18};
inline constexpr Range USER_NICK_LEN_CN{3, 6};
inline constexpr int HALL_PING_CD = 5;  // seconds between hall heartbeats
inline constexpr int MAIL_PAGE_SIZE = 100;
inline constexpr int LOBBY_SHOW_COUNT = 12, LEVEL_ONE_SHOW_COUNT = 5, LEVEL_TWO_SHOW_COUNT = 3;
inline constexpr int REGULAR_NOTICE_GAP = 600;  // seconds between regular-account reminders
inline constexpr int PHONENUMBER_COUNT = 11;
inline constexpr int DAOJISHI_COUNT = 60;  // SMS code count-down, seconds
inline constexpr int IMGYZM_COUNT = 4, DXYZM_COUNT = 6;
// Node ids above this are game kinds, not function nodes.
inline constexpr int GameKindIdMin = 100000;
constexpr bool isGameKindId(long long nodeId) { return nodeId > GameKindIdMin; }
inline constexpr int SystemHeadMax = 20;
inline constexpr int UserDefineHeadMin = 100;
inline constexpr Range AI_User_id{1, 1000000};
inline constexpr int MAX_ACCOUNTLIST_COUNT = 3;
inline constexpr int MAX_OPINION_COUNT = 200;
inline constexpr bool isDebug = false;
// DER form of a 1024-bit RSA public key, base64 on one line; the key of the
// optional encrypted request form. Nothing of this build asks for that form.
inline constexpr std::string_view RsaPublicKey =
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCoi7WXS9V4RWc7B3u+3CLdyB+l+p7HSGcfqP4T43n5h5XqJjohf243xIFDgGXI5GvV9mou"
    "Yc/6hrvfdcfG/KGdAfc+IUOoFuykwCkV/FcDrMJVCYbbIKopMei0uu0OdOjJA96VxlpstK/veoJ29R/SvKrpNP5PDeFscPTszTii7QIDAQAB";

}  // namespace hall::GlobalDefine
