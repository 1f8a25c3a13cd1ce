#pragma once
// What the hall scene shows while no hall screen is registered under its
// module path: the player's nickname and gold on one line, following
// MSG_PLAYER_UPDATE_SUCCESS. It says so in the log once per run.
#include <memory>
#include <string>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/scene/Layer.h"

namespace engine {
class Label;
}

namespace hall {

struct AppContext;

// "<nickname>  金币 <gold>", the nickname at most USER_NICK_LEN wide.
std::string playerLine(const AppContext& ctx);

class HallScreenStandIn : public engine::Layer {
 public:
  static constexpr std::string_view kLogLine = "TotalScene: no hall screen registered; showing the player line";

  explicit HallScreenStandIn(AppContext& ctx);
  static std::shared_ptr<HallScreenStandIn> create(AppContext& ctx);

  // "<nickname>  金币 <gold>", the nickname at most USER_NICK_LEN wide.
  std::string playerLine() const;
  void refresh();

 private:
  AppContext& ctx_;
  std::shared_ptr<engine::Label> line_;
  MsgOwner busOwner_;
};

}  // namespace hall
