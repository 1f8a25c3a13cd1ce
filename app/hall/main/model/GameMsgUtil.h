#pragma once
// PublicGameMsg ("app.hall.main.model.GameMsgUtil"): the broadcast names
// the hall and the compiled-in sub-games share on the bus. Each value is
// its own name. The hall sends four of them (RoomTotalController); the
// others pass between a sub-game's own parts.
#include <array>
#include <string_view>

namespace hall {

struct PublicGameMsg {
  PublicGameMsg() = delete;
  static constexpr std::string_view kModulePath = "app.hall.main.model.GameMsgUtil";

  // The game screen is entered.
  static constexpr std::string_view MSG_PUBLIC_ENTER_GAME = "MSG_PUBLIC_ENTER_GAME";
  // The game server left the pings unanswered: connection id, count reached.
  static constexpr std::string_view MSG_PUBLIC_PING_TIME_OUT = "MSG_PUBLIC_PING_TIME_OUT";
  // Changchun mahjong.
  static constexpr std::string_view MSG_CCMJ_UPDATE_HANDCARD = "MSG_CCMJ_UPDATE_HANDCARD";
  static constexpr std::string_view MSG_CCMJ_UPDATE_OPT_TIPS = "MSG_CCMJ_UPDATE_OPT_TIPS";
  static constexpr std::string_view MSG_CCMJ_UPDATE_DISBAND = "MSG_CCMJ_UPDATE_DISBAND";
  static constexpr std::string_view MSG_CCMJ_UPDATE_PLAYERINFO = "MSG_CCMJ_UPDATE_PLAYERINFO";
  static constexpr std::string_view MSG_CCMJ_VIP_ROOM_OPT = "MSG_CCMJ_VIP_ROOM_OPT";
  static constexpr std::string_view MSG_CCMJ_GAME_OPT = "MSG_CCMJ_GAME_OPT";
  // The scene answered the enter request: the reply's fields.
  static constexpr std::string_view MSG_C2H_ENTER_SCENE_ACK = "MSG_C2H_ENTER_SCENE_ACK";
  // The game server is about to be connected: the game start's fields.
  static constexpr std::string_view MSG_PUBLIC_CONNECT_GAME_SERVER = "MSG_PUBLIC_CONNECT_GAME_SERVER";
  // The game connection changed state: {protocol, connectName, passiveness}.
  static constexpr std::string_view MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT = "MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT";
  // An interactive chat emote.
  static constexpr std::string_view MSG_PUBLIC_CHAT_AMUSING = "MSG_PUBLIC_CHAT_AMUSING";

  static constexpr std::array<std::string_view, 12> all{
      MSG_PUBLIC_ENTER_GAME,    MSG_PUBLIC_PING_TIME_OUT,   MSG_CCMJ_UPDATE_HANDCARD,
      MSG_CCMJ_UPDATE_OPT_TIPS, MSG_CCMJ_UPDATE_DISBAND,    MSG_CCMJ_UPDATE_PLAYERINFO,
      MSG_CCMJ_VIP_ROOM_OPT,    MSG_CCMJ_GAME_OPT,          MSG_C2H_ENTER_SCENE_ACK,
      MSG_PUBLIC_CONNECT_GAME_SERVER, MS_PUBLIC_GAME_SERVER_SOCKET_CONNECT, MSG_PUBLIC_CHAT_AMUSING,
  };
};

}  // namespace hall
