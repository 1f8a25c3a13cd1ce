#include "app/AppContext.h"

#include "engine/base/Log.h"

namespace hall {

void AppContext::showToast(std::string_view text) const {
  if (toast)
    toast(text);
  else
    engine::log::print("TOAST", text);
}

}  // namespace hall
