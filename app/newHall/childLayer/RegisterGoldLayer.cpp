/*
 * Centres the gift prompt's layout in the window, fills in the fixed amount and waits for one of
 * two buttons. Closing just takes the prompt away; registering first hangs the phone form on the
 * prompt's own parent, then takes the prompt away. closing_ lets the first of these taps win and
 * drops later ones.
 */
#include "app/newHall/childLayer/RegisterGoldLayer.h"

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/UiServices.h"
#include "app/newHall/childLayer/PhoneRegisterLayer.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

constexpr float kWideAspect = 1.78f;
constexpr float kDesignWidth = 1280, kDesignHeight = 720;

}  // namespace

RegisterGoldLayer::RegisterGoldLayer(UiFramework& fw, UserCenterServices services)
    : QXLayer(fw), services_(std::move(services)) {}

std::shared_ptr<RegisterGoldLayer> RegisterGoldLayer::create(UiFramework& fw, UserCenterServices services) {
  auto layer = std::make_shared<RegisterGoldLayer>(fw, std::move(services));
  if (!layer->build()) return nullptr;
  return layer;
}

engine::Node* RegisterGoldLayer::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}

bool RegisterGoldLayer::build() {
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  const engine::Size win = winSize();
  root_->setAnchorPoint({0.5f, 0.5f});
  root_->setPosition(win.width / 2, win.height / 2);
  addChild(root_, kLayoutZ);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouch(w); }, false);
  if (auto* money = dynamic_cast<engine::Text*>(node("AtlasLabel_Money"))) money->setString(std::string(kGift));
  // Only the height is stretched: a window 640 high gives 640 / 720, about 0.89, while the width
  // keeps its scale.
  root_->setScaleY(win.height / kDesignHeight);
  return true;
}

void RegisterGoldLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (closing_) return;
  if (name == "Button_close") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    closing_ = true;
    close();
  } else if (name == "Button_regist") {
    fw_.sound().playSound(GAME_SOUND_BUTTON);
    // The form has to open before close(), since openForm() reads getParent() and a closed layer
    // has none. If the form cannot be made, the prompt still closes.
    openForm();
    closing_ = true;
    close();
  }
}

void RegisterGoldLayer::openForm() {
  engine::Node* parent = getParent();
  if (!parent) return;
  auto form = PhoneRegisterLayer::create(fw_, services_);
  if (!form) return;
  const engine::Size win = winSize();
  const bool wide = win.height > 0 && win.width / win.height > kWideAspect;
  // The division cancels to 1280, so x is (1280 - width) / 2: a 1600 by 720 window, ratio 2.22,
  // puts the form at -160, and a 16:9 one at 0.
  const float x = wide ? (win.width / (win.width / kDesignWidth) - win.width) / 2 : 0;
  form->open(ACTION_TYPE_LAYER::FADE, *parent, {x, 0}, kFormZ, kFormTag, true);
}

}  // namespace hall
