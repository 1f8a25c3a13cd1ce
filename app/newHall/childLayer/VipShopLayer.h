#pragma once
// GameVipShop ("app.newHall.childLayer.VipShopLayer"): the VIP window on
// "platform/VipStore/VipStoreUi". It shows the player's level, the next
// level, what is still to recharge for it (not clamped: a total past the
// threshold the server has not yet rewarded shows a negative remainder),
// the total so far and a bar of the total against the next threshold
// (0 to 100). The values are read once, at opening; levels come only from
// the hall's pushes. A level outside 0-6 is logged and clamped.
//
// Six pages of level descriptions turn with the arrows; the recharge
// button opens the recharge window above this one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/newHall/QXLayer.h"
#include "engine/ui/Widget.h"

namespace engine {
class PageView;
}

namespace hall {
class Player;
class ViewRegistry;
struct AppContext;
namespace gallery {
class Registry;
}
}  // namespace hall

namespace hall::childLayer {

// The total recharge, in yuan, each VIP level needs (level 1 first).
inline constexpr std::array<std::int64_t, 6> VipRank = {30, 500, 3000, 10000, 30000, 70000};

class GameVipShop : public QXLayer {
 public:
  HALL_CLASS_NAME(GameVipShop)
  static constexpr std::string_view kModule = "app.newHall.childLayer.VipShopLayer";
  static constexpr std::string_view kLayout = "platform/VipStore/VipStoreUi";
  // The recharge window's shade goes one below it: above the layout, so
  // that it covers this window.
  static constexpr int kLayoutZ = 10000, kChargeZ = 10002;
  static constexpr int kTopLevel = 6;
  static constexpr std::size_t kPages = 6;

  // What the window shows, from a level and a recharged total.
  struct Display {
    std::string cur, aim, remaining, money, allMoney;
    float percent = 0;
  };
  static Display displayOf(std::int64_t level, std::int64_t money);

  // own: a player of the window's own (the gallery's), or none.
  GameVipShop(UiFramework& fw, const Player& player, std::shared_ptr<const Player> own = nullptr);
  static std::shared_ptr<GameVipShop> create(UiFramework& fw, const Player& player);
  static std::shared_ptr<GameVipShop> createForLook(UiFramework& fw, std::int64_t level, std::int64_t money);

  void onTouchCallback(engine::Widget& sender);
  engine::Node* node(std::string_view name) const;
  engine::PageView* pages() const;
  int index() const { return _index; }

 private:
  bool setupViews();
  void fill();
  void turn(int delta);

  std::shared_ptr<const Player> own_;
  const Player& player_;
  std::shared_ptr<engine::Node> root_;
  int _index = 0;
  bool closing_ = false;
};

void registerVipShopViews(ViewRegistry& registry, AppContext& ctx);
void addVipShopGallery(gallery::Registry& r);

}  // namespace hall::childLayer
