#pragma once
// The utility class's device functions that need the running application:
// the clipboard, through the context's clipboard controller.
#include <functional>
#include <string>
#include <string_view>

namespace hall {

struct AppContext;

class ToolKitDevice {
 public:
  ToolKitDevice() = delete;

  // True when the text was copied (ClipboardTextController).
  [[nodiscard]] static bool setClipboardText(AppContext& ctx, std::string_view text);
  // The callback gets the clipboard text, or "" when it cannot be read.
  static void getClipboardText(AppContext& ctx, std::function<void(const std::string&)> callback);
};

}  // namespace hall
