/*
 * Takes the player into a room in two stages. On the scene side it sends enter and sign-up
 * requests and unpacks the relayed replies; an enter reply loads the room controller, and a game
 * start notice brings the game server's address and key. On the game side it opens that connection
 * and, once connected, registers the game's messages, starts the ping and asks to enter. state_
 * carries the room, address and handlers between the stages. A game must set its message list
 * before the connection comes up, because registration happens at that event.
 */
#include "app/hall/main/control/RoomTotalController.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/hall/base/network/ConnectionId.h"
#include "app/hall/base/network/Protocol.h"
#include "app/hall/base/network/RoomController.h"
#include "app/hall/base/network/RoomControllerRegistry.h"
#include "app/hall/base/network/SocketTCP.h"
#include "app/hall/base/network/TotalController.h"
#include "app/hall/main/model/GameMsgUtil.h"
#include "engine/base/Log.h"

namespace hall {

namespace {

const ConnectionId kScene{Protocol::SceneServer};
// Scene replies arrive packed inside this one message, so it is the only name registered for the
// scene connection; onSceneRelay tells the inner ones apart.
constexpr std::string_view kRelayAck = "CS_H2C_HandleMsg_Ack";

// Requests.
constexpr std::string_view kEnterReq = "CS_C2M_Enter_Req";
constexpr std::string_view kSignUpReq = "CS_C2M_SignUp_Req";
constexpr std::string_view kCancelSignUpReq = "CS_C2M_CancelSignUp_Req";
constexpr std::string_view kEnterGameReq = "CS_C2G_EnterGame_Req";
constexpr std::string_view kUserLeftReq = "CS_C2G_UserLeft_Req";
constexpr std::string_view kPingReq = "CS_C2G_PingReq";
// Replies and notices.
constexpr std::string_view kShowMessage = "CS_M2C_ShowMessage_Nty";
constexpr std::string_view kSignUpAck = "CS_M2C_SignUp_Ack";
constexpr std::string_view kCancelSignUpAck = "CS_M2C_CancelSignUp_Ack";
constexpr std::string_view kEnterAck = "CS_M2C_Enter_Ack";
constexpr std::string_view kGameStart = "CS_M2C_GameStart_Nty";
constexpr std::string_view kPingAck = "CS_G2C_PingAck";
constexpr std::string_view kEnterGameAck = "CS_G2C_EnterGame_Ack";
constexpr std::string_view kUserLeftAck = "CS_G2C_UserLeft_Ack";

// Portal ids to the module paths of their room controllers; both mahjong
// variants share one.
struct RoomControllerRow {
  std::int64_t portalId;
  std::string_view path;
};
// The path is also the key of the held controllers, so 410000 and 411000 share one entry there.
constexpr std::array<RoomControllerRow, 9> kRoomControllerConfig{{
    {100000, "src.app.game.landlords.src.common.LandRoomController"},
    {410000, "app.game.Sparrow.MjCommunal.src.MJRoom.MJVipRoomController"},
    {411000, "app.game.Sparrow.MjCommunal.src.MJRoom.MJVipRoomController"},
    {500000, "src.app.game.cattle.src.roompublic.src.CattleRoomController"},
    {200000, "src.app.game.Fishing.src.FishingRoom.FishingRoomController"},
    {700000, "src.app.game.Gobang.src.fiveRoom.FivepieceRoomController"},
    {600000, "src.app.game.Roulette.src.rouletteRoom.RouletteRoomController"},
    {800000, "src.app.game.Pokersolo.src.controller.DantRoomController"},
    {900000, "src.app.game.DragonVsTiger.src.dragonVsTigerRoom.DragonVsTigerRoomController"},
}};

}  // namespace

RoomTotalController::RoomTotalController(Deps deps) : deps_(std::move(deps)) { attach(); }

// The timer's callback captures this and must not tick after the object is gone.
RoomTotalController::~RoomTotalController() {
  if (pingTimer_) deps_.scheduler.unschedule(pingTimer_);
}

// After onBaseDestory the object stays usable but deaf; the next call here subscribes it again.
RoomTotalController& RoomTotalController::getInstance() {
  if (!attached_) attach();
  return *this;
}

void RoomTotalController::attach() {
  attached_ = true;
  deps_.dispatcher.registerNetMsgCallback(
      relayOwner_, kScene, kRelayAck,
      [this](const std::string&, const engine::Value& msgs, std::int64_t) { onSceneRelay(msgs); });
  // The event carries the connection id and then the event name; shorter or differently typed
  // arguments are ignored.
  deps_.bus.addMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT, [this](std::string_view, const MsgArgs& args) {
    if (args.size() >= 2 && args[1].isString()) onSocketEvent(args[0], args[1].asString());
  });
}

