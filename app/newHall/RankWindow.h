#pragma once
// The day's rank window as the hall screen drives it: a window made once,
// kept hidden and filled by each rank reply, then shown by the rank button.
// The window registered under its module path implements this beside its
// QXLayer base.
#include "engine/base/Value.h"

namespace hall {

class RankWindow {
 public:
  virtual ~RankWindow() = default;
  // The single-game-win list (type 2) from its reply; makes it current.
  virtual void showPhoneRankInfo(const engine::Value& reply) = 0;
  // The income list (type 1) from its reply; makes it current.
  virtual void showIncomeRankInfo(const engine::Value& reply) = 0;
  // Shows the current list, its own-rank row and its tip.
  virtual void showScrollView() = 0;
};

}  // namespace hall
