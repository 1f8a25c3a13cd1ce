#pragma once
// A one-line text input. A tap takes the keyboard focus (attachWithIME);
// typed text arrives from the window through UiContext::textInput. Every
// change reports an event: the focus taken or lost, text inserted, a
// character deleted. A maximum length counts characters; password mode
// shows one mask character per character; phone-number mode takes digits
// only. A line break ends the input.
#include <functional>
#include <memory>
#include <string>

#include "engine/nodes/Label.h"
#include "engine/nodes/TextInput.h"
#include "engine/ui/Widget.h"

namespace engine {

enum class TextFieldEventType { AttachWithIME, DetachWithIME, InsertText, DeleteBackward };
enum class TextInputMode { Any, PhoneNumber };

class TextField : public Widget, public TextInputClient {
 public:
  using EventCallback = std::function<void(TextField& sender, TextFieldEventType type)>;

  explicit TextField(UiContext& ctx);
  ~TextField() override;
  static std::shared_ptr<TextField> create(UiContext& ctx, std::string placeholder = {}, std::string font = {},
                                           float size = 24);
  std::string_view typeName() const override { return "TextField"; }

  // Sets the text without an event; cut to the maximum length.
  void setString(std::string text);
  const std::string& getString() const { return text_; }
  std::size_t getStringLength() const;
  void setPlaceHolder(std::string text);
  const std::string& getPlaceHolder() const { return placeholder_; }
  void setPlaceHolderColor(Color3B color);
  void setTextColor(Color3B color);
  Color3B getTextColor() const { return textColor_; }
  void setFontName(std::string font);
  void setFontSize(float size);
  float getFontSize() const { return display_->getFontSize(); }
  const std::string& getFontName() const { return display_->getFontName(); }
  void setMaxLengthEnabled(bool on) { maxLengthEnabled_ = on; }
  bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
  // 0 means no limit.
  void setMaxLength(std::size_t length);
  std::size_t getMaxLength() const { return maxLength_; }
  void setPasswordEnabled(bool on);
  bool isPasswordEnabled() const { return password_; }
  void setPasswordStyleText(std::string mask);
  void setInputMode(TextInputMode mode) { mode_ = mode; }
  TextInputMode getInputMode() const { return mode_; }
  void setTextHorizontalAlignment(TextHAlign h) { display_->setHorizontalAlignment(h); }
  void setTextVerticalAlignment(TextVAlign v) { display_->setVerticalAlignment(v); }

  void attachWithIME();
  void detachWithIME();
  bool isAttached() const;

  void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }

  // What is drawn: the text, its mask, or the placeholder.
  const std::string& displayedText() const { return display_->getString(); }
  Label& label() { return *display_; }

  void insertText(std::string_view utf8) override;
  void deleteBackward() override;
  void focusLost() override;

  void draw(Renderer& renderer, const Affine& world, const DrawState& state) override;

 protected:
  void onTouchEnded(const Touch& touch) override;
  void onCleanup() override;

 private:
  void refresh();
  void fire(TextFieldEventType type);
  std::string text_, placeholder_, mask_ = "*";
  Color3B textColor_{255, 255, 255}, placeholderColor_{166, 166, 166};
  bool maxLengthEnabled_ = false, password_ = false, attached_ = false;
  std::size_t maxLength_ = 0;
  TextInputMode mode_ = TextInputMode::Any;
  EventCallback eventCallback_;
  std::shared_ptr<Label> display_;
};

}  // namespace engine
