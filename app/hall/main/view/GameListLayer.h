#pragma once
// GameListLayer ("app.hall.main.view.GameListLayer"): the games panel of
// the earlier hall screen. Made with the screen's "Panel_games", it lays
// the catalogue's games out as small tiles over that panel's area, two to
// a column, in a list that scrolls sideways; it slides in from where it is
// placed (the screen puts it at (W, 0)) to (0, 0) once on the scene, and
// takes touches only after setCanTouch(true).
//
// Building it gives the catalogue its game list (RoomData::initGameZoneList
// with every portal that has an entry scene, in table order); a later
// MSG_GAMELIST_UPDATE lays the tiles out again.
#include <memory>
#include <string_view>
#include <vector>

#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/main/view/ItemGameIcon.h"
#include "engine/scene/Node.h"

namespace engine {
class ScrollView;
}

namespace hall {

struct AppContext;
class ViewRegistry;

class GameListLayer : public engine::Node {
 public:
  static constexpr std::string_view kModule = "app.hall.main.view.GameListLayer";
  static constexpr double kSlideSeconds = 0.3;
  // A column of two small tiles, as the home page's cells are.
  static constexpr float kColumn = 310, kLowerY = 0, kUpperY = 221;

  // panel: where the tiles go (null: the whole screen).
  GameListLayer(AppContext& ctx, engine::Node* panel);
  GameListLayer(AppContext& ctx, GameIconServices tiles, engine::Node* panel);

  void setCanTouch(bool can);
  bool canTouch() const { return canTouch_; }
  const std::vector<std::shared_ptr<ItemGameIcon>>& tiles() const { return tiles_; }
  engine::ScrollView* list() const { return list_.get(); }
  void onGameListUpdated();

  void onEnter() override;
  void onCleanup() override;

 private:
  AppContext& ctx_;
  GameIconServices services_;
  std::shared_ptr<engine::ScrollView> list_;
  std::vector<std::shared_ptr<ItemGameIcon>> tiles_;
  bool canTouch_ = false;
  bool slid_ = false;
  MsgOwner owner_;
};

void registerGameListViews(ViewRegistry& registry, AppContext& ctx);

}  // namespace hall
