#pragma once
// The sample's game controller ("src.app.game.common.DVTGameController"):
// it ties the game's messages and the enter and leave replies to the game
// connection for as long as the table scene lives, keeps the player's seat
// and shows it on the table.
#include <cstdint>
#include <optional>
#include <string>

#include "app/game/sample/DragonVsTigerScene.h"
#include "app/hall/base/network/GameController.h"
#include "engine/base/Value.h"

namespace hall {

class SampleGame;

class DVTGameController final : public GameController {
 public:
  explicit DVTGameController(SampleGame& game);

  // Drops the game connection and its registrations (the scene's).
  void atuoClearGameNetData() override;
  void releaseInstance() override;

  // The game's messages (the seat) and the replies, registered when the
  // game connection next comes up. False when the package's protocol file
  // is missing: the seat could not be read.
  bool listen();
  // Asks the game server to let the player leave; the reply takes the
  // table down.
  void leave();

  const std::optional<DragonVsTigerSeat>& seat() const { return seat_; }
  std::optional<std::int64_t> lastEnterResult() const { return enterResult_; }

 private:
  bool loadProtocol();
  void onGameMsg(const std::string& name, const engine::Value& msgs);
  void onEnterAck(const engine::Value& reply);
  void onUserLeftAck(const engine::Value& reply);

  SampleGame& game_;
  std::optional<DragonVsTigerSeat> seat_;
  std::optional<std::int64_t> enterResult_;
};

}  // namespace hall
