/*
 * Runs the recharge window: two tabs, an amount field with preset buttons, and a pay button that
 * passes whole yuan to the recharge service. Presets and typing both end in the field, and pay
 * reads the amount from there. The service is a function and the results come over the bus, so the
 * window also works with neither, as the gallery uses it. A small contact dialog, the window's
 * registration and the gallery samples follow.
 */
#include "app/newHall/childLayer/ChargeLayer.h"

#include "app/hall/base/AppContext.h"
#include "app/hall/base/define/Macro.h"
#include "app/hall/base/toolkit/ToolKitDevice.h"
#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/ToolKitScreens.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/ui/ViewRegistry.h"
#include "app/newHall/message/RechargeController.h"
#include "engine/base/Log.h"
#include "engine/base/WholeNumber.h"
#include "engine/nodes/UiContext.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace hall::childLayer {

void placeAtCentre(engine::Node& layout, engine::Size win) {
  // A window wider than 16:9 shows fewer than 720 design units in height
  // (fixed width): the layout is squeezed to fit, as the hall screen is.
  layout.setAnchorPoint({0.5f, 0.5f});
  layout.setPosition(win.width / 2, win.height / 2);
  const engine::Size design = layout.getContentSize();
  // 16:9 itself is about 1.7778 and stays unscaled. A 1280 by 576 window has ratio 2.22, so a
  // 720-high layout gets a vertical scale of 576 / 720 = 0.8. The height tests keep both divisions
  // off zero.
  if (win.height > 0 && win.width / win.height > 1.78f && design.height > 0)
    layout.setScale(1.0f, win.height / design.height);
}

ChargeLayer::ChargeLayer(UiFramework& fw, Services services) : QXLayer(fw), services_(std::move(services)) {}

ChargeLayer::~ChargeLayer() = default;

std::shared_ptr<ChargeLayer> ChargeLayer::create(AppContext& ctx) {
  // Refuses to open before the hall core is up, since the controller fetched below is built from
  // this context.
  if (!ctx.uiFramework || !ctx.network || !ctx.design || !ctx.director) {
    engine::log::error("ChargeLayer: the hall core is not loaded");
    return nullptr;
  }
  RechargeController* controller = &RechargeController::getInstance(ctx);
  // The lambda holds the controller by plain pointer, so the controller must outlive the window.
  Services services{[controller](std::int64_t row, std::uint32_t yuan, int goods) {
                      return controller->doRecharge(row, yuan, goods);
                    },
                    &ctx.bus};
  return create(*ctx.uiFramework, std::move(services));
}

std::shared_ptr<ChargeLayer> ChargeLayer::create(UiFramework& fw, Services services) {
  auto layer = std::make_shared<ChargeLayer>(fw, std::move(services));
  if (!layer->setupViews()) return nullptr;
  return layer;
}

// Takes plain digits with no leading zero, so "0", "05", "1.5" and "-3" are all refused before the
// number is parsed. The result is whole yuan in 32 bits.
std::optional<std::uint32_t> ChargeLayer::parseAmount(std::string_view text) {
  if (text.empty() || text.front() == '0') return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return engine::parseWholeNumber<std::uint32_t>(text);
}

engine::Node* ChargeLayer::node(std::string_view name) const { return root_ ? root_->findDescendant(name) : nullptr; }

bool ChargeLayer::setupViews() {
  if (!fw_.ui()) return false;
  root_ = fw_.adapter().createNode(kLayout);
  if (!root_) return false;
  addChild(root_);
  fw_.adapter().adapter(root_.get(), [this](engine::Widget& w) { onTouchCallback(w); }, false);
  placeAtCentre(*root_, winSize_);
  // These two nodes are hidden at opening, and nothing here shows them again.
  for (std::string_view hidden : {"sprite_notInputTitle", "text_readonlyInput"})
    if (auto* n = node(hidden)) n->setVisible(false);
  if (auto* field = dynamic_cast<engine::TextField*>(node("textField_payField")))
    field->setPlaceHolder(std::string(kPlaceholder));
  (void)node("panel_vipPayPanel");
  // Must come before highlight, which walks the tabs made here. If the template is missing, the
  // window still opens, only without tabs.
  createTabs();
  // Tab 1 at opening; the amount panel keeps what the layout gives it.
  highlight(0);
  if (auto* first = node("panel_beiYongPanel")) first->setVisible(true);
  if (services_.bus)
    services_.bus->addMsgCallBack(msgOwner_, MSG_RECHARGE_RESULT,
                                  [this](std::string_view, const MsgArgs& args) { onResult(args); });
  return true;
}

