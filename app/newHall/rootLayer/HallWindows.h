#pragma once
// HallWindows: the windows a hall screen opens over itself by module path,
// and its day's rank window. The rank window is made hidden on the first
// answer, filled by each answer's rank type and shown by the rank button.
//
// A window whose module is not in this build opens nothing and says so in
// the log once, under the screen's name.
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace engine {
class Node;
}  // namespace engine

namespace hall {
class QXLayer;
class RankWindow;
class UiFramework;
}  // namespace hall

namespace hall::rootLayer {

class HallWindows {
 public:
  struct Rank {
    std::string_view path;
    int zOrder;
    // The shade goes one below the z it is given.
    int shadeZ;
    int shadeOpacity;
    double fadeSeconds;
  };

  HallWindows(UiFramework& fw, QXLayer& screen, std::string_view screenName, Rank rank);

  std::shared_ptr<engine::Node> make(std::string_view path, const engine::Value& params = {});
  // Fades a new window of that module in as the screen's child.
  void open(std::string_view path, engine::Vec2 at, int zOrder, int tag, bool shade);

  void updateRank(const engine::Value& reply);
  // Before the first answer there is no window to show.
  void showRank(engine::Vec2 at);
  RankWindow* rankWindow() const;
  engine::Node* rankNode() const;

 private:
  UiFramework& fw_;
  QXLayer& screen_;
  std::string screenName_;
  Rank rank_;
  std::weak_ptr<engine::Node> rankNode_;
  std::set<std::string, std::less<>> missingLogged_;
};

}  // namespace hall::rootLayer
