#pragma once
// Top-bar counters that follow the player record: GoldBar
// ("csb/bag/gold_bar", "gold_txt") and DiamondBar ("csb/bag/diamond_bar",
// "diamond_txt"). Each is hidden when its function switch says 1 (hide) at
// construction, and writes its value again on every
// MSG_PLAYER_UPDATE_SUCCESS until it is cleaned up. The player record
// keeps no diamonds, so the diamond bar shows 0.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "engine/scene/Node.h"

namespace engine {
class Text;
}

namespace hall {

class ConfigUtil;
class Player;
class UiFramework;
struct AppContext;

class CounterBar : public engine::Node {
 public:
  struct Kind {
    std::string_view layout, textNode;
    int switchNode;
    std::function<std::string(const Player&)> value;
  };
  CounterBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config, Kind kind);

  void refreshViews();
  // Leaves the bus (destruction does too, through the owner).
  void onCleanup() override;
  engine::Node* root() const { return root_.get(); }
  engine::Text* text() const;

 private:
  MsgEvent& bus_;
  const Player& player_;
  Kind kind_;
  std::shared_ptr<engine::Node> root_;
  MsgOwner owner_;
};

// 12345 hundredths -> "123.45", 12300 -> "123", 12340 -> "123.4".
std::string goldText(std::int64_t hundredths);

class GoldBar : public CounterBar {
 public:
  static constexpr std::string_view kLayout = "csb/bag/gold_bar";
  GoldBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config);
  static std::shared_ptr<GoldBar> create(AppContext& ctx);
};

class DiamondBar : public CounterBar {
 public:
  static constexpr std::string_view kLayout = "csb/bag/diamond_bar";
  DiamondBar(UiFramework& fw, MsgEvent& bus, const Player& player, ConfigUtil& config);
  static std::shared_ptr<DiamondBar> create(AppContext& ctx);
};

}  // namespace hall
