#pragma once
// The desktop's clipboard. SdlClipboard reaches the real one through SDL
// once the video subsystem runs (a window, or xvfb); without it (headless)
// there is none and callers keep their own copy.
#include <optional>
#include <string>
#include <string_view>

namespace native {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when there is no desktop clipboard to reach.
  virtual bool available() const = 0;
  // True only when the system took the text.
  [[nodiscard]] virtual bool setText(std::string_view text) = 0;
  // Nothing when it cannot be read.
  [[nodiscard]] virtual std::optional<std::string> getText() = 0;
};

class SdlClipboard final : public Clipboard {
 public:
  bool available() const override;
  // A text with a NUL byte is refused: SDL would keep only its first part.
  [[nodiscard]] bool setText(std::string_view text) override;
  [[nodiscard]] std::optional<std::string> getText() override;
};

}  // namespace native
