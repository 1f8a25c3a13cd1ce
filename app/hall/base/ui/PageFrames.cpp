/*
 * Builds two page frames from layout files and turns their back buttons into a broadcast. Each
 * constructor creates the node tree, adds it to the layer, routes widget touches to
 * onBaseTouchCallback and looks up the named nodes once. The layer keeps plain pointers to those
 * nodes, which hold only while the tree stays attached. When the layout or a node is missing the
 * pointer stays null, and the setters then do nothing.
 */
#include "app/hall/base/ui/PageFrames.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/GoldBar.h"
#include "app/hall/base/ui/ThemeLayer.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ToolKitText.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace hall {
namespace {

// The page does not remove itself; it only announces the request on the bus, and a listener does
// the popping.
void sendBack(MsgEvent& bus) { bus.sendMsg(MSG_ENTER_SOME_LAYER, engine::Value::record({{"name", "back"}})); }

// Falls back to the default direction when the params are no record, the key is absent or its
// value is not an integer, so a direction passed as a string is ignored.
int directionOf(const engine::Value& params) {
  const engine::Value* d = params.isRecord() ? params.find("_direction") : nullptr;
  return d && d->isInt() ? int(d->asInt()) : GlobalDefine::INIT_DIRECTION;
}

}  // namespace

// --- BaseBgLayer -----------------------------------------------------------------

BaseBgLayer::BaseBgLayer(UiFramework& fw, MsgEvent& bus, engine::Value params)
    : StackLayer(fw, std::move(params)), bus_(bus), direction_(directionOf(getParams())) {
  // The direction was read through getParams() because params had already been moved into the
  // base. Any value other than VERTICAL loads the horizontal layout.
  auto root = fw.adapter().createNode(direction_ == DIRECTION::VERTICAL ? kVertical : kHorizontal);
  if (!root) return;
  addChild(root);
  fw.adapter().adapter(root.get(), [this](engine::Widget& w) { onBaseTouchCallback(w); });
  content_ = root->findDescendant("layout_content");
  btn_ = dynamic_cast<engine::Button*>(root->findDescendant("btn"));
  bg_ = dynamic_cast<engine::Layout*>(root->findDescendant("layout_bg"));
}

// Adds to the content area without clearing it, so a second call places its node beside the first.
void BaseBgLayer::setContentView(const std::shared_ptr<engine::Node>& layer, bool centre) {
  if (!layer || !content_) return;
  content_->addChild(layer);
  if (centre) {
    layer->setAnchorPoint({0.5f, 0.5f});
    // With the anchor ignored, the position would set the node's corner and leave it off centre.
    layer->setIgnoreAnchorPointForPosition(false);
    engine::Size s = content_->getContentSize();
    layer->setPosition(s.width / 2, s.height / 2);
  }
}

void BaseBgLayer::setButtonText(std::string_view text) {
  if (!btn_) return;
  if (direction_ == DIRECTION::VERTICAL) {
    btn_->setTitleText(std::string(text));
    return;
  }
  std::string title;
  // The break goes in front of every character but the first, so "abc" becomes "a\nb\nc" with none
  // at the end, and an empty text gives an empty title.
  for (const auto& ch : ToolKitText::char2Array(text)) title += (title.empty() ? "" : "\n") + ch;
  btn_->setTitleText(std::move(title));
}

void BaseBgLayer::setBG(std::string_view imageName) {
  if (imageName.empty() || !bg_) return;
  bg_->setBackGroundImage(imageName);
  bg_->setBackGroundImageCapInsets({0, 0, 0, 0});
}

void BaseBgLayer::onBaseTouchCallback(engine::Widget& sender) {
  if (sender.getName() == "btn") sendBack(bus_);
}

// --- BaseFunctionLayer -------------------------------------------------------------

BaseFunctionLayer::BaseFunctionLayer(UiFramework& fw, MsgEvent& bus, AppContext* ctx, engine::Value params)
    : StackLayer(fw, std::move(params)), bus_(bus), ctx_(ctx) {
  auto root = fw.adapter().createNode(kLayout);
  if (!root) return;
  addChild(root);
  fw.adapter().adapter(root.get(), [this](engine::Widget& w) { onBaseTouchCallback(w); });
  main_ = root->findDescendant("layout_main");
  back_ = root->findDescendant("btn_back");
  title_ = dynamic_cast<engine::Text*>(root->findDescendant("txt_layer_name"));
  topbar_ = root->findDescendant("img_topbar");
  bgNode_ = root->findDescendant("bg");
  if (bgNode_) bgNode_->addChild(AutoSwitchBgLayer::create(fw));
}

void BaseFunctionLayer::setConTentLayer(const std::shared_ptr<engine::Node>& layer) {
  if (!layer || !main_) return;
  // The bar's scaled height is what it covers on screen. A layer 720 high with a bar of 90 leaves
  // 630, which puts the content's middle at y 315. The height is taken from the layer and not from
  // main_, so repeated calls do not shrink the area further.
  const float bar = topbar_ ? topbar_->getContentSize().height * topbar_->getScaleY() : 0;
  engine::Size area{main_->getContentSize().width, getContentSize().height - bar};
  main_->setContentSize(area);
  main_->addChild(layer, 100);
  layer->setAnchorPoint({0.5f, 0.5f});
  layer->setIgnoreAnchorPointForPosition(false);
  layer->setPosition(area.width / 2, area.height / 2);
}

// Places the bar by window size on the layer itself, outside the content area: at 1280 by 720 a
// fraction of 0.35 gives (448, 690).
void BaseFunctionLayer::placeBar(const std::shared_ptr<engine::Node>& bar, float xFraction) {
  const engine::Size win = fw_.winSize();
  bar->setAnchorPoint({0.5f, 0.5f});
  bar->setPosition(win.width * xFraction, win.height - 30);
  addChild(bar);
}

void BaseFunctionLayer::addGoldBar() {
  if (!ctx_) return engine::log::warn("BaseFunctionLayer: no application context for the gold bar");
  placeBar(GoldBar::create(*ctx_), 0.35f);
}

void BaseFunctionLayer::addDiamondBar() {
  if (!ctx_) return engine::log::warn("BaseFunctionLayer: no application context for the diamond bar");
  placeBar(DiamondBar::create(*ctx_), 0.65f);
}

void BaseFunctionLayer::setTopbarText(const engine::Value& text) {
  if (text.isString() && title_) title_->setString(text.asString());
}

void BaseFunctionLayer::onBaseTouchCallback(engine::Widget& sender) {
  if (sender.getName() == "btn_back") sendBack(bus_);
}

}  // namespace hall
