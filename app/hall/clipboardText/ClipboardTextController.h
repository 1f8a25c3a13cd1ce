#pragma once
// The one place the hall copies a text to the clipboard, reads it and
// clears it. Phones go through the native host; this desktop build uses the
// desktop clipboard through SDL and, headless (no video subsystem), keeps
// the last copied text as the clipboard. The text itself never reaches the
// log, only its length: copies carry account ids and notices.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "native/Clipboard.h"
#include "native/NativeBridge.h"

namespace hall {

struct AppContext;

class ClipboardTextController {
 public:
  using TextCallback = std::function<void(const std::string& text)>;

  ClipboardTextController(native::NativeBridge& bridge, native::Clipboard& clipboard)
      : bridge_(bridge), clipboard_(clipboard) {}

  // The context's single instance (g_ClipboardTextController), made with
  // the context.
  static ClipboardTextController& getInstance(AppContext& ctx);

  // True when the text was copied; it is then remembered.
  [[nodiscard]] bool setClipboardText(std::string_view text);
  // The clipboard's text, or "" when it cannot be read. The callback runs
  // once: at once, or (Android) when the host answers.
  void getClipboardText(TextCallback callback);
  // Copies ""; on success the remembered text is cleared too.
  void cleanupClipboardText();

  // The last text copied successfully (m_sCopycontent).
  const std::string& copied() const { return m_sCopycontent; }

 private:
  bool callSetClipboardText(std::string_view text);
  void callGetClipboardText(TextCallback callback);

  native::NativeBridge& bridge_;
  native::Clipboard& clipboard_;
  std::string m_sCopycontent;
};

}  // namespace hall