// Does nothing when detached already, so a second call is harmless.
void RoomTotalController::onBaseDestory() {
  if (!attached_) return;
  deps_.dispatcher.removeNetMsgCallback(relayOwner_, kScene, kRelayAck);
  (void)deps_.bus.removeMsgCallBack(busOwner_, MSG_SOCKET_CONNECTION_EVENT);
  // A new instance knows no game connection, so this one's goes with it:
  // its ping would otherwise tick on and its socket stay up unheard.
  stopPing();
  // Has to come before the state is reset, since the id of the connection to close is kept there.
  closeGameConnection();
  state_ = State{};
  attached_ = false;
}

// --- scene side: requests ---------------------------------------------------

void RoomTotalController::reqEnterScene(std::int64_t atomTypeId) {
  // Only sends; the answer comes back later through onSceneRelay to onEnterAck.
  deps_.net.send2SceneServer(static_cast<std::uint32_t>(atomTypeId), kEnterReq,
                             {engine::Value(atomTypeId), engine::Value("")}, 0);
}

void RoomTotalController::matchSignUp(std::int64_t atomTypeId, int option, std::weak_ptr<const void> owner,
                                      SignUpCallback callback, std::string params) {
  // Sign-up and cancel share this one slot, so a later request of either kind takes over the
  // replies from the earlier. It is filled before sending so that the reply finds it.
  state_.signUp = SignUpSlot{std::move(owner), std::move(callback)};
  deps_.net.send2SceneServer(static_cast<std::uint32_t>(atomTypeId), kSignUpReq,
                             {engine::Value(atomTypeId), engine::Value(option), engine::Value(std::move(params))}, 0);
}

void RoomTotalController::cancelMatchSignUp(std::int64_t atomTypeId, std::weak_ptr<const void> owner,
                                            SignUpCallback callback, std::string params) {
  state_.signUp = SignUpSlot{std::move(owner), std::move(callback)};
  deps_.net.send2SceneServer(static_cast<std::uint32_t>(atomTypeId), kCancelSignUpReq,
                             {engine::Value(atomTypeId), engine::Value(std::move(params))}, 0);
}

// Jumps into a room from anywhere, possibly from another game. An unknown room is ignored, and an
// outdated game gets the tip instead of a request.
void RoomTotalController::forceEnterGame(std::int64_t currentPortalId, std::int64_t roomAtomTypeId) {
  std::optional<std::int64_t> portal = deps_.catalogue.portalOfRoom(roomAtomTypeId);
  if (!portal) return;
  if (!deps_.catalogue.isGameUp2Date(*portal)) {
    if (deps_.services.showErrorTip) deps_.services.showErrorTip(kUpdateGameTip);
    return;
  }
  // Portal 0 or the target's own portal skips the return to the root scene; going from 410000 to a
  // room of 100000 makes it.
  if (currentPortalId != 0 && currentPortalId != *portal && deps_.services.pop2RootScene)
    deps_.services.pop2RootScene();
  if (deps_.services.showLoadingOnRoot) deps_.services.showLoadingOnRoot(kJumpLoadingSeconds, std::string(kJumpText));
  // Through getInstance, so that an instance detached by then is attached again and hears the
  // reply.
  getInstance().reqEnterScene(roomAtomTypeId);
}

// --- scene side: state --------------------------------------------------------

std::optional<std::string_view> RoomTotalController::getRoomControllerByPortalId(std::int64_t portalId) {
  for (const RoomControllerRow& row : kRoomControllerConfig)
    if (row.portalId == portalId) return row.path;
  return std::nullopt;
}

