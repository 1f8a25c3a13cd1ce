/*
 * Gathers the registration of the tile and game-list views in one call and builds gallery pictures
 * of the tiles. The pictures need no live catalogue: sampleServices answers the tiles' questions
 * from the fixed rows of sampleNodes. A gallery state makes its tile, puts it into the wanted
 * condition and returns it centred in a root node.
 */
#include "app/hall/main/view/GameMenuViews.h"

#include <map>
#include <memory>

#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"
#include "app/hall/main/view/GameListLayer.h"
#include "app/hall/main/view/ItemGameIcon.h"

namespace hall {

void registerGameMenuViews(ViewRegistry& registry, AppContext& ctx) {
  registerGameIconViews(registry, ctx);
  registerGameListViews(registry, ctx);
}

namespace {

using engine::Value;
using gallery::Stage;

// The catalogue rows the pictures show: two games, a set of five and its games.
const std::map<std::int64_t, Value>& sampleNodes() {
  // Built once and not changed afterwards, so the pointers to rows that the sample services hand
  // out stay valid.
  static const std::map<std::int64_t, Value> nodes = [] {
    std::map<std::int64_t, Value> n;
    n[100000] = Value::record({{"id", 100000}, {"name", "斗地主"}, {"father", 0}});
    n[900000] = Value::record({{"id", 900000}, {"name", "龙虎斗"}, {"father", 0}});
    n[1300000] = Value::record({{"id", 1300000}, {"name", "休闲合集"}, {"entryType", 11}, {"father", 0}});
    const char* icons[] = {"emblem_spade.png", "emblem_heart.png", "emblem_club.png", "emblem_diamond.png",
                           "emblem_crown.png"};
    // The rows of the set get ids 1300001 to 1300005 and are tied to it by "father" alone.
    for (int i = 0; i < 5; ++i)
      n[1300001 + i] = Value::record({{"id", 1300001 + i}, {"father", 1300000}, {"iconName", icons[i]}});
    return n;
  }();
  return nodes;
}

GameIconServices sampleServices(Stage& s) {
  GameIconServices g;
  g.fw = &s.fw;
  // Any id counts as having an entry path and as being its own package, so no picture depends on
  // what is installed.
  g.hasEntryPath = [](std::int64_t) { return true; };
  g.packageOf = [](std::int64_t id) -> std::optional<std::int64_t> { return id; };
  g.nodeOf = [](std::int64_t id) -> const Value* {
    auto it = sampleNodes().find(id);
    return it == sampleNodes().end() ? nullptr : &it->second;
  };
  g.childrenOf = [](std::int64_t id) {
    std::vector<const Value*> out;
    // Scans all rows and returns matches in id order: 1300000 gives its five games, and 0 gives
    // the three top rows.
    for (const auto& [k, v] : sampleNodes())
      if (v.getInt("father") == id) out.push_back(&v);
    return out;
  };
  return g;
}

std::shared_ptr<engine::Node> showTile(Stage& s, std::shared_ptr<ItemGameIcon> tile) {
  gallery::putHallBackground(s);
  auto root = engine::Node::create();
  root->setContentSize(s.visible);
  const engine::Size size = tile->getContentSize();
  // The position is that of the tile's lower left corner, hence half its size is taken off: a tile
  // 200 wide in a view 1280 wide goes to x = 540.
  tile->setPosition(s.visible.width / 2 - size.width / 2, s.visible.height / 2 - size.height / 2);
  root->addChild(tile);
  return root;
}

std::shared_ptr<ItemGameIcon> gameTile(Stage& s, std::int64_t id, int type) {
  auto it = sampleNodes().find(id);
  // An unknown id gives a tile with an empty record; the placeholder picture relies on this by
  // asking for id 0.
  return std::make_shared<ItemGameIcon>(sampleServices(s), it == sampleNodes().end() ? Value::record() : it->second,
                                        type);
}

}  // namespace

void addGameMenuGallery(gallery::Registry& r) {
  r.add("ItemGameIcon", "small", [](Stage& s) { return showTile(s, gameTile(s, 100000, ItemGameIcon::kSmall)); });
  r.add("ItemGameIcon", "large", [](Stage& s) { return showTile(s, gameTile(s, 900000, ItemGameIcon::kBig)); });
  r.add("ItemGameIcon", "set", [](Stage& s) { return showTile(s, gameTile(s, 1300000, ItemGameIcon::kSmall)); });
  r.add("ItemGameIcon", "placeholder", [](Stage& s) { return showTile(s, gameTile(s, 0, ItemGameIcon::kSmall)); });
  r.add("ItemGameIcon", "downloading at 37%", [](Stage& s) {
    auto tile = gameTile(s, 100000, ItemGameIcon::kSmall);
    // The tile is put into its updating state first; the progress then names the same id as the
    // tile's row.
    tile->onStartUpdate();
    tile->onGameUpdateProgress(100000, 37.4);
    return showTile(s, tile);
  });
  r.add("ItemGameIconTwo", "sub-tile", [](Stage& s) {
    gallery::putHallBackground(s);
    auto root = engine::Node::create();
    root->setContentSize(s.visible);
    auto tile = std::make_shared<ItemGameIconTwo>(sampleServices(s), 900000);
    // A fixed offset of 100 each way, where showTile measures the tile.
    tile->setPosition(s.visible.width / 2 - 100, s.visible.height / 2 - 100);
    root->addChild(tile);
    return root;
  });
}

}  // namespace hall
