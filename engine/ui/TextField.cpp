/*
 * Holds the typed text and shows it through one label. The context's text input drives the edits:
 * each one changes text_ first, then refreshes the label, then reports its event, so a listener
 * already sees the new text. Taking the focus sets attached_ and losing it clears it, and the flag
 * keeps either event from being reported twice in a row.
 */
#include "engine/ui/TextField.h"

#include "engine/nodes/DrawTree.h"
#include "engine/text/TextLayout.h"

namespace engine {
namespace {
// UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a character.
bool isLead(unsigned char c) { return (c & 0xC0) != 0x80; }

// The first n characters of UTF-8 text.
std::string_view firstChars(std::string_view s, std::size_t n) {
  std::size_t count = 0;
  // Stops at the lead byte of character n + 1, so a character is never split: with n = 2, "ab密" is
  // cut at byte 2. With n = 0 the result is empty.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (isLead(static_cast<unsigned char>(s[i])) && count++ == n) return s.substr(0, i);
  return s;
}
}  // namespace

TextField::TextField(UiContext& ctx) : Widget(ctx), display_(Label::create(ctx)) {
  setTouchEnabled(true);
  display_->setAnchorPoint({0, 0});
  display_->setAlignment(TextHAlign::Left, TextVAlign::Center);
  refresh();
}

TextField::~TextField() = default;

std::shared_ptr<TextField> TextField::create(UiContext& ctx, std::string placeholder, std::string font, float size) {
  auto f = std::make_shared<TextField>(ctx);
  f->setFontName(std::move(font));
  f->setFontSize(size);
  f->setPlaceHolder(std::move(placeholder));
  return f;
}

std::size_t TextField::getStringLength() const { return utf8Length(text_); }

void TextField::setString(std::string text) {
  if (maxLengthEnabled_ && maxLength_ > 0) text = std::string(firstChars(text, maxLength_));
  text_ = std::move(text);
  refresh();
}

void TextField::setPlaceHolder(std::string text) {
  placeholder_ = std::move(text);
  refresh();
}
void TextField::setPlaceHolderColor(Color3B color) {
  placeholderColor_ = color;
  refresh();
}
void TextField::setTextColor(Color3B color) {
  textColor_ = color;
  refresh();
}
void TextField::setFontName(std::string font) {
  display_->setFontName(std::move(font));
  refresh();
}
void TextField::setFontSize(float size) {
  display_->setFontSize(size);
  refresh();
}
void TextField::setMaxLength(std::size_t length) {
  maxLength_ = length;
  // setString does the cutting, so text that is too long shrinks without an event.
  if (maxLengthEnabled_ && length > 0 && utf8Length(text_) > length) setString(text_);
}
void TextField::setPasswordEnabled(bool on) {
  password_ = on;
  refresh();
}
void TextField::setPasswordStyleText(std::string mask) {
  if (!mask.empty()) mask_ = std::move(mask);
  refresh();
}

// Must run after any change to the text, the colors, the mask or the font, since the label keeps
// its own copy of what it shows.
void TextField::refresh() {
  if (text_.empty()) {
    display_->setTextColor(placeholderColor_);
    display_->setString(placeholder_);
  } else {
    display_->setTextColor(textColor_);
    if (password_) {
      std::string masked;
      for (std::size_t i = 0, n = utf8Length(text_); i < n; ++i) masked += mask_;
      display_->setString(std::move(masked));
    } else {
      display_->setString(text_);
    }
  }
  // Only a field that still has no size gets this default; later font changes keep the size.
  // Dimension width 0 leaves the line unwrapped, and the height gives the vertical alignment its
  // box.
  if (getContentSize() == Size{}) setContentSize({200, display_->getContentSize().height});
  display_->setDimensions({0, getContentSize().height});
}

void TextField::fire(TextFieldEventType type) {
  // The listener may drop the last reference to the field or replace itself, so both the field and
  // the callback are held during the call.
  auto keep = shared_from_this();
  if (eventCallback_) {
    auto cb = eventCallback_;
    cb(*this, type);
  }
}

void TextField::attachWithIME() {
  if (attached_) return;
  attached_ = true;
  // This pointer shares ownership with the widget but points to its TextInputClient base.
  std::shared_ptr<TextInputClient> self(shared_from_this(), static_cast<TextInputClient*>(this));
  context().textInput.attach(self);
  fire(TextFieldEventType::AttachWithIME);
}

// attached_ stays set here; focusLost clears it and reports the event.
void TextField::detachWithIME() { context().textInput.detach(*this); }

bool TextField::isAttached() const { return attached_; }

void TextField::focusLost() {
  if (!attached_) return;
  attached_ = false;
  fire(TextFieldEventType::DetachWithIME);
}

void TextField::insertText(std::string_view utf8) {
  if (auto nl = utf8.find_first_of("\r\n"); nl != std::string_view::npos) {
    // The part before the break goes in as normal input and the rest is dropped: "12\n34" leaves
    // "12".
    insertText(utf8.substr(0, nl));
    detachWithIME();
    return;
  }
  std::string accepted;
  if (mode_ == TextInputMode::PhoneNumber) {
    for (char c : utf8)
      if (c >= '0' && c <= '9') accepted += c;
  } else {
    accepted = utf8;
  }
  if (maxLengthEnabled_ && maxLength_ > 0) {
    std::size_t have = utf8Length(text_);
    if (have >= maxLength_) return;
    // Only the room that is left is filled: with 7 of 11 characters present, "80001234" adds
    // "8000".
    accepted = std::string(firstChars(accepted, maxLength_ - have));
  }
  if (accepted.empty()) return;
  text_ += accepted;
  refresh();
  fire(TextFieldEventType::InsertText);
}

void TextField::deleteBackward() {
  if (text_.empty()) return;
  // Steps back over continuation bytes to the lead byte, so a three-byte character goes as a
  // whole.
  std::size_t i = text_.size() - 1;
  while (i > 0 && !isLead(static_cast<unsigned char>(text_[i]))) --i;
  text_.erase(i);
  refresh();
  fire(TextFieldEventType::DeleteBackward);
}

void TextField::onTouchEnded(const Touch& touch) {
  // Decided before the base class runs the listeners, which may move or remove the field.
  bool inside = releasedInside(touch);
  Widget::onTouchEnded(touch);
  if (inside && isRunning()) attachWithIME();
}

void TextField::onCleanup() {
  // Detaching comes before the flag is cleared, because focusLost reports nothing once attached_
  // is false.
  if (attached_) context().textInput.detach(*this);
  attached_ = false;
}

void TextField::draw(Renderer& renderer, const Affine& world, const DrawState& state) {
  drawNode(renderer, *display_, world, state);
}

}  // namespace engine