void ChargeLayer::createTabs() {
  auto* list = dynamic_cast<engine::ListView*>(node("listView_tabBtnList"));
  auto* item = dynamic_cast<engine::Widget*>(node("panel_tabItem"));
  engine::UiContext* ui = fw_.ui();
  // The template's own clone function makes the tabs, so a template without one is as useless as a
  // missing template.
  if (!list || !item || !ui || !item->layoutClone()) {
    engine::log::error("ChargeLayer: no tab list or tab template in", kLayout);
    return;
  }
  item->setScale(kTabScale);
  const engine::Size size = item->getContentSize();
  for (std::string_view image : {kTab1Image, kTab2Image}) {
    auto cloned = std::dynamic_pointer_cast<engine::Widget>(item->layoutClone()(*ui, *item));
    // A failed clone adds nothing to tabs_ or to the list, so the positions in both still agree.
    if (!cloned) continue;
    cloned->setVisible(true);
    cloned->setScale(kTabScale);
    // The scaled tab is centred in a box of the template's unscaled size, so it shrinks or grows
    // about the box's middle and not from a corner.
    cloned->setPosition(size.width / 2, size.height / 2);
    cloned->setAnchorPoint({0.5f, 0.5f});
    if (auto* title = dynamic_cast<engine::ImageView*>(cloned->findDescendant("image_tabTitle")))
      title->loadTexture(image);
    auto box = engine::Layout::create(*ui);
    box->setContentSize(size);
    box->setTouchEnabled(true);
    box->addChild(cloned);
    // A plain pointer: the box owns the tab as its child and the list holds the box.
    tabs_.push_back(cloned.get());
    list->pushBackCustomItem(box);
  }
  list->addEventListener([this](engine::ListView& sender, engine::ListViewEventType type) {
    // The index is compared with tabs_ because the selection is reported by list position.
    if (type == engine::ListViewEventType::OnSelectedItemEnd && sender.getCurSelectedIndex() < tabs_.size())
      selectTab(sender.getCurSelectedIndex());
  });
}

void ChargeLayer::highlight(std::size_t index) {
  for (std::size_t i = 0; i < tabs_.size(); ++i)
    if (auto* light = tabs_[i]->findDescendant("light")) light->setVisible(i == index);
}

// Index 0 shows the first panel and 1 the second, and the other is hidden. setupViews does not go
// through here at opening, so the second panel's first state comes from the layout.
void ChargeLayer::selectTab(std::size_t index) {
  highlight(index);
  if (auto* first = node("panel_beiYongPanel")) first->setVisible(index == 0);
  if (auto* second = node("panel_samplePayPanel")) second->setVisible(index == 1);
}

void ChargeLayer::onTouchCallback(engine::Widget& sender) {
  const std::string& name = sender.getName();
  auto* field = dynamic_cast<engine::TextField*>(node("textField_payField"));
  if (name == "button_closeBtn") {
    close();
  } else if (name == "button_clearInputBtn") {
    if (field) field->setString("");
  } else if (name == "button_payBtn") {
    pay();
  } else if (name.starts_with(kPresetPrefix)) {
    // The amount is the rest of the button's name, so adding a preset takes only a correctly named
    // button. A name whose rest is not an amount is ignored.
    std::string_view yuan = std::string_view(name).substr(kPresetPrefix.size());
    if (!parseAmount(yuan)) return;
    m_rmb_ = yuan;
    if (field) field->setString(std::string(yuan));
  }
}

void ChargeLayer::pay() {
  auto* field = dynamic_cast<engine::TextField*>(node("textField_payField"));
  const std::string text = field ? field->getString() : std::string();
  // Overwrites what a preset stored, so text edited after pressing a preset is what counts.
  m_rmb_ = text;
  // parseAmount refuses empty text too; testing it first gives the player the toast for a missing
  // amount instead of a wrong one.
  if (text.empty()) {
    ToolKitScreens::TOAST(fw_, kNoAmount);
    return;
  }
  std::optional<std::uint32_t> yuan = parseAmount(text);
  if (!yuan) {
    ToolKitScreens::TOAST(fw_, kBadAmount);
    return;
  }
  // Whatever the service returns is ignored here; a result reaches the player through onResult.
  if (services_.pay) services_.pay(RechargeController::kScreenPayRow, *yuan, GlobalDefine::GoodsType::Coin);
}

void ChargeLayer::onResult(const MsgArgs& args) {
  // The second argument carries the outcome: an integer is shown as an error tip, a string as a
  // toast, and other types are passed over. Shorter messages are dropped before args[1] is read.
  if (args.size() < 2) return;
  const engine::Value& what = args[1];
  if (what.isInt()) {
    ToolKitScreens::showErrorTip(fw_, what.asInt());
  } else if (what.isString()) {
    ToolKitScreens::TOAST(fw_, what.asString());
  }
}

