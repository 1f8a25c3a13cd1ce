/*
 * Builds a popup from the children of one function node and lays them out as cells in one or two
 * rows. The constructor loads the layout, fixes both rows and calls updataView, which sizes the
 * rows before addCellToListview divides their width. Taps on a button or its cell meet in
 * activate, which sends the screen request over the bus and closes the popup. The bus, the design
 * data and the opener's slot are plain pointers that the popup does not own.
 */
#include "app/hall/base/ui/FunctionLayer.h"

#include <string>
#include <vector>

#include "app/hall/base/define/Macro.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "app/hall/base/util/MsgEvent.h"
#include "app/hall/base/util/MsgNames.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/nodes/UiContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"

namespace hall {

namespace {

// A greyed node's icon: the same frame for every state, so the tint says it.
constexpr engine::Color3B kGrey{110, 110, 110};

// The cell shows its button pressed while a touch on the cell lasts.
class CellButton : public engine::Button {
 public:
  using engine::Button::Button;
  using engine::Widget::setHighlighted;
};

// Makes the row a fixed strip: with the inner container as large as the row itself, there is
// nothing to scroll. A missing row is skipped.
void fixRow(engine::ListView* row) {
  if (!row) return;
  row->setDirection(engine::ScrollDirection::Horizontal);
  row->setInertiaScrollEnabled(false);
  row->setBounceEnabled(false);
  row->setInnerContainerSize(row->getContentSize());
}

}  // namespace

FunctionLayer::FunctionLayer(UiFramework& fw, MsgEvent* bus, ConfigUtil* design, std::int64_t parentId,
                             std::weak_ptr<ZxrDialog>* slot)
    : ZxrDialog(fw), bus_(bus), design_(design), parentId_(parentId) {
  // Used only to compare addresses in the hook, never dereferenced, because the popup may already
  // be in destruction when the hook runs.
  const void* self = this;
  addDestructor([bus, slot, self] {
    if (slot) {
      auto held = slot->lock();
      // An expired slot is cleared as well, since during destruction the weak pointer can no
      // longer be locked. Only a different popup that is still alive keeps its place.
      if (!held || held.get() == self) slot->reset();
    }
    if (bus) bus->sendMsg(MSG_SHOW_HIDE_LOBBY);
  });
  root_ = fw_.adapter().createNode(kLayout);
  if (root_) {
    root_->setAnchorPoint({0, 0});
    root_->setPosition(0, 0);
    addChild(root_);
    fw_.adapter().adapter(root_.get(), {}, false);
    fixRow(upperRow());
    fixRow(lowerRow());
    updataView();
  }
  setMountMode(DIALOGMOUNT::NONE);
  if (bus_) bus_->sendMsg(MSG_SHOW_HIDE_LOBBY);
}

engine::Node* FunctionLayer::node(std::string_view name) const {
  return root_ ? root_->findDescendant(name) : nullptr;
}
engine::ListView* FunctionLayer::upperRow() const { return dynamic_cast<engine::ListView*>(node("ListView_1")); }
engine::ListView* FunctionLayer::lowerRow() const { return dynamic_cast<engine::ListView*>(node("ListView_2")); }

// Rebuilds both rows from the design data, so it can run on rows that already hold cells. If the
// layout lacks a part, it returns before removing anything.
void FunctionLayer::updataView() {
  engine::Node* bg = node("img_bg");
  engine::Node* line = node("img_line");
  engine::ListView* upper = upperRow();
  engine::ListView* lower = lowerRow();
  if (!bg || !line || !upper || !lower) {
    engine::log::error("FunctionLayer: the layout lacks a row", kLayout);
    return;
  }
  upper->removeAllItems();
  lower->removeAllItems();
  // Keeps the order of the children and leaves out those with open status 1. Status 2 stays in the
  // list and is greyed when its cell is made.
  std::vector<const engine::Value*> shown;
  if (design_)
    if (auto children = design_->getChildrenById(parentId_))
      for (const engine::Value* child : *children)
        if (design_->getFuncOpenStatus(child->getInt("id")) != 1) shown.push_back(child);
  const int n = static_cast<int>(shown.size());
  const float width = fw_.winSize().width;
  // Up to eight nodes share the lower row's full width, so three nodes get a third each. With no
  // nodes the popup still takes the one-row height.
  if (n <= kRowMax) {
    height_ = kOneRowHeight;
    line->setVisible(false);
    upper->setVisible(false);
    root_->setContentSize({width, height_});
    bg->setContentSize({width, height_});
    lower->setPosition(lower->getPosition().x, height_ * 0.2f);
    for (const engine::Value* child : shown) addCellToListview(*lower, n, *child);
  } else {
    height_ = kTwoRowHeight;
    line->setVisible(true);
    upper->setVisible(true);
    root_->setContentSize({width, height_});
    bg->setContentSize({width, height_});
    upper->setPosition(upper->getPosition().x, height_ * 0.55f);
    lower->setPosition(lower->getPosition().x, height_ * 0.05f);
    line->setPosition(line->getPosition().x, height_ * 0.5f);
    const int u = n - kRowMax;
    // Few upper cells stay wider than the lower ones, up to 1.7 times.
    const float layoutWidth = upper->getContentSize().width;
    // With ten nodes, u is 2 and the factor is 1 + 0.8 * 6 / 8 = 1.6, so each upper cell takes 0.2
    // of the layout width against 0.125 for a lower one. With u at 8 the factor is 1 and the row
    // has its full width.
    const float upperWidth = (layoutWidth / kRowMax) * (1 + 0.8f * static_cast<float>(kRowMax - u) / kRowMax) *
                             static_cast<float>(u);
    // Must come before the cells are added, because each cell takes its size from the row's
    // current width.
    upper->setContentSize({upperWidth, upper->getContentSize().height});
    upper->setInnerContainerSize(upper->getContentSize());
    // Anchored by its middle so that the narrowed row stays centred on the design width.
    upper->setAnchorPoint({0.5f, 0});
    upper->setPosition(kDesignMiddle, upper->getPosition().y);
    // The first eight nodes fill the lower row and the rest go above: of ten, indexes 0 to 7 are
    // below, 8 and 9 above.
    for (int i = 0; i < kRowMax; ++i) addCellToListview(*lower, kRowMax, *shown[static_cast<std::size_t>(i)]);
    for (int i = kRowMax; i < n; ++i) addCellToListview(*upper, u, *shown[static_cast<std::size_t>(i)]);
  }
  upper->refreshView();
  lower->refreshView();
}

void FunctionLayer::addCellToListview(engine::ListView& row, int count, const engine::Value& node) {
  engine::UiContext* ui = fw_.ui();
  // The count divides the row width below, so zero must not get past this point.
  if (!ui || count <= 0) return;
  const std::int64_t id = node.getInt("id");
  const engine::Size size{row.getContentSize().width / static_cast<float>(count), row.getContentSize().height};
  auto cell = engine::Layout::create(*ui);
  cell->setName("cell_" + std::to_string(id));
  cell->setContentSize(size);
  cell->setTouchEnabled(true);
  auto button = std::make_shared<CellButton>(*ui);
  button->setName("btn_" + std::to_string(id));
  const std::string icon = node.getString("iconName");
  if (!icon.empty()) button->loadTextures(icon, icon, icon, engine::ImageSource::Frame);
  if (design_ && design_->getFuncOpenStatus(id) == 2) {
    button->setEnabled(false);
    button->setColor(kGrey);
  }
  button->setAnchorPoint({0.5f, 0.5f});
  button->setPosition(size.width / 2, size.height / 2);
  cell->addChild(button);
  btnRegistClick(*button, id);
  LayoutRegistClick(*cell, *button, id);
  row.pushBackCustomItem(cell);
}

void FunctionLayer::btnRegistClick(engine::Button& button, std::int64_t id) {
  fw_.adapter().registClickCallBack(&button, [this, id](engine::Widget&) { activate(id); });
}

// Lets the whole cell act as the button: the press look follows the touch, and only a touch that
// ends on the cell activates the node. A cancelled touch just restores the look.
void FunctionLayer::LayoutRegistClick(engine::Layout& cell, engine::Button& button, std::int64_t id) {
  auto* shown = static_cast<CellButton*>(&button);  // made here; the cell owns it
  cell.addTouchEventListener([this, shown, id](engine::Widget&, engine::TouchEventType type) {
    switch (type) {
      case engine::TouchEventType::Began:
        shown->setHighlighted(true);
        break;
      case engine::TouchEventType::Canceled:
        shown->setHighlighted(false);
        break;
      case engine::TouchEventType::Ended:
        shown->setHighlighted(false);
        activate(id);
        break;
      default:
        break;
    }
  });
}

// An unknown id does nothing, and a node without a screen shows a toast with its id; in both cases
// the popup stays open. Otherwise the request is sent first and the popup then starts to close.
void FunctionLayer::activate(std::int64_t id) {
  const engine::Value* row = design_ ? design_->fromFunction(id) : nullptr;
  if (!row) return;
  const std::string screen = row->getString("mobileFunction");
  if (screen.empty()) {
    fw_.showToast(std::string(kNoScreen) + std::to_string(id));
    return;
  }
  if (bus_)
    bus_->sendMsg(MSG_GOTO_STACK_LAYER,
                  engine::Value::record({{"layer", screen}, {"name", row->getString("name")}, {"funcId", id}}));
  closeDialog();
}

void FunctionLayer::showEffect() {
  if (!root_) return;
  // Starts one popup height below its place, so the move up by the same height ends at 0.
  root_->setPosition(0, -height_);
  root_->runAction(engine::MoveBy::create(kSlideSeconds, {0, height_}));
}

void FunctionLayer::closeDialog() {
  if (isClosed() || slidingOut_) return;
  // A popup that is not on a running scene would not play the slide, and the close at its end
  // would never come, so it closes at once.
  if (!isShown() || !isRunning()) {
    ZxrDialog::closeDialog();
    return;
  }
  // Set before the action starts, so a second tap during the slide cannot queue another close.
  slidingOut_ = true;
  // The base close runs as the last step of the sequence, which keeps the popup alive until it has
  // left the screen.
  runAction(engine::Sequence::create({engine::MoveBy::create(kSlideSeconds, {0, -height_}),
                                      engine::CallFunc::create([this] { ZxrDialog::closeDialog(); })}));
}

}  // namespace hall
