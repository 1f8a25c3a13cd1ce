/*
 * Brings the hall's player messages into the shared Player and tells the views about them.
 * Construction registers one handler on the hall connection; it sorts messages by name, updates
 * the player or the wx data, and for account data, attribute syncs and download keys announces the
 * change on the bus. Relay answers take an extra step, since they carry packets that are decoded
 * with the hall connection first.
 */
#include "app/newHall/message/PlayerDataController.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/GlobalConf.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/define/Player.h"
#include "app/hall/base/network/NetworkCore.h"
#include "app/hall/base/third/WxUserInfor.h"
#include "app/hall/base/toolkit/ToolKit.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/model/MsgBurialData.h"
#include "app/newHall/message/CloudKeys.h"
#include "engine/base/Log.h"

namespace hall {
namespace {

constexpr std::string_view kLobby = "LOBBY_SERVER";
// The names registered with the dispatcher. A new message needs an entry here and a branch in
// netMsgHandler.
constexpr std::string_view kHandled[] = {
    "CS_H2C_AccountDataNty",      "CS_H2C_SyncBaseAttr_Nty", "CS_H2C_GetAliAccessKey_Ack",
    "CS_H2C_TransMsg_Ack",        "CS_S2C_TokenInfo_Nty",    "CS_S2C_PromoteNum_Nty",
    "CS_H2C_ThirdAccAvatarURLChange_Nty"};
constexpr std::int64_t kUploadKeys = 1, kDownloadKeys = 2;

}  // namespace

PlayerDataController::PlayerDataController(AppContext& ctx) : ctx_(ctx) { myInit(); }

void PlayerDataController::myInit() {
  // Both kinds of callback are tied to owner members, through which onDestory removes them
  // together.
  ctx_.bus.addMsgCallBack(busOwner_, MSG_PLAYER_UPDATE_SUCCESS,
                          [](std::string_view, const MsgArgs&) { engine::log::print("玩家数据已更新"); });
  TotalController& tc = ctx_.network->dispatcher();
  for (std::string_view name : kHandled)
    tc.registerNetMsgCallback(netOwner_, ConnectionId(kLobby), name,
                              [this](const std::string& n, const engine::Value& msg, std::int64_t) { netMsgHandler(n, msg); });
}

// The network callbacks hold this object's plain pointer, so they must be removed before it goes
// away.
void PlayerDataController::onDestory() {
  busOwner_.removeAll();
  netOwner_.removeAll();
}

void PlayerDataController::updated() { ctx_.bus.sendMsg(MSG_PLAYER_UPDATE_SUCCESS); }

void PlayerDataController::netMsgHandler(const std::string& name, const engine::Value& msg) {
  Player& player = ctx_.player;
  if (name == "CS_H2C_AccountDataNty") {
    onAccountData(msg);
  } else if (name == "CS_H2C_SyncBaseAttr_Nty") {
    const engine::Value& items = msg["m_syncAttrList"];
    // An empty list changes nothing, yet the views are still told.
    if (items.isList() && items.size() > 0) updateAttrList(items);
    updated();
  } else if (name == "CS_H2C_GetAliAccessKey_Ack") {
    onCloudKeys(msg);
  } else if (name == "CS_H2C_TransMsg_Ack") {
    onRelayAnswer(msg);
  } else if (name == "CS_S2C_TokenInfo_Nty") {
    player.setTokenInfo(msg);
  } else if (name == "CS_S2C_PromoteNum_Nty") {
    player.setPromoteNum(msg.getInt("m_nPromoteNum"));
  } else if (name == "CS_H2C_ThirdAccAvatarURLChange_Nty") {
    std::string url = msg.getString("m_strAvatarURL");
    // An address that is too short is ignored and the earlier picture stays.
    if (url.size() < kMinAvatarUrlBytes) return;
    // This can create the wx data with a picture but no openid, which is why its presence alone
    // does not mean a wx login.
    if (!ctx_.wxUserInfor) ctx_.wxUserInfor.emplace();
    ctx_.wxUserInfor->headImgUrl = std::move(url);
  }
}

// setInfo comes first because everything after it, from the views to the crash report's user id,
// reads the new values back from the player.
void PlayerDataController::onAccountData(const engine::Value& msg) {
  Player& player = ctx_.player;
  player.setInfo(msg);
  updated();
  if (ToolKit::getChannelType(ctx_.conf) == GlobalDefine::ChannelType::third)
    ToolKit::sendUserInforToSdk(*ctx_.bridge, std::to_string(player.getAccountID()), player.getAccountName(),
                                std::to_string(player.getVipLevel()), std::to_string(player.getLevel()));
  if (ctx_.smsCoolTimeList) {
    // Entries that are not integers become 0 instead of being skipped, so the others keep their
    // positions: [60, "x", 30] gives 60, 0, 30.
    std::vector<std::int64_t> counters;
    if (player.getSmsCoolTimeList().isList())
      for (const engine::Value& v : player.getSmsCoolTimeList().asList())
        counters.push_back(v.isInt() ? v.asInt() : 0);
    ctx_.smsCoolTimeList->init(std::move(counters));
  }
  ctx_.bugly.setUserID(std::to_string(player.getAccountID()));
  ctx_.bugly.addUserValue("nickname", ToolKit::safeUtf8(player.getNickName()));
  if (checkQRCode) {
    checkQRCode();
  } else {
    engine::log::print("PlayerDataController: no share QR controller in this build");
  }
}

// The attribute list can be applied only with the key table from the design data. Without that
// table the player stays unchanged.
void PlayerDataController::updateAttrList(const engine::Value& items) {
  engine::Value keys;
  if (ctx_.design) {
    auto table = ctx_.design->designTable(kKeyTable);
    if (!table) {
      engine::log::error("PlayerDataController: no key table:", table.error());
      return;
    }
    keys = **table;
  } else {
    engine::log::error("PlayerDataController: no design tables; attribute sync dropped");
    return;
  }
  ctx_.player.applyAttributeSync(items, keys);
}

// Receives the answer to the key request made after the hall login. A missing code reads as -1 and
// is shown as an error.
void PlayerDataController::onCloudKeys(const engine::Value& msg) {
  std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code != 0) {
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, code);
    return;
  }
  std::int64_t type = msg.getInt("m_nReqType");
  // Keys of another request type are ignored before anything is stored.
  if (type != kUploadKeys && type != kDownloadKeys) return;
  updateAliyunInfo(ctx_, msg);
  // Views may now load the player's pictures.
  if (type == kDownloadKeys) updated();
}

// Two codes are checked in turn: the outer one tells whether the relay worked, the inner one
// whether the service granted the token.
void PlayerDataController::onRelayAnswer(const engine::Value& msg) {
  if (!msg.contains("m_nRetCode")) return;
  std::int64_t code = msg.getInt("m_nRetCode", -1);
  if (code != 0) {
    ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, code);
    return;
  }
  // One relay answer may hold several packets, and each is handled by itself, so an unknown one
  // does not stop the rest.
  for (const DecodedMessage& inner :
       ctx_.network->connections().parseByteStringPackets(ConnectionId(kLobby), msg.getString("m_strMsg"))) {
    if (inner.id == "CS_A2C_GetApplyToken_Ack") {
      std::int64_t innerCode = inner.msgs.getInt("m_nRetCode", -1);
      if (innerCode == 0) {
        ctx_.player.setApplyToken(inner.msgs.getString("m_strToken"));
      } else {
        ctx_.bus.sendMsg(MSG_SHOW_ERROR_TIPS, innerCode);
      }
    } else {
      engine::log::print(inner.id, "not handled");
    }
  }
}

void PlayerDataController::dumpPlayer(std::string_view tag) const { ctx_.player.dump(tag); }

}  // namespace hall
