/*
 * Fills, shows and answers the message box. The constructor loads the layout and sends its
 * widgets' events to onTouchEvent, which picks a stored callback by the widget's name.
 * setSingleBtn and setBtnAndCallBack choose between one button and two and store those callbacks.
 * The static forms create a box, put a tip in its content area, set the buttons, show it and only
 * then attach the close callback.
 */
#include "app/hall/base/ui/MessageBox.h"

#include "app/hall/base/ui/DialogLayout.h"
#include "app/hall/base/ui/UiFramework.h"
#include "app/hall/base/util/ConfigUtil.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace hall {

namespace {

constexpr engine::Color4B kGreenOutline{7, 131, 13, 255};
constexpr engine::Color4B kBrownOutline{179, 94, 11, 255};
constexpr engine::Color3B kCustomTipColour{179, 114, 69};

void outline(engine::Node* node, engine::Color4B colour) {
  if (auto* b = dynamic_cast<engine::Button*>(node)) b->getTitleLabel().enableOutline(colour, 2);
}

// A missing text leaves the button's present caption, while an empty one clears it.
void setButtonText(engine::Node* node, const std::optional<std::string>& text) {
  auto* b = dynamic_cast<engine::Button*>(node);
  if (b && text) b->setTitleText(*text);
}

void show(engine::Node* node, bool on) {
  if (node) node->setVisible(on);
}

// An empty title counts as missing here. TowSubmitAlert differs: it uses the default only when no
// title is given, so an empty one stays blank.
std::optional<std::string> staticTitle(const DlgAlert::Param& p) {
  if (p.title && !p.title->empty()) return p.title;
  return std::string(DlgAlert::kDefaultTitle);
}

}  // namespace

DlgAlert::DlgAlert(UiFramework& fw) : ZxrDialog(fw) {
  layout_ = loadDialogLayout(fw_, kLayout, [this](engine::Widget& sender) { onTouchEvent(sender); });
  // If the layout fails to load, node() returns null for every name and the setters leave the
  // screen alone, though callbacks are still stored.
  if (!layout_) return;
  addChild(layout_);
  show(node("btn_close"), false);
  outline(node("btn_confirm"), kGreenOutline);
  outline(node("btn_only_one"), kGreenOutline);
  outline(node("btn_cancle"), kBrownOutline);
}

engine::Node* DlgAlert::node(std::string_view name) const {
  return layout_ ? layout_->findDescendant(name) : nullptr;
}

void DlgAlert::setTitle(const std::optional<std::string>& text) {
  if (!text) return;
  if (auto* t = dynamic_cast<engine::Text*>(node("label_title"))) t->setString(*text);
}

void DlgAlert::setTitleVisible(bool visible) {
  show(node("layout_title"), visible);
  if (engine::Node* content = getContentLayout()) {
    const float y = visible ? kContentYWithTitle : kContentYWithoutTitle;
    // The light sheet behind the tips follows them.
    if (engine::Node* sheet = node("img_content"))
      sheet->setPosition(sheet->getPosition().x, sheet->getPosition().y + y - content->getPosition().y);
    // Must come after the sheet has moved, because the sheet's shift is measured from the
    // content's old y. Going from 146 to 187 raises both by 41, and repeating the call shifts the
    // sheet by 0.
    content->setPosition(content->getPosition().x, y);
  }
}

void DlgAlert::setContent(std::shared_ptr<engine::Node> content) {
  engine::Node* area = getContentLayout();
  // Null content is expected: newTip returns null when the tip layout cannot be loaded.
  if (!content || !area) return;
  area->addChild(std::move(content));
}

void DlgAlert::setSingleBtn(const std::optional<std::string>& text, Callback callback) {
  // This method and setBtnAndCallBack each show their own buttons and hide the other's, so a box
  // can be switched from one form to the other at any time.
  show(node("btn_confirm"), false);
  show(node("btn_cancle"), false);
  show(node("btn_only_one"), true);
  setButtonText(node("btn_only_one"), text);
  // An empty callback is a valid choice: a tap on the button then closes the box.
  singleCallback_ = std::move(callback);
}

void DlgAlert::setBtnAndCallBack(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                                 Callback callback1, Callback callback2) {
  show(node("btn_confirm"), true);
  show(node("btn_cancle"), true);
  show(node("btn_only_one"), false);
  setButtonText(node("btn_confirm"), text1);
  setButtonText(node("btn_cancle"), text2);
  // The left callback belongs to "btn_confirm" and the right one to "btn_cancle". An empty one
  // makes its button do nothing, since onTouchEvent does not close the box for these two.
  leftCallback_ = std::move(callback1);
  rightCallback_ = std::move(callback2);
}

void DlgAlert::showCloseBtn(bool on) { show(node("btn_close"), on); }

void DlgAlert::onTouchEvent(engine::Widget& sender) {
  const std::string& name = sender.getName();
  // Copies: a callback may replace the buttons or close the box.
  if (name == "btn_confirm") {
    if (auto cb = leftCallback_) cb();
  } else if (name == "btn_cancle") {
    if (auto cb = rightCallback_) cb();
  } else if (name == "btn_only_one") {
    if (auto cb = singleCallback_)
      cb();
    else
      closeDialog();
  } else if (name == "btn_close") {
    closeDialog();
  }
}

// A Chinese character takes two bytes in GBK, so 13 of them make 26 bytes and stay centred, while
// 14 make 28 and go left.
bool DlgAlert::leftAligned(std::string_view text) { return U2A(text).size() > kCentreBytes; }

