/*
 * Turns the results of the markup functions into engine nodes. A rich label feeds one box element
 * per run, a colour label shows a whole line in one colour, and a text area stacks colour labels
 * downwards from its top edge. The area needs each label's measured width to know how far to move
 * down, so a label is built first and the used height is advanced after it. New text for an area
 * discards its labels and lays everything out again. Links are checked and opened only when a tap
 * on their line ends.
 */
#include "app/hall/base/ui/RichTextWidgets.h"

#include <cmath>
#include <memory>

#include "app/hall/base/ui/RichMarkup.h"
#include "app/hall/base/ui/UIAdapter.h"
#include "app/hall/base/ui/UiFramework.h"
#include "engine/base/Log.h"
#include "native/UrlOpener.h"

namespace hall {
namespace {

constexpr engine::Color3B kWhite{255, 255, 255};

}  // namespace

// --- RichLabel ---------------------------------------------------------------

std::shared_ptr<RichLabel> RichLabel::create(UiFramework& fw, Params params) {
  // The constructor takes the UI context by reference, so this test has to come before the
  // dereference below.
  if (!fw.ui()) return nullptr;
  return std::make_shared<RichLabel>(*fw.ui(), fw.winSize(), std::move(params));
}

RichLabel::RichLabel(engine::UiContext& ui, engine::Size screen, Params p)
    : text_(std::move(p.text)), fontSize_(p.fontSize.value_or(30)) {
  const std::string font = p.font.value_or("ttf/jcy.TTF");
  // The string has been moved out of p by now, so the code reads text_ from here on. The default
  // width grows by half a font size per ASCII character: "ab中" at size 30 adds 2 * 30 / 2 = 30 to
  // the screen width.
  const float width = p.width.value_or(screen.width + float(markup::asciiCount(text_)) * fontSize_ / 2);
  const float height = p.height.value_or(1);
  const engine::Size size{width, height};
  setContentSize(size);
  box_ = engine::RichTextBox::create(ui, size);
  box_->setAnchorPoint({0, 0});
  for (auto& run : markup::richRuns(text_, p.defaultColor.value_or(kWhite), p.lineNum.value_or(1)))
    box_->pushBackElement({std::move(run.text), run.color, 255, font, fontSize_});
  addChild(box_);
  // An estimate from character counts, not a measurement of the box. It is taken once, so a later
  // font size does not change it.
  textWidth_ = markup::richTextWidth(text_, fontSize_);
}

// --- ColorLabel --------------------------------------------------------------

std::shared_ptr<ColorLabel> ColorLabel::create(UiFramework& fw, Params params) {
  if (!fw.ui()) return nullptr;
  return std::make_shared<ColorLabel>(*fw.ui(), fw.winSize(), params);
}

ColorLabel::ColorLabel(engine::UiContext& ui, engine::Size screen, const Params& p) : engine::Text(ui) {
  const std::string font = p.font.value_or("黑体");
  const float size = p.fontSize.value_or(20);
  // The two strings of the line differ on purpose: shown goes on screen with unknown tags such as
  // <b> left in, while measured has every tag removed and serves only the width probe.
  markup::ColorLine line = markup::colorLine(p.text, p.defaultColor.value_or(kWhite), p.forceDefaultColor);
  setFontName(font);
  setFontSize(size);
  setTextColor(line.color);
  setTextAreaSize({p.width.value_or(screen.width), p.height.value_or(1)});
  // A lineNum of 3 puts two breaks in front. The clamp matters for 0 or less, where a negative
  // count would become a huge unsigned length.
  setString(std::string(std::size_t(std::max(0, p.lineNum.value_or(1) - 1)), '\n') + line.shown);
  // The width of the line on one line, tags removed.
  auto probe = engine::Text::create(ui, line.measured, font, size);
  textWidth_ = probe->getAutoRenderSize().width;
}

// --- ColorTextArea -------------------------------------------------------------

std::shared_ptr<ColorTextArea> ColorTextArea::create(UiFramework& fw, native::UrlOpener* opener, Params params) {
  if (!fw.ui()) return nullptr;
  return std::make_shared<ColorTextArea>(fw, opener, std::move(params));
}

// The framework must have a UI context here, since it is dereferenced at once. The opener is not
// owned and is used at tap time, so it has to outlive the area's link lines.
ColorTextArea::ColorTextArea(UiFramework& fw, native::UrlOpener* opener, Params params)
    : fw_(fw), ui_(*fw.ui()), screen_(fw.winSize()), opener_(opener), params_(std::move(params)) {
  setAnchorPoint({0, 0});
  // Has to precede layout(), which reads width and height back from the content size.
  setContentSize({params_.width.value_or(screen_.width), params_.height.value_or(1)});
  layout();
}

void ColorTextArea::setText(std::string text) {
  params_.text = std::move(text);
  layout();
}

void ColorTextArea::layout() {
  // The node's children and labels_ both refer to the old lines. Clearing labels_ alone would
  // leave them on screen under the new ones.
  for (auto& label : labels_) label->removeFromParent();
  labels_.clear();
  used_ = 0;
  const float width = getContentSize().width, height = getContentSize().height;
  const float fontSize = params_.fontSize.value_or(20);
  std::vector<std::string> lines = markup::areaLines(params_.text);
  for (const auto& raw : lines) {
    markup::AreaLine line = markup::areaLine(raw, fontSize, params_.isWebSize);
    // A box used up by the lines above: the line draws without a fixed height.
    const float boxHeight = std::max(0.0f, height - 0.8f * used_);
    auto label = std::make_shared<ColorLabel>(
        ui_, screen_,
        ColorLabel::Params{.text = line.text,
                           .width = width,
                           .height = boxHeight,
                           .font = params_.font.value_or("黑体"),
                           .fontSize = line.fontSize,
                           .defaultColor = params_.defaultColor.value_or(kWhite),
                           .lineNum = 1,
                           .forceDefaultColor = params_.forceDefaultColor});
    label->setAnchorPoint({0, 1});
    // With the anchor at its top left, a label hangs down from this point. Long texts run on to
    // negative positions: the content size does not grow, and the height really taken is in used_.
    label->setPosition(0, height - used_);
    addChild(label);
    labels_.push_back(label);
    // One line at size 20 advances 1 * 1.65 * 20 = 33; a long text 250 wide in an area of 100
    // advances three times that. This must follow the positioning above, which needs the height
    // used before this line.
    used_ += float(markup::areaAdvance(line.text, label->getTextWidth(), width)) * markup::kLineHeightFactor *
             line.fontSize;
    if (line.url) makeLink(*label, *line.url);
  }
  std::string joined;
  for (const auto& l : lines) joined += (joined.empty() ? "" : " | ") + l;
  engine::log::debug("ColorTextArea: lines", lines.size(), joined);
}

// Claimed where the touch begins; only how far it went decides, so a
// release just off the line still opens and a cancelled touch never does.
void ColorTextArea::makeLink(ColorLabel& label, std::string url) {
  // Shared so that the start point outlives this call and is still there when the touch ends.
  auto began = std::make_shared<engine::Vec2>();
  fw_.adapter().transNode(&label, [this, began, url = std::move(url)](const UIAdapter::NodeTouchEvent& e) {
    if (e.name == "began") *began = e.location;
    if (e.name != "ended") return;
    engine::Vec2 d = e.location - *began;
    // The limit itself counts as a drag: a move of (18, 24) is exactly 30 long and opens nothing.
    if (std::hypot(d.x, d.y) >= markup::kTapSlop) return;
    if (!native::isOpenableUrl(url)) {
      engine::log::warn("ColorTextArea: link refused, not an http(s) address:", native::describeUrl(url));
      return;
    }
    engine::log::print("ColorTextArea: open link", native::describeUrl(url));
    // A null opener ends in the same warning as a failed start.
    if (!opener_ || !opener_->open(url)) engine::log::warn("ColorTextArea: the browser could not be started");
  });
}

}  // namespace hall
