/*
 * Routes decoded messages to the handler table, acts on a fixed set of hall pushes itself and
 * watches the hall connection with a heartbeat. onLogonSvrData first asks whether the table knows
 * the connection, then offers the message to handleHere, and only what that declines reaches the
 * registered handlers. The scene relay comes back to the same table under the scene server's id.
 * sendPing and onReceiveHallPing work against each other on one counter: a beat raises it, an
 * answer clears it. Services are optional, so each is tested before it is called.
 */
#include "app/hall/base/network/TotalController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/network/GameControllerRegistry.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/util/MsgEvent.h"
#include "engine/base/Log.h"

namespace hall {

namespace {

const ConnectionId kLobby{Protocol::LobbyServer};
const ConnectionId kScene{Protocol::SceneServer};

// A date prefix of the log files: one to eight digits, given as text or as
// a whole number. Anything else could match names it should not.
std::optional<std::string> datePrefix(const engine::Value& date) {
  std::string text;
  // A negative number fails here, is no string either and so ends as no prefix. Examples: 202
  // gives "202", while 123456789 has nine digits and "12-3" a dash, so both are refused.
  if (date.isInt() && date.asInt() >= 0) {
    text = std::to_string(date.asInt());
  } else if (date.isString()) {
    text = date.asString();
  } else {
    return std::nullopt;
  }
  // An empty prefix must not pass, as every file name begins with it.
  if (text.empty() || text.size() > 8) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return text;
}

bool isNonEmptyText(const engine::Value& v) { return v.isString() && !v.asString().empty(); }

}  // namespace

TotalController::TotalController(Deps deps) : deps_(std::move(deps)) {
  // Both lambdas hold this, so the registrations must not outlive the object. busOwner_ carries
  // them, and onExitApp takes them off earlier.
  deps_.bus.addMsgCallBack(busOwner_, MSG_GOTO_STACK_LAYER,
                           [this](std::string_view, const MsgArgs& args) { onGotoCurSceneStackLayer(args); });
  deps_.bus.addMsgCallBack(busOwner_, MSG_ENTER_SOME_LAYER,
                           [this](std::string_view, const MsgArgs& args) { onEnterSomeLayer(args); });
}

TotalController::~TotalController() {
  // The timer's callback holds this and would otherwise run on a destroyed object. The scheduler
  // therefore has to outlive the controller.
  if (pingTimer_) deps_.scheduler.unschedule(pingTimer_);
}

// --- handler table ----------------------------------------------------------

bool TotalController::registerNetMsgCallback(NetMsgOwner& owner, const ConnectionId& id, std::string_view name,
                                             NetHandler handler, std::int64_t tag) {
  return callbacks_.add(owner, id, name, std::move(handler), tag);
}

bool TotalController::removeNetMsgCallback(NetMsgOwner& owner, const ConnectionId& id, std::string_view name,
                                           std::int64_t tag) {
  return callbacks_.remove(owner, id, name, tag);
}

// --- dispatch ---------------------------------------------------------------

void TotalController::onLogonSvrData(const ConnectionId& id, std::string_view name, const engine::Value& msgs) {
  // This comes before the built-in pushes, so even a heartbeat answer is dropped while the table
  // does not know its connection.
  if (!callbacks_.knows(id)) {
    engine::log::error("[ERROR]: get message callback error by protocal: ", id.text());
    return;
  }
  if (handleHere(id, name, msgs)) return;
  std::optional<NetMsgCallbacks::Snapshot> entries = callbacks_.snapshot(id, name);
  if (!entries) {
    std::size_t held = 0;
    // admit() decides whether this name may write a line now and puts the number of lines
    // suppressed since the last one into held, so a flood still shows its size.
    if (unheard_.admit(name, deps_.clock.now(), &held)) {
      if (held)
        engine::log::warn("[WARNING]: get message callbacks error by protocal and id: ", id.text(), name, "and",
                          held, "more since the last line");
      else
        engine::log::warn("[WARNING]: get message callbacks error by protocal and id: ", id.text(), name);
    }
    return;
  }
  NetMsgCallbacks::call(*entries, std::string(name), msgs);
}

bool TotalController::handleHere(const ConnectionId& id, std::string_view name, const engine::Value& msgs) {
  // Names in this list never reach handlers registered for the hall connection, because handleHere
  // reports them as handled. Each needs its own branch below: the last else takes whatever is
  // left, so a name added only here would be relayed as a scene message.
  static constexpr std::array kHere = {kPingAck, kNewMail, kCheckVersion, kWebGm, kLastGame, kGameShutdown,
                                       kSceneRelayAck};
  if (std::find(kHere.begin(), kHere.end(), name) == kHere.end()) return false;
  // Only the hall server may send these: a game server must not be able to
  // start an update, upload logs or reset the heartbeat.
  if (id != kLobby) {
    engine::log::warn("[WARNING]: dropped a hall push from another connection:", id.text(), name);
    // True although nothing was done: false would pass the message on to the handlers of the
    // connection that was just refused.
    return true;
  }
  if (name == kPingAck) {
    onReceiveHallPing(msgs["m_nTimestamp"]);
  } else if (name == kNewMail) {
    onNewMail(msgs);
  } else if (name == kCheckVersion) {
    if (deps_.services.startPointUpdate)
      deps_.services.startPointUpdate();
    else
      engine::log::warn("TotalController: no update controller for", name);
  } else if (name == kWebGm) {
    readWebGmMsg(msgs);
  } else if (name == kLastGame) {
    onLastGame(msgs);
  } else if (name == kGameShutdown) {
    deps_.bus.sendMsg(MSG_GAME_SHUT_DOWN, msgs);
  } else {
    transmitSceneMsg(id, name, msgs);
  }
  return true;
}

void TotalController::onNewMail(const engine::Value& msgs) {
  const auto& s = deps_.services;
  std::optional<int> status = s.funcOpenStatus ? s.funcOpenStatus(GlobalDefine::FUNC_ID::LOBBY_MAIL) : std::nullopt;
  // An empty optional also compares unequal to 0, so a missing service or an unknown status ends
  // here together with 1 and 2.
  if (status != 0) return;  // mail hidden, grey or unknown: nothing at all
  toast("收到新邮件");
  deps_.bus.sendMsg(MSG_NEW_COME_MAIL);
  const engine::Value& ntf = msgs["m_ntf"];
  // The request has one argument, itself a list of two numbers: mail type 2 and voucher 5 go out
  // as [[2, 5]]. If m_ntf is no record, both are 0 and the request is still sent.
  engine::Value verify = engine::Value::list({ntf.isRecord() ? ntf.getInt("m_mailType") : 0,
                                              ntf.isRecord() ? ntf.getInt("m_onlineMailVoucher") : 0});
  deps_.net.send2Server(Protocol::LobbyServer, kCheckNewMail, {verify});
}

void TotalController::readWebGmMsg(const engine::Value& msgs) {
  std::optional<engine::Value> command;
  if (const engine::Value& text = msgs["m_strMsg"]; text.isString()) {
    std::string error;
    command = engine::Value::parseJson(text.asString(), &error);
    // Refused whole (too deep, too long or no JSON): the connection goes on.
    if (!command)
      engine::log::warn("[WARNING]: web gm message refused:", std::string(kWebGm) + " from " + kLobby.text(),
                        std::to_string(text.asString().size()) + " bytes", error);
  }
  // The order matters: the optional and its kind are tested before the field is read. Text that
  // failed to parse arrives here too and so logs this error after its warning; a message without
  // text logs only this one.
  if (!command || !command->isRecord() || (*command)["type"].isNull()) {
    engine::log::error("[ERROR]: read web gm message fail, because type is nil !");
    return;
  }
  const engine::Value& type = (*command)["type"];
  // Compared as a double, so 1 and 1.0 both count. Other types are ignored without a log line.
  if (!type.isNumber() || type.asDouble() != 1) return;
  std::optional<std::string> prefix = datePrefix((*command)["date"]);
  if (!prefix) {
    engine::log::warn("[WARNING]: web gm log upload refused: the date is no date prefix");
    return;
  }
  if (deps_.services.uploadLogs)
    deps_.services.uploadLogs(*prefix);
  else
    engine::log::warn("TotalController: no log upload in this build");
}

void TotalController::onLastGame(const engine::Value& msgs) {
  std::int64_t atomTypeId = msgs.getInt("m_gameAtomTypeId");
  if (atomTypeId <= 0) return;
  const auto& s = deps_.services;
  std::optional<std::string> path = s.controllerPath ? s.controllerPath(atomTypeId) : std::nullopt;
  if (!path) return;
  // Every check that can refuse the push stands before the release below, so a refused push leaves
  // the current game controller in place.
  if (!s.gameControllers || !s.gameControllers->contains(*path)) {
    engine::log::warn("[WARNING]: the last game's controller is not in this build:", *path);
    return;
  }
  // The held controller is cleared and released before the game's own is
  // loaded: its game-server registrations would otherwise stay behind, and
  // for the same game the load would hand back the instance being released.
  if (s.setGameController) s.setGameController(nullptr);
  GameController* controller = s.gameControllers->load(*path);
  // By now the old controller has been released, so a failed load leaves no current controller and
  // no enter request is sent.
  if (!controller) return;
  if (s.setGameController) s.setGameController(controller);
  // Sent last, when the new controller is loaded and current, so that it is in place before the
  // scene server can answer.
  deps_.net.send2SceneServer(static_cast<std::uint32_t>(atomTypeId), kEnterScene,
                             {engine::Value(atomTypeId), engine::Value("")}, 0);
}

void TotalController::transmitSceneMsg(const ConnectionId& id, std::string_view name, const engine::Value& msgs) {
  engine::log::print("场景协议, 转发!!");
  // Handlers get a rebuilt record, not the hall's own: m_serviceType becomes m_type, and the byte
  // string in m_message becomes a list with one {id, msgs} record per packet. A body of two
  // packets gives two entries; a body that is no string gives an empty list.
  engine::Value relayed = engine::Value::record();
  relayed["m_type"] = msgs.getInt("m_serviceType");
  relayed["m_gameAtomTypeId"] = msgs["m_gameAtomTypeId"];
  relayed["m_result"] = msgs["m_result"];
  engine::Value inner = engine::Value::list();
  if (const engine::Value& body = msgs["m_message"]; body.isString())
    for (DecodedMessage& m : deps_.net.parseByteStringPackets(id, body.asString()))
      inner.push_back(engine::Value::record({{"id", std::move(m.id)}, {"msgs", std::move(m.msgs)}}));
  relayed["m_message"] = std::move(inner);
  if (msgs.getInt("m_protoType") == 1) engine::log::print("场景处理类型的场景转发协议.");

  if (!callbacks_.knows(kScene)) {
    engine::log::error("[ERROR]: get message callback error when attempt to get SceneServer!!");
    return;
  }
  // Looked up directly and not through onLogonSvrData: handleHere would drop this name under the
  // scene server's id as a push from the wrong connection.
  std::optional<NetMsgCallbacks::Snapshot> entries = callbacks_.snapshot(kScene, name);
  if (!entries) {
    engine::log::error("[ERROR]: get message callbacks error when attempt to get callbacks by id: in SceneServer!!",
                       Protocol::SceneServer, name);
    return;
  }
  NetMsgCallbacks::call(*entries, std::string(name), relayed);
}

// --- heartbeat --------------------------------------------------------------

void TotalController::beginToSendHallPing() {
  hallOfflineCount_ = 0;
  // A second call restarts the heartbeat. With the old timer left running, two timers would raise
  // the same counter and the limit would be reached in half the time.
  if (pingTimer_) deps_.scheduler.unschedule(pingTimer_);
  pingTimer_ = deps_.scheduler.schedule([this](float) { sendPing(); }, GlobalDefine::HALL_PING_CD);
}

void TotalController::stopToSendHallPing() {
  engine::log::print("TotalController断开心跳");
  if (pingTimer_) deps_.scheduler.unschedule(pingTimer_);
  // An empty handle is what isPinging() reports as stopped. The offline count stays as it is until
  // the next start or answer.
  pingTimer_ = {};
}

void TotalController::sendPing() {
  // Counted before sending, so a beat that could not be sent weighs as much as one without an
  // answer. With no answers the count goes 1, 2, 3, and the third call goes on to drop the
  // connection. One answer in between starts it again from 0.
  ++hallOfflineCount_;
  std::optional<SendResult> sent = deps_.net.send2Server(Protocol::LobbyServer, kPingReq, {});
  // An empty result, meaning there is no such connection, is also unequal to Ok and logged as a
  // failure.
  if (sent != SendResult::Ok) engine::log::print("PingHallFail:", hallOfflineCount_);
  if (hallOfflineCount_ < kMaxUnansweredBeats) return;
  deps_.net.disConnectSvr(Protocol::LobbyServer);
  // Runs inside the timer's own callback, so the scheduler must accept that a timer is removed
  // while it fires. It also has to come before the "fail" below: a listener that starts the
  // heartbeat again in response would otherwise have it stopped at once.
  stopToSendHallPing();
  // Exactly one "fail": the connection manager's, when a reconnect that the
  // failed sends started is still under way, else ours.
  if (deps_.net.isReconnecting())
    deps_.net.finishReconnect(false);
  else
    deps_.bus.sendMsg(MSG_RECONNECT_LOBBY_SERVER, "fail");
}

void TotalController::onReceiveHallPing(const engine::Value& timestamp) {
  // Reset before the timestamp is checked: an answer without a usable time still proves that the
  // connection is alive, and only the clock difference stays at its old value.
  hallOfflineCount_ = 0;
  if (!timestamp.isNumber()) {
    engine::log::warn("[WARNING]: heartbeat answer without its timestamp");
    return;
  }
  // Server 1000 and local 990 give 10, which added to local time yields server time. The
  // difference is negative when the local clock is ahead.
  serverTimestampDiff_ = timestamp.asInt() - deps_.clock.unixSeconds();
}

// --- application ------------------------------------------------------------

void TotalController::onExitApp() {
  // The listeners go before the main loop is told to end, so a late navigation broadcast opens
  // nothing during shutdown. The heartbeat timer is left to the destructor.
  deps_.bus.removeMsgCallBack(busOwner_, MSG_GOTO_STACK_LAYER);
  deps_.bus.removeMsgCallBack(busOwner_, MSG_ENTER_SOME_LAYER);
  if (deps_.services.endMainLoop) deps_.services.endMainLoop();
}

void TotalController::onEnterBackground() {
  engine::log::print("进入后台 TotalController:onEnterBackground");
  deps_.bus.sendMsg(MSG_ENTER_BACKGROUND);
}

void TotalController::onEnterForeground() {
  const auto& s = deps_.services;
  // Done before the broadcast, so its listeners already find the key refreshed. Without an account
  // id above 0 this step is skipped, but the broadcast still goes out.
  if (s.accountId && s.accountId() > 0 && s.refreshCloudKey) s.refreshCloudKey();
  engine::log::print("进入前台 TotalController:onEnterForeground");
  deps_.bus.sendMsg(MSG_ENTER_FOREGROUND);
}

// --- navigation -------------------------------------------------------------

void TotalController::toast(std::string_view text) const {
  if (deps_.services.toast)
    deps_.services.toast(text);
  else
    engine::log::print("TOAST", text);
}

void TotalController::onGotoCurSceneStackLayer(const MsgArgs& args) {
  if (args.empty() || !args[0].isRecord()) return;
  const engine::Value& req = args[0];
  // A layer takes precedence over a name: with both given, the name is not used, and without a
  // navigator the request ends with no toast either. A name alone only brings up the notice that
  // the feature is not open yet.
  if (isNonEmptyText(req["layer"])) {
    if (!deps_.services.navigator) return;
    deps_.services.navigator->openView(
        req["layer"].asString(), engine::Value::record({{"_funcId", req["funcId"]}, {"_dataTable", req["dataTable"]}}));
  } else if (isNonEmptyText(req["name"])) {
    toast(req["name"].asString() + "暂未开放");
  }
}

void TotalController::onEnterSomeLayer(const MsgArgs& args) {
  if (args.empty() || !args[0].isRecord()) return;
  const engine::Value& req = args[0];
  std::string name = req.getString("name");
  // Handled before the navigator is fetched, because entering a game needs only its own service
  // and must work without a layer stack.
  if (name == "enterGame") {
    if (!req["id"].isNumber() || !deps_.services.enterGame) return;
    // Stays empty without a numeric funcId, which leaves the choice of room to the service.
    std::optional<std::int64_t> room;
    if (req["funcId"].isNumber()) room = req["funcId"].asInt();
    deps_.services.enterGame(req["id"].asInt(), room);
    return;
  }
  Navigator* nav = deps_.services.navigator;
  if (!nav) return;
  if (name == "GameRoomLayer") {
    if (!isNonEmptyText(req["layer"])) return;
    nav->pushLayer(req["layer"].asString(),
                   engine::Value::record({{"_direction", req["direction"]}, {"_info", req["info"]}}));
  } else if (name == "HomeTwoLayer") {
    // Unlike the branch above, this one fixes the layer, direction and animation itself; the
    // sender supplies only the data, which is passed on as _info.
    nav->pushLayer(kMainSubLayer, engine::Value::record({{"_direction", DIRECTION::HORIZONTAL},
                                                         {"_animation", STACKANI::NONE},
                                                         {"_info", req["data"]}}));
  } else if (name == "back") {
    nav->popLayer();
  } else if (name == "root") {
    nav->popToRoot();
  }
  // Anything else: nothing.
}

}  // namespace hall
