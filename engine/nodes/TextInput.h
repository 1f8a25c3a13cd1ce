#pragma once
// The keyboard focus of text fields. One field at a time receives typed
// text; the window turns the platform's text input on while a field has the
// focus (SDL_StartTextInput) and off when none has.
#include <functional>
#include <memory>
#include <string_view>

namespace engine {

// What a field does with typed text; TextField implements it.
class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  virtual void insertText(std::string_view utf8) = 0;
  virtual void deleteBackward() = 0;
  // The focus moved elsewhere or was dropped.
  virtual void focusLost() = 0;
};

class TextInput {
 public:
  // Called with true when a field takes the focus and nothing had it, with
  // false when the last focus goes.
  std::function<void(bool active)> onActiveChanged;

  // The previous holder, if any, loses the focus first.
  void attach(const std::shared_ptr<TextInputClient>& client);
  // Drops the focus if client holds it.
  void detach(const TextInputClient& client);
  void detachAll();
  bool active() const { return !client_.expired(); }
  std::shared_ptr<TextInputClient> focused() const { return client_.lock(); }

  // From the platform: typed text and the backspace key. Ignored without a
  // focused field.
  void insertText(std::string_view utf8);
  void deleteBackward();

 private:
  std::weak_ptr<TextInputClient> client_;
};

}  // namespace engine
