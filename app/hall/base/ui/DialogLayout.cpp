/*
 * Creates a dialog's content, binds its touch handler and centres it in the window, giving null
 * when the layout cannot be created.
 */
#include "app/hall/base/ui/DialogLayout.h"

#include "app/hall/base/ui/UiFramework.h"
#include "engine/scene/Node.h"

namespace hall {

std::shared_ptr<engine::Node> loadDialogLayout(UiFramework& fw, std::string_view layout,
                                               const UIAdapter::TouchCallback& onTouch) {
  auto root = fw.adapter().createNode(layout);
  if (!root) return nullptr;
  fw.adapter().adapter(root.get(), onTouch);
  const engine::Size win = fw.winSize();
  // While the anchor is ignored, the position would place the bottom-left corner instead of the
  // middle.
  root->setIgnoreAnchorPointForPosition(false);
  root->setAnchorPoint({0.5f, 0.5f});
  root->setPosition(win.width / 2, win.height / 2);
  return root;
}

}  // namespace hall