void RoomTotalController::clearAllRoomControllers() {
  // Taken out first: a room controller that enters again from its end finds
  // the registry empty, not half walked.
  auto held = std::exchange(state_.roomControllers, {});
  // onDestory runs on the local copy, so a controller added to state_ meanwhile is neither ended
  // nor lost here.
  for (auto& [path, controller] : held)
    if (controller) controller->onDestory();
}

// Forgets the entry without calling onDestory, unlike clearAllRoomControllers. Because both
// mahjong ids lead to one path, clearing 410000 also forgets a controller loaded for 411000.
void RoomTotalController::clearRoomContorllerByPortId(std::int64_t portalId) {
  std::optional<std::string_view> path = getRoomControllerByPortalId(portalId);
  if (!path) return;
  if (auto it = state_.roomControllers.find(*path); it != state_.roomControllers.end())
    state_.roomControllers.erase(it);
}

// Null when no controller is held under that path.
RoomController* RoomTotalController::roomController(std::string_view path) const {
  auto it = state_.roomControllers.find(path);
  return it == state_.roomControllers.end() ? nullptr : it->second;
}

// Needs both the registered controller and the marker; with no markerFound service set, every path
// counts as missing.
bool RoomTotalController::isLuaExist(std::string_view path) const {
  return deps_.rooms.contains(path) && deps_.services.markerFound && deps_.services.markerFound(path);
}

// --- scene side: relayed replies --------------------------------------------------

void RoomTotalController::onSceneRelay(const engine::Value& relay) {
  const engine::Value& inner = relay["m_message"];
  // A relay without a list of inner messages is dropped whole.
  if (!inner.isList()) return;
  const std::int64_t relayAtomTypeId = relay.getInt("m_gameAtomTypeId");
  // A copy: a handler below may change what the dispatcher passed.
  const engine::Value::List messages = inner.asList();
  for (const engine::Value& m : messages) {
    const std::string id = m.getString("id");
    const engine::Value& msgs = m["msgs"];
    // Inner messages are handled in list order, and ids not named here are passed over.
    if (id == kShowMessage)
      onShowMessage(relayAtomTypeId, msgs);
    else if (id == kSignUpAck || id == kCancelSignUpAck)
      onSignUpReply(msgs);
    else if (id == kEnterAck)
      onEnterAck(msgs);
    else if (id == kGameStart)
      onGameStart(msgs);
  }
}

// The notice itself does not decide the game: the portal comes from the room id of the relay
// around it. Both the tip and the portal must be found, or nothing is sent.
void RoomTotalController::onShowMessage(std::int64_t relayAtomTypeId, const engine::Value& notice) {
  std::optional<engine::Value> tip = deps_.catalogue.sceneTip(notice);
  if (!tip) {
    engine::log::warn("[WARNING]: scene tip dropped: no message row", notice.getInt("m_msgTipId"));
    return;
  }
  std::optional<std::int64_t> portal = deps_.catalogue.portalOfRoom(relayAtomTypeId);
  if (!portal) {
    engine::log::warn("[WARNING]: scene tip dropped: no game for room", relayAtomTypeId);
    return;
  }
  deps_.bus.sendMsg(MSG_GAME_SHOW_MESSAGE, MsgArgs{engine::Value(*portal), std::move(*tip)});
}

void RoomTotalController::onSignUpReply(const engine::Value& reply) {
  // No request has been made, or its slot was cleared since.
  if (!state_.signUp) return;
  // The owner is a sub-game screen; once it is closed its callback would
  // reach into what is gone.
  std::shared_ptr<const void> owner = state_.signUp->owner.lock();
  if (!owner) {
    engine::log::print("RoomTotalController: the sign-up owner is gone; the reply is dropped");
    state_.signUp.reset();
    return;
  }
  SignUpCallback callback = state_.signUp->callback;  // the slot may change inside
  // The locked owner stays alive until the callback returns. The slot is kept after delivery, so a
  // further reply reaches the same callback.
  if (callback) callback(reply);
}

void RoomTotalController::removeLoading() const {
  if (deps_.services.removeLoading) deps_.services.removeLoading();
}

