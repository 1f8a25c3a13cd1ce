// Answers of web services as the controllers read them: the update query's
// description and manifest, and the public-address reply.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/assetmgr/UpdateInfo.h"
#include "app/hall/base/util/ZxrPhoneInfoUtil.h"
#include "fuzz/FuzzCatalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::Catalogue::quiet(), true);
  (void)quiet;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto info = hall::parseUpdateInfoText(body);
  auto manifest = hall::parseManifestText(body);
  if (manifest.value) {
    // What the updater writes back reads again as the same manifest.
    auto again = hall::parseManifestText(hall::toJson(*manifest.value));
    fuzz::check(again.value.has_value());
  }
  (void)info;
  (void)hall::ZxrPhoneInfoUtil::cipOf(body);
  return 0;
}
