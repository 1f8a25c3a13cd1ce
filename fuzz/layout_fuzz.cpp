// A layout file as the loader reads it: the JSON limit first, then the node
// walk, every node type and property reader, on arbitrary descriptions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/layout/LayoutLoader.h"
#include "engine/nodes/UiContext.h"
#include "engine/platform/FileUtils.h"
#include "fuzz/FuzzCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  static engine::FileUtils* files = [] {
    auto* f = new engine::FileUtils(HALL_PACKAGE_DIR, fuzz::scratchDir());
    f->setSearchPaths({"engine/layout/testdata/", "res/"});
    return f;
  }();
  static engine::UiContext* ui = new engine::UiContext(*files);
  auto doc = engine::Value::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc) return 0;
  fuzz::check(doc->depth() <= static_cast<std::size_t>(engine::Value::jsonLimits().maxDepth));
  engine::LayoutLoader loader(*ui);
  auto root = loader.build(std::make_shared<const engine::Value>(std::move(*doc)), "fuzz.layout.json");
  if (root) root->removeAllChildren();
  return 0;
}