// Runs the checks in turn, and each failed one takes the loading dialog down and stops. On success
// with m_ret 0 the dialog is left up.
void RoomTotalController::onEnterAck(const engine::Value& reply) {
  const std::int64_t ret = reply.getInt("m_ret");
  // Any non-zero result takes the dialog down, but only kMaintenance ends here. Other codes go
  // through the checks below, and listeners get the whole reply with its m_ret.
  if (ret != 0) {
    removeLoading();
    if (ret == kMaintenance) return;
  }
  // Stored before the checks, so it names this room even when one of them refuses the entry.
  state_.atomTypeId = reply.getInt("m_gameAtomTypeId");
  std::optional<std::int64_t> portal = deps_.catalogue.portalOfRoom(state_.atomTypeId);
  if (!portal) {
    engine::log::error("[ERROR]: Get nil when attempt to get portal data by atomid: ", state_.atomTypeId);
    removeLoading();
    return;
  }
  if (!deps_.catalogue.isGameUp2Date(*portal)) {
    // The update starts only when the portal has a package and the service is set; the entry is
    // given up either way.
    if (std::optional<std::int64_t> package = deps_.catalogue.packageIdOf(*portal);
        package && deps_.services.startGameUpdate)
      deps_.services.startGameUpdate(*package);
    engine::log::warn("[WARNING]: Game need to update");
    removeLoading();
    return;
  }
  std::optional<std::string_view> path = getRoomControllerByPortalId(*portal);
  if (!path) {
    engine::log::error("[ERROR]: Get nil when attempt to get room controller by id: ", *portal);
    removeLoading();
    return;
  }
  if (!isLuaExist(*path)) {
    engine::log::error("[ERROR]: Get nil when attempt to get room controller path: ", *path, "please check config!");
    removeLoading();
    return;
  }
  // Cleared only after every check has passed, so a refused entry leaves the present controllers
  // alone.
  clearAllRoomControllers();
  RoomController* controller = deps_.rooms.load(*path);
  if (controller) state_.roomControllers.emplace(std::string(*path), controller);
  // Sent last, so a listener can already find the new controller. It goes out even when load gave
  // null.
  deps_.bus.sendMsg(PublicGameMsg::MSG_C2H_ENTER_SCENE_ACK, MsgArgs{reply});
}

void RoomTotalController::onGameStart(const engine::Value& notice) {
  const std::string host = notice.getString("m_domainName");
  const std::int64_t port = notice.getInt("m_port");
  const std::int64_t atomTypeId = notice.getInt("m_gameAtomTypeId");
  // The range check also protects the narrowing to 16 bits below, where 65536 would turn into 0.
  if (host.empty() || port < 1 || port > 65535) {
    engine::log::error("[ERROR]: game start without a game server address: room", atomTypeId, "host \"" + host + "\"",
                       "port", port);
    return;
  }
  // Must run while state_ still holds the old connection's id, which startGameConnection
  // overwrites.
  if (state_.gameProtocolId) closeGameConnection();
  // Listeners run before the new values are stored: they get the notice, while state_ still has
  // the previous key, address and room.
  deps_.bus.sendMsg(PublicGameMsg::MSG_PUBLIC_CONNECT_GAME_SERVER, MsgArgs{notice});
  state_.key = notice.getString("m_key");
  state_.domainName = host;
  state_.port = static_cast<std::uint16_t>(port);
  state_.atomTypeId = atomTypeId;
  startGameConnection();
}

// --- game side ------------------------------------------------------------------

void RoomTotalController::startGameConnection() {
  // The room's atom type id serves as the connection's id. It is set before connecting because
  // onSocketEvent drops events whose id does not match it.
  state_.gameProtocolId = state_.atomTypeId;
  if (!deps_.net.connect2GameServer(*state_.gameProtocolId, state_.domainName, state_.port))
    engine::log::warn("[WARNING]: the game connection is up already:", *state_.gameProtocolId);
}

void RoomTotalController::closeGameConnection() {
  if (!state_.gameProtocolId) return;
  // The id is kept after the close, so the close event is still recognised and reconnectGameServer
  // still accepts it.
  deps_.net.closeGameConnect(*state_.gameProtocolId);
  removeNetMsgCallback();
}

