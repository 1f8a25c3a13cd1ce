/*
 * Loads the login screen's layout, fits it to the window and offers small setters for progress,
 * tips and detail text. Construction has two phases: create() makes the layer, and setup() loads,
 * adapts and wires it, after which the setters have nodes to work on. Nodes are looked up by name
 * at each use and skipped when absent or of another type, so a layout may lack parts. Only a
 * layout that doesn't load at all makes creation fail.
 */
#include "app/hall/login/view/LoginLayer.h"

#include <algorithm>
#include <charconv>

#include "app/hall/base/define/GlobalConf.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

namespace hall::login {

std::shared_ptr<LoginLayer> LoginLayer::create(engine::UiContext& ui, engine::Size win, const GlobalConf& conf,
                                               engine::Scene* scene, AppContext* ctx) {
  auto layer = std::make_shared<LoginLayer>(ui, scene, ctx);
  if (!layer->setup(win, conf)) return nullptr;
  return layer;
}

// Direct children win over deeper nodes of the same name, as the whole tree is searched only when
// no child matches.
engine::Node* LoginLayer::node(std::string_view name) const {
  if (!root_) return nullptr;
  if (engine::Node* direct = root_->getChildByName(name)) return direct;
  return root_->findDescendant(name);
}

bool LoginLayer::setup(engine::Size win, const GlobalConf& conf) {
  setContentSize(win);
  root_ = engine::loadLayout(ui_, kLayout);
  if (!root_) return false;
  addChild(root_, 100);
  adapt(win, conf);
  if (auto* check = dynamic_cast<engine::CheckBox*>(node("check"))) {
    // The stored choice is applied before the listener is attached, so this first setting doesn't
    // reach checkLister.
    check->setSelected(checkSelect_);
    check->addEventListener(
        [this](engine::CheckBox& sender, engine::CheckBoxEventType type) { checkLister(sender, type); });
  }
  // The five widgets share one handler, so btnCallBack has to tell them apart by the sender.
  for (const char* name : {"service_btn", "touristBtn", "weChatBtn", "account_login_btn", "userProto_layout"})
    if (auto* w = dynamic_cast<engine::Widget*>(node(name)))
      w->addTouchEventListener([this](engine::Widget& sender, engine::TouchEventType type) { btnCallBack(sender, type); });
  // Clears the tip, and also makes the progress group visible.
  showTipsStr("");
  return true;
}

// Derives the factors from the background's size: a 1280x720 design in a 1600x720 window gives rx_
// 1.25, ry_ 1 and scale_ 1. Backgrounds stretch by both factors, while logos and buttons take the
// smaller one and keep their proportions. Positions and heights are multiplied in place, so this
// must run once per loaded layout; a second run would scale them again.
void LoginLayer::adapt(engine::Size win, const GlobalConf& conf) {
  engine::Node* bg = node("bg");
  const engine::Size design = bg ? bg->getContentSize() : engine::Size{1280, 720};
  // A background without a size would mean dividing by zero; the factors then stay as they were.
  if (design.width > 0 && design.height > 0) {
    rx_ = win.width / design.width;
    ry_ = win.height / design.height;
  }
  scale_ = std::min(rx_, ry_);
  root_->setContentSize(win);

  if (bg) {
    bg->setAnchorPoint({0.5f, 0.5f});
    bg->setPosition(win.width / 2, win.height / 2);
    bg->setScale(rx_, ry_);
  }
  if (engine::Node* logo = node("layout_logo")) {
    // The anchor has to count for the position, or the logo's top-left corner wouldn't land in the
    // window's.
    logo->setIgnoreAnchorPointForPosition(false);
    logo->setAnchorPoint({0, 1});
    logo->setPosition(0, win.height);
  }
  if (engine::Node* publish = node("publish_logo")) {
    publish->setAnchorPoint({0.5f, 0.5f});
    const engine::Vec2 p = publish->getPosition();
    publish->setPosition(p.x * rx_, p.y * ry_);
    publish->setScale(scale_);
    const bool otherLogo = conf.PRODUCT_ID == 103 || conf.PRODUCT_ID == 248;
    // Just these two product ids swap the picture. otherLogo_ records whether the texture loaded,
    // and a failure is only logged.
    if (auto* img = dynamic_cast<engine::ImageView*>(publish); img && otherLogo) {
      otherLogo_ = img->loadTexture(kOtherLogo);
      if (!otherLogo_) engine::log::error("LoginLayer: no logo", kOtherLogo);
    }
  }
  if (engine::Node* bottom = node("layout_bottom")) {
    const engine::Size s = bottom->getContentSize();
    bottom->setContentSize({s.width, s.height * ry_});
  }
  if (engine::Node* panel = node("bg_layout")) {
    panel->setContentSize({win.width, panel->getContentSize().height * ry_});
    panel->setVisible(false);
  }
  // Centred on the window, kept at their height share.
  const auto centre = [&](std::string_view name, bool scaled) -> engine::Node* {
    engine::Node* n = node(name);
    if (!n) return nullptr;
    n->setPosition(win.width / 2, n->getPosition().y * ry_);
    if (scaled) n->setScale(scale_);
    return n;
  };
  if (auto* n = centre("protol_layout", false)) n->setVisible(false);
  centre("layout_progress", true);
  centre("txt_warning", true);
  // The login choices start hidden; adapt only places them, and showing them is left to later
  // code.
  if (auto* n = centre("touristBtn", true)) n->setVisible(false);
  if (auto* n = centre("weChatBtn", true)) n->setVisible(false);
  if (auto* n = centre("logon_node", false)) n->setVisible(false);
  if (engine::Node* service = node("service_layout")) {
    service->setIgnoreAnchorPointForPosition(false);
    service->setAnchorPoint({1, 1});
    service->setPosition(win.width, win.height);
    if (conf.IS_IOS_TS) service->setVisible(false);
  }
}

// The bar takes the fraction, but the label cuts it off: 57.9 shows as "57%".
void LoginLayer::showProgress(double p) {
  if (auto* bar = dynamic_cast<engine::LoadingBar*>(node("progress"))) bar->setPercent(static_cast<float>(p));
  if (auto* label = dynamic_cast<engine::Text*>(node("txt_percent")))
    label->setString(std::to_string(static_cast<long long>(p)) + "%");
}

// Text form: " 57.9" sets the bar to 57 and the label to " 57.9%". Text without a leading number,
// such as "abc" or a lone "-", sets the bar to 0 but is still shown as given.
void LoginLayer::showProgress(std::string_view text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  // The number leads the text; what follows it (a fraction, a sign) is not read.
  std::size_t length = digits.starts_with('-') ? 1 : 0;
  while (length < digits.size() && digits[length] >= '0' && digits[length] <= '9') ++length;
  int value = engine::parseWholeNumber<int>(digits.substr(0, length)).value_or(0);
  if (auto* bar = dynamic_cast<engine::LoadingBar*>(node("progress"))) bar->setPercent(static_cast<float>(value));
  if (auto* label = dynamic_cast<engine::Text*>(node("txt_percent"))) label->setString(std::string(text) + "%");
}

// Even an empty text brings the progress group back, so hiding the group has to come after this
// call.
void LoginLayer::showTipsStr(std::string_view text) {
  if (auto* tips = dynamic_cast<engine::Text*>(node("txt_tips"))) tips->setString(std::string(text));
  setProgressLayoutVisible(true);
}

void LoginLayer::showBigTipsStr(std::string_view) { setProgressLayoutVisible(false); }

void LoginLayer::setProgressLayoutVisible(bool visible) {
  if (engine::Node* group = node("layout_progress")) group->setVisible(visible);
}

void LoginLayer::setBottomVisible(bool visible) {
  if (engine::Node* bottom = node("layout_bottom")) bottom->setVisible(visible);
}

void LoginLayer::setDetail(std::string_view text) {
  if (auto* detail = dynamic_cast<engine::Text*>(node("txt_detail"))) detail->setString(std::string(text));
}

}  // namespace hall::login
