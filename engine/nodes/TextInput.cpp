#include "engine/nodes/TextInput.h"

#include "engine/base/ErrorGuard.h"

namespace engine {

void TextInput::attach(const std::shared_ptr<TextInputClient>& client) {
  if (!client) return;
  auto old = client_.lock();
  if (old == client) return;
  client_ = client;
  if (old) old->focusLost();
  if (!old && onActiveChanged) onActiveChanged(true);
}

void TextInput::detach(const TextInputClient& client) {
  auto current = client_.lock();
  if (current.get() != &client) return;
  client_.reset();
  current->focusLost();
  if (onActiveChanged) onActiveChanged(false);
}

void TextInput::detachAll() {
  if (auto current = client_.lock()) detach(*current);
  client_.reset();
}

// Typed text comes straight from the window's events, outside the frame
// loop's guarded entries: a throwing field listener must not end the client.
void TextInput::insertText(std::string_view utf8) {
  if (auto c = client_.lock()) guarded("text input", [&] { c->insertText(utf8); });
}

void TextInput::deleteBackward() {
  if (auto c = client_.lock()) guarded("text input", [&] { c->deleteBackward(); });
}

}  // namespace engine
