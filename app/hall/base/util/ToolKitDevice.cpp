/*
 * Forwards both clipboard calls to the controller that belongs to the given context; a read hands
 * its text to the callback instead of returning it.
 */
#include "app/hall/base/util/ToolKitDevice.h"

#include "app/hall/clipboardText/ClipboardTextController.h"

namespace hall {

bool ToolKitDevice::setClipboardText(AppContext& ctx, std::string_view text) {
  return ClipboardTextController::getInstance(ctx).setClipboardText(text);
}

void ToolKitDevice::getClipboardText(AppContext& ctx, std::function<void(const std::string&)> callback) {
  ClipboardTextController::getInstance(ctx).getClipboardText(std::move(callback));
}

}  // namespace hall
