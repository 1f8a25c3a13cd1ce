#pragma once
// The content layout of a dialog: loaded, adapted with the dialog's tap
// handler (none: no handler), and placed by its middle at the screen's
// middle, so the dialog base's grow-in scales it about its centre even when
// the layout's root is a full-screen layer.
#include <memory>
#include <string_view>

#include "app/hall/base/ui/UIAdapter.h"

namespace engine {
class Node;
}

namespace hall {

class UiFramework;

std::shared_ptr<engine::Node> loadDialogLayout(UiFramework& fw, std::string_view layout,
                                               const UIAdapter::TouchCallback& onTouch = {});

}  // namespace hall