void ChargeLayer::updateZfbInfo(std::string_view yuan) {
  if (auto* t = dynamic_cast<engine::Text*>(node("zfb_rmb"))) t->setString(std::string(yuan));
}

void ChargeLayer::updateWxInfo(std::string_view yuan) {
  if (auto* t = dynamic_cast<engine::Text*>(node("wx_rmb"))) t->setString(std::string(yuan));
}

void ChargeLayer::onCleanup() {
  // The bus callback captures this window, so it is removed before the base class cleans up.
  msgOwner_.removeAll();
  QXLayer::onCleanup();
}

ChargSecLayer::ChargSecLayer(UiFramework& fw, std::string content, std::string title,
                             std::function<bool(std::string_view)> copy, std::function<bool()> openWx)
    : ZxrDialog(fw), content_(std::move(content)), copy_(std::move(copy)), openWx_(std::move(openWx)) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouch(sender); });
  // A layout that fails to load leaves an empty dialog, because a constructor cannot return null
  // as the create functions do.
  if (!layout_) return;
  addChild(layout_);
  if (auto* t = dynamic_cast<engine::Text*>(node("text_1"))) t->setString("微信：" + content_);
  if (auto* t = dynamic_cast<engine::Text*>(node("Text_17"))) t->setString(title);
}

void ChargSecLayer::onTouch(engine::Widget& sender) {
  const std::string& name = sender.getName();
  if (name == "btn_share") {
    // Copies first, so the contact is on the clipboard by the time WeChat opens. Either function
    // may be unset, and a failed copy does not stop the second step.
    if (copy_) (void)copy_(content_);
    if (openWx_) (void)openWx_();
  } else if (name == "btn_close") {
    closeDialog();
  }
}

void registerChargeViews(ViewRegistry& registry, AppContext& ctx) {
  // The factory keeps the pointer, so the context must live as long as the registration. Whether
  // the core is loaded is checked by create at each opening.
  AppContext* c = &ctx;
  registry.registerWindow(ChargeLayer::kModule, [c](const engine::Value&) { return ChargeLayer::create(*c); });
}

void addChargeLayerGallery(gallery::Registry& r) {
  // Empty services: pressing pay reaches no recharge service, and no result is listened for.
  auto look = [](gallery::Stage& s) { return ChargeLayer::create(s.fw, {}); };
  r.fitsWindow(std::string(ChargeLayer::kLayout));
  r.add("ChargeLayer", "opened: the backup tab", [=](gallery::Stage& s) -> std::shared_ptr<engine::Node> { return look(s); });
  r.add("ChargeLayer", "the amount tab with a preset chosen", [=](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto layer = look(s);
    if (!layer) return nullptr;
    layer->selectTab(1);
    // Pressing through the real handler shows the preset's amount in the field exactly as a touch
    // would.
    if (auto* b = dynamic_cast<engine::Widget*>(layer->node("Button_100"))) layer->onTouchCallback(*b);
    return layer;
  });
  r.add("ChargeLayer", "the amount tab, empty, after pay", [=](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto layer = look(s);
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!layer || !scene) return nullptr;
    // The layer joins the scene before the press, so the toast for the missing amount is raised
    // with the window already in place.
    scene->addChild(layer);
    layer->selectTab(1);
    if (auto* b = dynamic_cast<engine::Widget*>(layer->node("button_payBtn"))) layer->onTouchCallback(*b);
    return layer;
  });
  r.add("ChargeLayer", "a wrong amount", [=](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto layer = look(s);
    engine::Scene* scene = s.fw.getCurrentScene();
    if (!layer || !scene) return nullptr;
    scene->addChild(layer);
    layer->selectTab(1);
    // The decimal point fails parseAmount's digit test, so the press below raises the wrong-amount
    // toast.
    if (auto* f = dynamic_cast<engine::TextField*>(layer->node("textField_payField"))) f->setString("1.5");
    if (auto* b = dynamic_cast<engine::Widget*>(layer->node("button_payBtn"))) layer->onTouchCallback(*b);
    return layer;
  });
  r.add("ChargSecLayer", "a WeChat contact", [](gallery::Stage& s) -> std::shared_ptr<engine::Node> {
    auto dlg = std::make_shared<ChargSecLayer>(s.fw, "kefu_lumora88", "客服微信", nullptr, nullptr);
    dlg->showDialog();
    return dlg;
  });
}

}  // namespace hall::childLayer
