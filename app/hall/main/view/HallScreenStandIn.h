#pragma once
// What the hall scene shows when no hall screen could be made from its
// module path (none registered, no UI context to build it on, or its
// layout did not load): the player's nickname and gold on one line,
// following MSG_PLAYER_UPDATE_SUCCESS. Each hall scene that makes one says
// so in the log, with the reason.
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
  // Followed by the reason in brackets and "; showing the player line".
  static constexpr std::string_view kLogLine = "TotalScene: no hall screen made";

  HallScreenStandIn(AppContext& ctx, std::string_view why);
  static std::shared_ptr<HallScreenStandIn> create(AppContext& ctx, std::string_view why);

  // "<nickname>  金币 <gold>", the nickname at most USER_NICK_LEN wide.
  std::string playerLine() const;
  void refresh();

 private:
  AppContext& ctx_;
  std::shared_ptr<engine::Label> line_;
  MsgOwner busOwner_;
};

}  // namespace hall
