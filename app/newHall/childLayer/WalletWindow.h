#pragma once
// The wallet's windows (safe box, exchange, binding forms) share this base:
// one layout, every widget's touch end sent to one handler by name, the
// wide-window shift the hall's child windows make, and what they read and
// send besides the screen framework.
#include <memory>
#include <string>
#include <string_view>

#include "app/hall/base/util/MsgEvent.h"
#include "app/newHall/QXLayer.h"
#include "engine/ui/Widget.h"

namespace hall {
class BankController;
class ConfigUtil;
class ExchangeRmbController;
class Player;
struct AppContext;
}  // namespace hall

namespace hall::childLayer {

struct WalletServices {
  const Player& player;
  MsgEvent& bus;
  // UI string tables; without them the texts are the shipped ones.
  ConfigUtil* design = nullptr;
  // Without a controller nothing is sent (gallery states).
  BankController* bank = nullptr;
  ExchangeRmbController* exchange = nullptr;

  static WalletServices of(AppContext& ctx);
};

class WalletWindow : public QXLayer {
 public:
  static constexpr std::string_view kButtonSound = "audio/sound_button.mp3";
  static constexpr float kDesignWidth = 1280;

  WalletWindow(UiFramework& fw, WalletServices services);
  ~WalletWindow() override;

  engine::Node* node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }
  template <typename T>
  T* find(std::string_view name) const {
    return dynamic_cast<T*>(node(name));
  }
  engine::Node* root() const { return root_.get(); }
  // Sample data a gallery state's window keeps while it lives.
  void keepAlive(std::shared_ptr<void> data) { kept_ = std::move(data); }

 protected:
  // Loads the layout onto the window with its touch handler; false when it
  // does not load.
  bool loadLayout(std::string_view layout);
  virtual void onTouch(engine::Widget& sender) = 0;
  void onCleanup() override;

  void playButtonSound() const;
  void toast(std::string_view text) const;
  void showErrorTip(std::int64_t code) const;
  // Row id of UI string table 1, else the text shipped with it.
  std::string str(int id, std::string_view shipped) const;
  void setText(std::string_view name, std::string_view text) const;
  // A sprite's or an image view's picture.
  void setImage(std::string_view name, std::string_view file) const;
  void setShown(std::string_view name, bool shown) const;
  bool isWide() const;

  WalletServices services_;
  std::shared_ptr<engine::Node> root_;
  std::shared_ptr<void> kept_;
  MsgOwner busOwner_;
};

}  // namespace hall::childLayer
