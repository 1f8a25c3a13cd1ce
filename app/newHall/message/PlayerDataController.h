#pragma once
// PlayerDataController (GlobalPlayerDataController): keeps the context's
// Player in step with the hall server. Made at the first accepted login
// answer of the run, before the hall connection, and kept for the run, so
// its handlers are in place for the first hall message. Each change of the
// record is announced as MSG_PLAYER_UPDATE_SUCCESS.
//
// Hall messages handled:
//   CS_H2C_AccountDataNty              the whole record, then the SDK, SMS
//                                      cool-downs, crash reporter, QR check
//   CS_H2C_SyncBaseAttr_Nty            changed fields by the key table
//   CS_H2C_GetAliAccessKey_Ack         cloud-store keys
//   CS_H2C_TransMsg_Ack                relayed answers (the application token)
//   CS_S2C_TokenInfo_Nty               the token counters, no broadcast
//   CS_S2C_PromoteNum_Nty              the promoter count
//   CS_H2C_ThirdAccAvatarURLChange_Nty the WeChat avatar address
#include <functional>
#include <string>
#include <string_view>

#include "app/hall/base/network/NetMsgCallbacks.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Value.h"

namespace hall {

struct AppContext;

class PlayerDataController {
 public:
  static constexpr std::string_view kModule = "app/newHall/message/UserInfoController";
  static constexpr std::string_view kKeyTable = "VjoPlayerBaseInfoCfg";
  // Avatar addresses this long or shorter are placeholders.
  static constexpr std::size_t kMinAvatarUrlBytes = 3;

  explicit PlayerDataController(AppContext& ctx);
  PlayerDataController(const PlayerDataController&) = delete;
  PlayerDataController& operator=(const PlayerDataController&) = delete;

  void netMsgHandler(const std::string& name, const engine::Value& msg);
  // Applies sync items {m_syncKeyID, m_numberVal, m_strVal} to the record.
  void updateAttrList(const engine::Value& items);
  void dumpPlayer(std::string_view tag = "PlayerDataController:dumpPlayer") const;
  void onDestory();

  // The share QR controller's check of the player's share picture; the
  // hall features set it.
  std::function<void()> checkQRCode;

 private:
  void myInit();
  void onAccountData(const engine::Value& msg);
  void onCloudKeys(const engine::Value& msg);
  void onRelayAnswer(const engine::Value& msg);
  void updated();

  AppContext& ctx_;
  MsgOwner busOwner_;
  NetMsgOwner netOwner_;
};

}  // namespace hall