// Replaces the earlier list and handler rather than adding to them. The names are registered when
// registerNetMsgCallback next runs, which is when the connection comes up.
void RoomTotalController::setNetMsgCallbackByProtocolList(std::vector<std::string> names, GameMsgHandler handler,
                                                          bool lifeCycleWithScene) {
  if (names.empty()) {
    engine::log::error("[ERROR]: setNetMsgCallbackByProtocolList: an empty protocol list is refused");
    return;
  }
  // These three are handled by onGameMsg itself but need registering like the game's own: a list
  // of two names becomes five.
  names.emplace_back(kPingAck);
  names.emplace_back(kEnterGameAck);
  names.emplace_back(kUserLeftAck);
  state_.gameMsgList = std::move(names);
  state_.gameHandler = std::move(handler);
  state_.lifeCycleWithScene = lifeCycleWithScene;
}

// The form !(seconds > 0) refuses NaN as well. A running timer keeps its interval until the next
// startPing, while a new offlineMax counts from the next tick.
void RoomTotalController::setGamePingTime(double seconds, int offlineMax) {
  // A timer of no interval would ping every frame.
  if (!(seconds > 0) || offlineMax < 0) {
    engine::log::error("[ERROR]: setGamePingTime refused:", seconds, offlineMax);
    return;
  }
  state_.pingCD = seconds;
  state_.offlineMax = offlineMax;
}

std::optional<SendResult> RoomTotalController::send2GameServer(std::string_view name,
                                                               const engine::Value::List& values) {
  // Without a game the connection layer reports the failed send.
  return deps_.net.send2GameServer(state_.gameProtocolId.value_or(0), name, values);
}

// The answer arrives as kUserLeftAck and goes to userLeftHandler.
void RoomTotalController::reqUserLeftGameServer() {
  (void)send2GameServer(kUserLeftReq, {engine::Value(state_.atomTypeId)});
}

void RoomTotalController::reconnectGameServer(std::int64_t id, std::optional<std::string> host,
                                              std::optional<std::uint16_t> port) {
  // Only the present game's id is accepted, so a late request for an earlier game cannot disturb
  // the running one.
  if (!state_.gameProtocolId || id != *state_.gameProtocolId) {
    engine::log::warn("[WARNING]: Attempt to reconnect game server by game protocal id: ", id,
                      " which old value is: ",
                      state_.gameProtocolId ? std::to_string(*state_.gameProtocolId) : std::string("nil"));
    return;
  }
  // A new host or port replaces the stored one and so holds for later reconnects too; whatever is
  // left out keeps its value.
  if (host) state_.domainName = std::move(*host);
  if (port) state_.port = *port;
  // The close also removes the registrations; the connected event puts them back from the message
  // list.
  closeGameConnection();
  startGameConnection();
}

// The message list and the handlers stay, so a later connection can use them again.
void RoomTotalController::onContinueGame() {
  stopPing();
  closeGameConnection();
}

// The flag comes from setNetMsgCallbackByProtocolList; a game that set it to false keeps its
// connection and handlers here and ends them through operClearGameNetData.
void RoomTotalController::atuoClearGameNetData() {
  if (state_.lifeCycleWithScene) operClearGameNetData();
}

// After this a game has to set its list and handlers anew before its connection comes up.
void RoomTotalController::operClearGameNetData() {
  onContinueGame();
  state_.gameMsgList.clear();
  state_.gameHandler = nullptr;
  state_.enterHandler = nullptr;
  state_.userLeftHandler = nullptr;
}

void RoomTotalController::registerNetMsgCallback() {
  if (!state_.gameProtocolId) return;
  // What an earlier connection registered goes first, so no message is
  // heard twice.
  removeNetMsgCallback();
  const ConnectionId id = ConnectionId::game(*state_.gameProtocolId);
  for (const std::string& name : state_.gameMsgList)
    deps_.dispatcher.registerNetMsgCallback(
        gameOwner_, id, name,
        [this](const std::string& n, const engine::Value& msgs, std::int64_t) { onGameMsg(n, msgs); });
  // A copy of the id and names, so removal matches this registration even after state_ has
  // changed.
  registered_ = {*state_.gameProtocolId, state_.gameMsgList};
}

void RoomTotalController::removeNetMsgCallback() {
  if (!registered_) return;
  // The names registered, not the list now in force: a list set meanwhile
  // would leave the old names registered.
  const ConnectionId id = ConnectionId::game(registered_->first);
  for (const std::string& name : registered_->second) deps_.dispatcher.removeNetMsgCallback(gameOwner_, id, name);
  registered_.reset();
}

