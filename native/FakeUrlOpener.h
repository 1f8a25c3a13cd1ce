#pragma once
// Records the addresses it is asked to open, for tests; refuses what the
// real opener refuses.
#include <string>
#include <string_view>
#include <vector>

#include "native/UrlOpener.h"

namespace native {

class FakeUrlOpener final : public UrlOpener {
 public:
  [[nodiscard]] bool open(std::string_view url) override {
    if (!isOpenableUrl(url)) return false;
    opened.emplace_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

}  // namespace native
