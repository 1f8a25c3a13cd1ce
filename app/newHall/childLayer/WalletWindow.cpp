/*
 * Gives the wallet's windows a common base: it loads and places a layout, passes touches to
 * onTouch and offers helpers that write to nodes by name. loadLayout has to succeed first, because
 * it sets the root_ that holds those nodes. The services are plain links into the app context,
 * which keeps ownership.
 */
#include "app/newHall/childLayer/WalletWindow.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/exchangeRmb/ExchangeRmbController.h"
#include "app/newHall/message/BankController.h"
#include "app/newHall/message/GlobalControllers.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {

// The pointers are taken at this moment and may be null. They are not renewed if the context later
// replaces an object, so the context must keep these objects for as long as a window uses them.
WalletServices WalletServices::of(AppContext& ctx) {
  return WalletServices{ctx.player, ctx.bus, ctx.design.get(), ctx.globals.GlobalBankController.get(),
                        ctx.globals.g_ExchangeRmbController.get()};
}

WalletWindow::WalletWindow(UiFramework& fw, WalletServices services) : QXLayer(fw), services_(services) {}

WalletWindow::~WalletWindow() = default;

bool WalletWindow::loadLayout(std::string_view layout) {
  root_ = fw_.adapter().createNode(layout);
  if (!root_) return false;
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  // At the window's centre. A window wider than 16:9 shows fewer than 720
  // design units in height (fixed width): the layout is squeezed to fit it,
  // as the hall screen is, and shifted by the opposite of the hall's shift.
  root_->setAnchorPoint({0.5f, 0.5f});
  float x = winSize_.width / 2;
  const engine::Size design = root_->getContentSize();
  if (isWide() && design.height > 0) {
    const float sx = winSize_.width / kDesignWidth;
    // The added part equals (window width - kDesignWidth) / 2, so it is zero when the two widths
    // match. Only the height is scaled: a window 640 high with a layout of 720 gives about 0.89.
    x += (winSize_.width - winSize_.width / sx) / 2;
    root_->setScale(1.0f, winSize_.height / design.height);
  }
  root_->setPosition(x, winSize_.height / 2);
  return true;
}

// The limit lies just above 16:9, which is about 1.7778, so a 1280 by 720 window does not count as
// wide. A zero height is ruled out before the division.
bool WalletWindow::isWide() const { return winSize_.height > 0 && winSize_.width / winSize_.height > 1.78f; }

// The bus listeners are dropped before the base class cleans up, so no message reaches a window
// that is being taken down.
void WalletWindow::onCleanup() {
  busOwner_.removeAll();
  QXLayer::onCleanup();
}

void WalletWindow::playButtonSound() const { fw_.sound().playSound(kButtonSound); }

void WalletWindow::toast(std::string_view text) const { ToolKitScreens::TOAST(fw_, text); }

void WalletWindow::showErrorTip(std::int64_t code) const { ToolKitScreens::showErrorTip(fw_, code); }

// The configured text wins when it is not empty; without a design table, or with an empty entry,
// the caller's shipped text is used.
std::string WalletWindow::str(int id, std::string_view shipped) const {
  if (services_.design) {
    std::string text = services_.design->STR(id, 1);
    if (!text.empty()) return text;
  }
  return std::string(shipped);
}

// Serves labels and input fields alike. A missing node passes through both casts as null, so the
// call then does nothing.
void WalletWindow::setText(std::string_view name, std::string_view text) const {
  engine::Node* n = node(name);
  if (auto* t = dynamic_cast<engine::Text*>(n)) {
    t->setString(std::string(text));
  } else if (auto* f = dynamic_cast<engine::TextField*>(n)) {
    f->setString(std::string(text));
  }
}

// Sprites and image views take a new picture through different calls, so the node's type decides;
// a missing node or another type is left alone.
void WalletWindow::setImage(std::string_view name, std::string_view file) const {
  engine::Node* n = node(name);
  if (auto* s = dynamic_cast<engine::Sprite*>(n)) {
    s->setTexture(file);
  } else if (auto* i = dynamic_cast<engine::ImageView*>(n)) {
    i->loadTexture(file);
  }
}

void WalletWindow::setShown(std::string_view name, bool shown) const {
  if (engine::Node* n = node(name)) n->setVisible(shown);
}

}  // namespace hall::childLayer