void RoomTotalController::onSocketEvent(const engine::Value& id, std::string_view event) {
  // The bus reports events of other connections too; only those of the present game pass.
  if (!state_.gameProtocolId || !id.isInt() || id.asInt() != *state_.gameProtocolId) return;
  const std::int64_t game = *state_.gameProtocolId;
  if (event == SocketTCP::EVENT_CONNECT_FAILURE || event == SocketTCP::EVENT_CLOSED ||
      event == SocketTCP::EVENT_CLOSE) {
    stopPing();
  } else if (event == SocketTCP::EVENT_CONNECTED) {
    if (state_.gameMsgList.empty())
      engine::log::error("[ERROR]:没有设置游戏相关协议！");
    else
      registerNetMsgCallback();
    // Follows the registration, so the answers to the ping and to the enter request are heard.
    startPing();
    // The enter request carries the room, the account (0 without an account service) and the key
    // from the game start notice.
    const std::int64_t account = deps_.services.accountId ? deps_.services.accountId() : 0;
    (void)deps_.net.send2GameServer(
        game, kEnterGameReq, {engine::Value(state_.atomTypeId), engine::Value(account), engine::Value(state_.key)});
  } else {
    // Other socket events are not passed on to the listeners.
    return;
  }
  // A close whose side is not known is reported as passive, as if the server had made it.
  const bool passiveness = deps_.net.getGameClosePassiveness(game).value_or(true);
  deps_.bus.sendMsg(PublicGameMsg::MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT,
                    MsgArgs{engine::Value::record({{"protocol", engine::Value(game)},
                                                   {"connectName", engine::Value(std::string(event))},
                                                   {"passiveness", engine::Value(passiveness)}})});
}

// Ping, enter and leave replies are taken out here; the rest go to the game's own handler under
// their name.
void RoomTotalController::onGameMsg(const std::string& name, const engine::Value& msgs) {
  if (name == kPingAck) {
    state_.unanswered = 0;
  } else if (name == kEnterGameAck) {
    // Calls a copy, since the handler may clear or replace the stored one while it runs, for
    // example through operClearGameNetData.
    if (ReplyHandler h = state_.enterHandler) h(msgs);
  } else if (name == kUserLeftAck) {
    if (ReplyHandler h = state_.userLeftHandler) h(msgs);
  } else if (GameMsgHandler h = state_.gameHandler) {
    h(name, msgs);
  } else {
    engine::log::error("[ERROR]: Get msg handler error, the game protocol id is: ",
                       state_.gameProtocolId.value_or(0));
  }
}

// --- ping ---------------------------------------------------------------------------

void RoomTotalController::startPing() {
  // A reconnect may find the old timer still ticking; removing it keeps a single ping per
  // interval.
  if (pingTimer_) deps_.scheduler.unschedule(pingTimer_);
  state_.unanswered = 0;
  pingTimer_ = deps_.scheduler.schedule([this](float) { pingTick(); }, state_.pingCD);
}

void RoomTotalController::stopPing() {
  // Does nothing without a timer, so the several paths that end a connection may each call it.
  if (!pingTimer_) return;
  deps_.scheduler.unschedule(pingTimer_);
  pingTimer_ = {};
  state_.unanswered = 0;
}

// Counts pings since the last answer, which onGameMsg resets to 0. With an offlineMax of 3, ticks
// one to three send and return; the fourth sends too, finds 4 > 3 and closes the connection.
void RoomTotalController::pingTick() {
  if (!state_.gameProtocolId) return;
  const std::int64_t game = *state_.gameProtocolId;
  // Kept in a local because the close below can reset the counter through stopPing, and the
  // time-out message still has to report the count reached.
  const int count = ++state_.unanswered;
  (void)deps_.net.send2GameServer(game, kPingReq, {});
  if (count <= state_.offlineMax) return;
  // The close reports "SOCKET_TCP_CLOSE" first, which stops the ping; the
  // registrations stay, as after any close by the server.
  deps_.net.closeGameConnect(game);
  deps_.bus.sendMsg(PublicGameMsg::MSG_PUBLIC_PING_TIME_OUT, MsgArgs{engine::Value(game), engine::Value(count)});
  // Covers the case where the close event has not stopped the timer already.
  stopPing();
}

}  // namespace hall
