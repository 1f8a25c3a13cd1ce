#pragma once
// HomeTwoLayer ("app.hall.main.view.MainSubLayer", layouts
// "csb/vertical/total_layer" and "csb/vertical/lobby/layout_game_two"): the
// games under one hall entry as a grid of at most nine sub-tiles, lowest
// sort first. Its background goes back.
//
// The sort keys of the entry's list are applied to copies of the game
// nodes: the node rows are shared with every other listing of the table.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/hall/base/ui/ViewBase.h"

namespace engine {
class Widget;
}

namespace hall {

class ConfigUtil;
class MsgEvent;

class HomeTwoLayer : public StackLayer {
 public:
  HALL_CLASS_NAME(HomeTwoLayer)
  static constexpr std::string_view kModule = "app.hall.main.view.MainSubLayer";
  static constexpr std::string_view kLayout = "csb/vertical/total_layer";
  static constexpr std::string_view kGridLayout = "csb/vertical/lobby/layout_game_two";
  static constexpr int kSlots = 9;
  static constexpr float kWideAspect = 1.78f;

  // The sub-tile of a game by its node id; null leaves the slot empty.
  using SubTile = std::function<std::shared_ptr<engine::Node>(std::int64_t id)>;

  HomeTwoLayer(UiFramework& fw, MsgEvent* bus, ConfigUtil* design, engine::Value params, const SubTile& subTile = {});

  std::int64_t portalId() const { return portalId_; }
  // The games shown, in slot order: copies carrying the entry's sort.
  const std::vector<engine::Value>& games() const { return games_; }
  engine::Node* root() const { return root_.get(); }
  engine::Node* slot(int n) const;
  engine::Node* node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

  void onTouchCallback(engine::Widget& sender);
  void adapter();

 private:
  MsgEvent* bus_;
  std::int64_t portalId_ = 0;
  std::vector<engine::Value> games_;
  std::shared_ptr<engine::Node> root_;
};

}  // namespace hall