std::shared_ptr<engine::Node> DlgAlert::newTip() const { return fw_.adapter().createNode(kTipLayout); }

engine::Text* DlgAlert::tipText(engine::Node* tip) {
  return tip ? dynamic_cast<engine::Text*>(tip->findDescendant("txt_tips")) : nullptr;
}

void DlgAlert::setTipText(engine::Node* tip, const std::optional<std::string>& text, bool alignRule) {
  engine::Text* t = tipText(tip);
  if (!t) return;
  // Missing and empty texts both clear what the layout held and leave the alignment as it was.
  if (!text || text->empty()) {
    t->setString("");
    return;
  }
  t->setString(*text);
  if (alignRule)
    t->setTextHorizontalAlignment(leftAligned(*text) ? engine::TextHAlign::Left : engine::TextHAlign::Center);
}

void DlgAlert::TowSubmitAlert(const SubmitParam& param, Callback callback1, Callback callback2) {
  setTitle(param.title ? param.title : std::optional<std::string>(std::string(kDefaultTitle)));
  if (param.message) {
    auto tip = newTip();
    setTipText(tip.get(), param.message, true);
    setContent(tip);
  }
  // The box stores these callbacks itself, so a strong pointer in them would form a cycle and it
  // would never be freed. The box must already be owned by a shared_ptr, as create() makes it;
  // otherwise the pointer is empty and the buttons do not close it.
  std::weak_ptr<ZxrDialog> weak = std::dynamic_pointer_cast<ZxrDialog>(weak_from_this().lock());
  auto wrap = [weak](Callback cb) {
    return [weak, cb = std::move(cb)] {
      // The caller's action runs before the close. If it releases the box, lock() fails and the
      // close is skipped.
      if (cb) cb();
      if (auto self = weak.lock()) self->closeDialog();
    };
  };
  setBtnAndCallBack(param.leftStr, param.rightStr, wrap(std::move(callback1)), wrap(std::move(callback2)));
}

std::shared_ptr<DlgAlert> DlgAlert::build(UiFramework& fw, const Param& param) {
  auto box = create(fw);
  auto tip = box->newTip();
  // The content area and this function share the tip, so its text can still be set after it is
  // added. A null tip passes through both calls, leaving a box with only its title and buttons.
  box->setContent(tip);
  box->setTitle(staticTitle(param));
  box->setTipText(tip.get(), param.tip, true);
  return box;
}

std::shared_ptr<DlgAlert> DlgAlert::showRightAlert(UiFramework& fw, const Param& param, CloseCallback callback) {
  auto box = build(fw, param);
  // The empty callback makes this button close the box.
  box->setSingleBtn(fw.STR(92, 1, "确定"), {});
  box->showDialog();
  if (callback) box->setCloseCallback(std::move(callback));
  return box;
}

void DlgAlert::showErrorAlert(UiFramework& fw, const Param& param, CloseCallback callback) {
  (void)showRightAlert(fw, param, std::move(callback));
}

namespace {

// The tips forms' buttons close the box until a caller replaces them.
void closingPair(DlgAlert& box, UiFramework& fw) {
  // Weak for the same reason as in TowSubmitAlert: the box keeps both copies of close.
  std::weak_ptr<engine::Node> weak = box.weak_from_this();
  auto close = [weak] {
    if (auto self = std::dynamic_pointer_cast<ZxrDialog>(weak.lock())) self->closeDialog();
  };
  box.setBtnAndCallBack(fw.STR(5, 4, "确认"), fw.STR(6, 4, "取消"), close, close);
}

}  // namespace

std::shared_ptr<DlgAlert> DlgAlert::showTipsAlert(UiFramework& fw, const Param& param, CloseCallback callback) {
  auto box = build(fw, param);
  // build keeps the tip to itself, so its text is found again by searching down from the content
  // area. Without a size, the layout's font size stays.
  if (param.tip_size)
    if (engine::Text* t = tipText(box->getContentLayout())) t->setFontSize(*param.tip_size);
  closingPair(*box, fw);
  box->showDialog();
  if (callback) box->setCloseCallback(std::move(callback));
  return box;
}

std::shared_ptr<DlgAlert> DlgAlert::customTipsAlert(UiFramework& fw, const Param& param, CloseCallback callback) {
  auto box = create(fw);
  auto tip = box->newTip();
  // The layout's own text is only hidden; the tip node stays as the parent of the label made
  // below.
  if (engine::Text* t = tipText(tip.get())) t->setVisible(false);
  box->setContent(tip);
  box->setTitle(staticTitle(param));
  if (tip && fw.ui()) {
    // The label wraps within this area and is centred whatever its length, so the 26-byte rule
    // does not apply to this form.
    engine::Size area = param.areaSize.value_or(engine::Size{500, 128});
    auto label = engine::Label::create(*fw.ui(), param.tip.value_or(""), std::string(UIAdapter::kFont),
                                       param.tip_size.value_or(30));
    label->setName("custom_tips");
    label->setTextColor(kCustomTipColour);
    label->setDimensions(area);
    label->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->setAnchorPoint({0.5f, 0.5f});
    // Half the tip's size, with the label's middle as its anchor, puts the label in the centre of
    // the tip even when areaSize differs from the tip's size.
    engine::Size s = tip->getContentSize();
    label->setPosition(s.width / 2, s.height / 2);
    tip->addChild(label);
  }
  closingPair(*box, fw);
  box->showDialog();
  if (callback) box->setCloseCallback(std::move(callback));
  return box;
}

}  // namespace hall
